#pragma once

#include <qova/graphics/Image.hpp>
#include <qova/system/NonCopyable.hpp>
#include <qova/system/Vector2.hpp>

#include <string>

namespace qv
{
namespace priv
{
// Decodes image files into 8-bit RGBA pixels; the one user of stb_image.
class ImageLoader : NonCopyable
{
public:
    static ImageLoader& instance();

    // Empties pixels, then fills pixels and size from the file: pixels takes
    // over the decoder's buffer. On failure a line goes to err(), size keeps
    // its value and pixels stays empty.
    bool loadImageFromFile(const std::string& path, Image::PixelBuffer& pixels, Vector2u& size);

private:
    ImageLoader() = default;
};
} // namespace priv
} // namespace qv
