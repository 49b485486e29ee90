#include "window/GlVersion.hpp"

namespace qv
{
namespace priv
{
namespace
{
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the digits at text, moving past them; false when there are none or
// the number does not fit.
bool readNumber(const char*& text, unsigned int& number)
{
    if (!isDigit(*text))
        return false;
    unsigned int value = 0;
    for (; isDigit(*text); ++text)
    {
        const unsigned int digit = static_cast<unsigned int>(*text - '0');
        if (value > (~0u - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    number = value;
    return true;
}
} // namespace

bool parseGlVersion(const char* text, GlVersion& version)
{
    if (!text)
        return false;
    GlVersion read;
    if (!readNumber(text, read.major) || *text++ != '.' || !readNumber(text, read.minor))
        return false;
    version = read;
    return true;
}
} // namespace priv
} // namespace qv
