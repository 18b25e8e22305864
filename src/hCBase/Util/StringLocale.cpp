/*
 * Classifies Latin-1 bytes by table lookup and keeps the user's decimal separator apart from the
 * numeric locale the C library works with. The separator lives in one atomic, filled on first use
 * from the user's locale or by an explicit set. Number parsing reads it to turn the user's
 * notation into the process's decimal point. Resetting the process's numeric locale leaves the
 * cached separator as it is.
 */
#include "Util/String.h"

#include <atomic>
#include <clocale>
#include <langinfo.h>
#include <locale.h>

namespace {

// Every byte read as a Latin-1 code point.
const CharCategory kCategories[256] = {
#define CC CharCategory::Other_Control
#define ZS CharCategory::Separator_Space
#define PO CharCategory::Punctuation_Other
#define PS CharCategory::Punctuation_Open
#define PE CharCategory::Punctuation_Close
#define PD CharCategory::Punctuation_Dash
#define PC CharCategory::Punctuation_Connector
#define PI CharCategory::Punctuation_InitialQuote
#define PF CharCategory::Punctuation_FinalQuote
#define SM CharCategory::Symbol_Math
#define SC CharCategory::Symbol_Currency
#define SK CharCategory::Symbol_Modifier
#define SO CharCategory::Symbol_Other
#define ND CharCategory::Number_DecimalDigit
#define NO CharCategory::Number_Other
#define LU CharCategory::Letter_Uppercase
#define LL CharCategory::Letter_Lowercase
#define LO CharCategory::Letter_Other
#define CF CharCategory::Other_Format
    // 0x00
    CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC,
    CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC,
    // 0x20  ! " # $ % & ' ( ) * + , - . /
    ZS, PO, PO, PO, SC, PO, PO, PO, PS, PE, PO, SM, PO, PD, PO, PO,
    // 0x30 0-9 : ; < = > ?
    ND, ND, ND, ND, ND, ND, ND, ND, ND, ND, PO, PO, SM, SM, SM, PO,
    // 0x40 @ A-O
    PO, LU, LU, LU, LU, LU, LU, LU, LU, LU, LU, LU, LU, LU, LU, LU,
    // 0x50 P-Z [ \ ] ^ _
    LU, LU, LU, LU, LU, LU, LU, LU, LU, LU, LU, PS, PO, PE, SK, PC,
    // 0x60 ` a-o
    SK, LL, LL, LL, LL, LL, LL, LL, LL, LL, LL, LL, LL, LL, LL, LL,
    // 0x70 p-z { | } ~ DEL
    LL, LL, LL, LL, LL, LL, LL, LL, LL, LL, LL, PS, SM, PE, SM, CC,
    // 0x80
    CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC,
    CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC, CC,
    // 0xA0 NBSP ¡ ¢ £ ¤ ¥ ¦ § ¨ © ª « ¬ SHY ® ¯
    ZS, PO, SC, SC, SC, SC, SO, PO, SK, SO, LO, PI, SM, CF, SO, SK,
    // 0xB0 ° ± ² ³ ´ µ ¶ · ¸ ¹ º » ¼ ½ ¾ ¿
    SO, SM, NO, NO, SK, LL, PO, PO, SK, NO, LO, PF, NO, NO, NO, PO,
    // 0xC0 À-Ï
    LU, LU, LU, LU, LU, LU, LU, LU, LU, LU, LU, LU, LU, LU, LU, LU,
    // 0xD0 Ð-Ö × Ø-Þ ß
    LU, LU, LU, LU, LU, LU, LU, SM, LU, LU, LU, LU, LU, LU, LU, LL,
    // 0xE0 à-ï
    LL, LL, LL, LL, LL, LL, LL, LL, LL, LL, LL, LL, LL, LL, LL, LL,
    // 0xF0 ð-ö ÷ ø-ÿ
    LL, LL, LL, LL, LL, LL, LL, SM, LL, LL, LL, LL, LL, LL, LL, LL,
#undef CC
#undef ZS
#undef PO
#undef PS
#undef PE
#undef PD
#undef PC
#undef PI
#undef PF
#undef SM
#undef SC
#undef SK
#undef SO
#undef ND
#undef NO
#undef LU
#undef LL
#undef LO
#undef CF
};

// -1 until the user's locale has been read.
std::atomic<int> g_decimalSeparator(-1);

char ReadUserDecimalSeparator()
{
    // A temporary locale object is queried, so the process-wide locale that strtod and printf
    // follow stays unchanged. When the environment names a locale that cannot be loaded, '.' is
    // the answer.
    locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0))
        return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, user);
    char separator = '.';
    // The result must fit one char, so a radix that starts with a byte beyond ASCII, as a
    // multi-byte UTF-8 character does, gives '.' instead.
    if (radix && radix[0] && static_cast<unsigned char>(radix[0]) < 0x80)
        separator = radix[0];
    freelocale(user);
    return separator;
}

} // namespace

CharCategory String::GetCharCategory(unsigned char byte)
{
    return kCategories[byte];
}

char String::GetLocaleDecimalSeparator()
{
    int separator = g_decimalSeparator.load(std::memory_order_acquire);
    if (separator < 0)
    {
        int expected = -1;
        // Stores only while the value is still -1: a separator set by another thread during the
        // locale read wins, and the load below returns that one. The cast keeps stored values
        // within 0 to 255, so a byte 0xFF is held as 255 and not taken for "unread".
        g_decimalSeparator.compare_exchange_strong(expected, static_cast<unsigned char>(ReadUserDecimalSeparator()),
                                                   std::memory_order_acq_rel);
        separator = g_decimalSeparator.load(std::memory_order_acquire);
    }
    return static_cast<char>(separator);
}

void String::SetLocaleDecimalSeparator(char separator)
{
    // A stored value is non-negative, so from here on the getter no longer consults the user's
    // locale.
    g_decimalSeparator.store(static_cast<unsigned char>(separator), std::memory_order_release);
}

void String::RestoreNumericLocale()
{
    // Changes the whole process: strtod and printf use '.' afterwards.
    std::setlocale(LC_NUMERIC, "C");
}
