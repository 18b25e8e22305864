#pragma once

#include <type_traits>

// An optional value: parsers, searches and optional arguments all return or take one. A default
// checked_value is absent (invalid) with a zero-initialised value; one made from a value is valid,
// so an optional argument can be written as a plain value at the call site.
template <typename T>
class checked_value
{
public:
    T m_val;
    bool m_bValid;

    checked_value() : m_val(), m_bValid(false) {}
    checked_value(const T& value) : m_val(value), m_bValid(true) {}
    // An integer of the same width and signedness under another name (uint64_t is unsigned long
    // here, while the file layer answers in unsigned long long) converts without loss.
    template <typename U,
              typename = std::enable_if_t<!std::is_same_v<U, T> && std::is_integral_v<U> && std::is_integral_v<T> &&
                                          sizeof(U) == sizeof(T) && std::is_signed_v<U> == std::is_signed_v<T>>>
    checked_value(const checked_value<U>& other) : m_val(static_cast<T>(other.m_val)), m_bValid(other.m_bValid) {}

    bool IsValid() const { return m_bValid; }
    const T& GetValue() const { return m_val; }
    T GetValueOr(const T& fallback) const { return m_bValid ? m_val : fallback; }

    void Set(const T& value)
    {
        m_val = value;
        m_bValid = true;
    }
    void Reset()
    {
        m_val = T();
        m_bValid = false;
    }

    // Two absent values are equal whatever their stored values.
    bool operator==(const checked_value& other) const
    {
        if (m_bValid != other.m_bValid)
            return false;
        return !m_bValid || m_val == other.m_val;
    }
    bool operator!=(const checked_value& other) const { return !(*this == other); }
};
