#pragma once

#include <cstddef>
#include <locale>
#include <string>

namespace qv
{
// UTF-32 text. Each conversion maps one input unit to at most one output unit:
// multi-unit sequences are neither decoded nor produced.
class UnicodeString
{
public:
    UnicodeString() = default;
    UnicodeString(const char* ansiString, const std::locale& locale = std::locale());
    UnicodeString(const wchar_t* wideString);
    UnicodeString(const std::wstring& wideString);
    UnicodeString(const std::u32string& utf32String);

    // Characters the locale cannot narrow to one byte become the byte 0.
    std::string toAnsiString(const std::locale& locale = std::locale()) const;

    // Surrogate values and code points above 0xFFFF are dropped.
    std::wstring toWideString() const;

    const std::u32string& toUtf32() const { return m_string; }
    std::size_t getSize() const { return m_string.size(); }
    bool isEmpty() const { return m_string.empty(); }
    char32_t operator[](std::size_t index) const { return m_string[index]; }

    friend bool operator==(const UnicodeString& left, const UnicodeString& right) { return left.m_string == right.m_string; }
    friend bool operator!=(const UnicodeString& left, const UnicodeString& right) { return !(left == right); }

private:
    std::u32string m_string;
};
} // namespace qv
