/*
 * Numbers the Unicode general categories and answers which broad group a category belongs to. The
 * group tests below are plain range checks on these numbers, so they depend on the members of a
 * group standing next to each other. The marks (1 to 3) and the Other_ values (10 to 14) have no
 * test of their own.
 */
#pragma once

// Unicode general categories, numbered as the text widgets store them. String keeps one for every
// byte value, read as a Latin-1 code point (String::GetCharCategory).
enum class CharCategory : unsigned char
{
    // Zero lies outside the ranges tested below, so this value belongs to no group.
    NoCategory = 0,
    Mark_NonSpacing = 1,
    Mark_SpacingCombining = 2,
    Mark_Enclosing = 3,
    Number_DecimalDigit = 4,
    Number_Letter = 5,
    Number_Other = 6,
    Separator_Space = 7,
    Separator_Line = 8,
    Separator_Paragraph = 9,
    Other_Control = 10,
    Other_Format = 11,
    Other_Surrogate = 12,
    Other_PrivateUse = 13,
    Other_NotAssigned = 14,
    Letter_Uppercase = 15,
    Letter_Lowercase = 16,
    Letter_Titlecase = 17,
    Letter_Modifier = 18,
    Letter_Other = 19,
    Punctuation_Connector = 20,
    Punctuation_Dash = 21,
    Punctuation_Open = 22,
    Punctuation_Close = 23,
    Punctuation_InitialQuote = 24,
    Punctuation_FinalQuote = 25,
    Punctuation_Other = 26,
    Symbol_Math = 27,
    Symbol_Currency = 28,
    Symbol_Modifier = 29,
    Symbol_Other = 30
};

// Compares with the group's first and last member: Number_Letter (5) lies within 4 to 6,
// Separator_Space (7) does not.
inline bool IsNumberCategory(CharCategory c)
{
    return c >= CharCategory::Number_DecimalDigit && c <= CharCategory::Number_Other;
}
inline bool IsSeparatorCategory(CharCategory c)
{
    return c >= CharCategory::Separator_Space && c <= CharCategory::Separator_Paragraph;
}
inline bool IsLetterCategory(CharCategory c)
{
    return c >= CharCategory::Letter_Uppercase && c <= CharCategory::Letter_Other;
}
inline bool IsPunctuationCategory(CharCategory c)
{
    return c >= CharCategory::Punctuation_Connector && c <= CharCategory::Punctuation_Other;
}
inline bool IsSymbolCategory(CharCategory c)
{
    return c >= CharCategory::Symbol_Math && c <= CharCategory::Symbol_Other;
}
