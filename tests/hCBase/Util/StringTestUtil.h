#pragma once

#include "Util/String.h"

#include <ostream>
#include <string>

// A String as the tables write it: its bytes (zero bytes included), or "<null>" for the null String,
// so that a table row can tell null from empty.
inline std::string Show(const String& s)
{
    if (s.IsNull())
        return "<null>";
    return std::string(s.c_str(), s.Length());
}

// A table's expected text: nullptr stands for the null String.
inline std::string Show(const char* expected)
{
    return expected ? std::string(expected) : std::string("<null>");
}

// Sets the locale decimal separator for one test and puts the previous one back afterwards.
class DecimalSeparatorScope
{
public:
    explicit DecimalSeparatorScope(char separator) : m_cPrevious(String::GetLocaleDecimalSeparator())
    {
        String::SetLocaleDecimalSeparator(separator);
    }
    ~DecimalSeparatorScope() { String::SetLocaleDecimalSeparator(m_cPrevious); }

private:
    char m_cPrevious;
};

inline void PrintTo(const String& s, std::ostream* os)
{
    *os << '"' << Show(s) << '"';
}
