#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace qv
{
namespace priv
{
// A picture that the loader decodes itself, instead of the decoder: RGBA
// pixels, rows top to bottom, released with std::free.
struct DecodedPicture
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::unique_ptr<std::uint8_t, void (*)(void*)> pixels{nullptr, &std::free};
};

// How such a decoding ended.
enum class DecodedHere
{
    NotOne,  // not a file of that kind: the decoder's to read (or refuse)
    Refused, // reason says why
    Decoded  // the picture is set
};
} // namespace priv
} // namespace qv
