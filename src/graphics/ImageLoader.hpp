#pragma once

#include <qova/system/NonCopyable.hpp>
#include <qova/system/Vector2.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qv
{
namespace priv
{
// Decodes image files into 8-bit RGBA pixels; the one user of stb_image.
class ImageLoader : NonCopyable
{
public:
    static ImageLoader& instance();

    // Empties pixels, then fills pixels and size from the file. On failure a
    // line goes to err(), size keeps its value and pixels stays empty.
    bool loadImageFromFile(const std::string& path, std::vector<std::uint8_t>& pixels, Vector2u& size);

private:
    ImageLoader() = default;
};
} // namespace priv
} // namespace qv
