#pragma once

#include <qova/graphics/Image.hpp>
#include <qova/system/NonCopyable.hpp>
#include <qova/system/Vector2.hpp>

#include "graphics/image/ImageBytes.hpp"

#include <cstddef>
#include <string>

namespace qv
{
namespace priv
{
// Decodes image files into 8-bit RGBA pixels; the one user of stb_image.
// A file is read once into memory; files and memory then take one road:
// the checks of the file's format, then the decoder on those bytes.
class ImageLoader : NonCopyable
{
public:
    static ImageLoader& instance();

    // Empties pixels, then fills pixels and size from the file: pixels takes
    // over the decoder's buffer. On failure a line goes to err(), size keeps
    // its value and pixels stays empty.
    bool loadImageFromFile(const std::string& path, Image::PixelBuffer& pixels, Vector2u& size);

    // The same for the bytes of a file held in memory.
    bool loadImageFromMemory(const void* data, std::size_t dataSize, Image::PixelBuffer& pixels, Vector2u& size);

private:
    ImageLoader() = default;

    // Checks and decodes; on failure reason says why.
    bool decode(ImageBytes bytes, Image::PixelBuffer& pixels, Vector2u& size, std::string& reason);
};
} // namespace priv
} // namespace qv
