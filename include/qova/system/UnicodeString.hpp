#pragma once

#include <qova/Config.hpp>

#include <cstddef>
#include <locale>
#include <string>

namespace qv
{
/// UTF-32 text. Each conversion maps one input unit to at most one output unit:
/// multi-unit sequences are neither decoded nor produced.
class QOVA_SYSTEM_API UnicodeString
{
public:
    /// Empty text.
    UnicodeString() = default;
    /// Each byte widened through the locale's character type facet; null gives empty text.
    UnicodeString(const char* ansiString, const std::locale& locale = std::locale());
    /// @{
    /// Each UTF-16 unit taken as one character; a null pointer gives empty text.
    UnicodeString(const wchar_t* wideString);
    UnicodeString(const std::wstring& wideString);
    /// @}
    /// The characters as they are.
    UnicodeString(const std::u32string& utf32String);

    /// Text decoded from UTF-8, each sequence to one character. Each ill-formed
    /// sequence (a stray continuation byte, a truncated or overlong sequence, a
    /// surrogate, a value above U+10FFFF) becomes one U+FFFD, as the longest
    /// valid start of it; a zero byte is a character like any other.
    static UnicodeString fromUtf8(const std::string& utf8String);

    /// The text narrowed through the locale. Characters the locale cannot
    /// narrow to one byte become the byte 0.
    std::string toAnsiString(const std::locale& locale = std::locale()) const;

    /// The text as UTF-16 units. Surrogate values and code points above 0xFFFF are dropped.
    std::wstring toWideString() const;

    /// The characters.
    const std::u32string& toUtf32() const { return m_string; }
    /// The number of characters.
    std::size_t getSize() const { return m_string.size(); }
    /// Whether the text has no characters.
    bool isEmpty() const { return m_string.empty(); }
    /// The character at index, which must be below getSize().
    char32_t operator[](std::size_t index) const { return m_string[index]; }

    /// @{
    /// Texts are equal when their characters are.
    friend bool operator==(const UnicodeString& left, const UnicodeString& right)
    {
        return left.m_string == right.m_string;
    }
    friend bool operator!=(const UnicodeString& left, const UnicodeString& right) { return !(left == right); }
    /// @}

private:
    std::u32string m_string;
};
} // namespace qv
