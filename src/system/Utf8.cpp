#include "system/Utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace qv::priv
{
namespace
{
constexpr char32_t Replacement = 0xFFFD;

// The range the second byte must lie in after lead, which rules out overlong
// forms, surrogates and values above U+10FFFF before they are decoded.
struct Lead
{
    int trailing;           // continuation bytes that follow, -1 for no lead byte
    std::uint8_t low, high; // bounds of the first continuation byte
};

Lead classify(std::uint8_t lead)
{
    if (lead < 0x80)
        return {0, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF)
        return {1, 0x80, 0xBF};
    if (lead == 0xE0)
        return {2, 0xA0, 0xBF};
    if (lead == 0xED)
        return {2, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF)
        return {2, 0x80, 0xBF};
    if (lead == 0xF0)
        return {3, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {3, 0x80, 0xBF};
    if (lead == 0xF4)
        return {3, 0x80, 0x8F};
    return {-1, 0, 0};
}

// The sequence that starts at i, which moves past it: false for an
// ill-formed one, which ends at its longest valid start.
bool decodeNext(const std::string& utf8, std::size_t& i, char32_t& value)
{
    const std::size_t size = utf8.size();
    const auto lead = static_cast<std::uint8_t>(utf8[i++]);
    const Lead kind = classify(lead);
    value = lead;
    if (kind.trailing <= 0)
        return kind.trailing == 0;
    value = lead & (0x3F >> kind.trailing);
    int taken = 0;
    for (; taken < kind.trailing && i < size; ++taken, ++i)
    {
        const auto byte = static_cast<std::uint8_t>(utf8[i]);
        const std::uint8_t low = taken == 0 ? kind.low : 0x80;
        const std::uint8_t high = taken == 0 ? kind.high : 0xBF;
        if (byte < low || byte > high)
            break;
        value = (value << 6) | (byte & 0x3F);
    }
    return taken == kind.trailing;
}
} // namespace

std::u32string decodeUtf8(const std::string& utf8)
{
    std::u32string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size())
    {
        char32_t value = 0;
        out.push_back(decodeNext(utf8, i, value) ? value : Replacement);
    }
    return out;
}

bool isValidUtf8(const std::string& utf8)
{
    std::size_t i = 0;
    char32_t value = 0;
    while (i < utf8.size())
    {
        if (!decodeNext(utf8, i, value))
            return false;
    }
    return true;
}
} // namespace qv::priv
