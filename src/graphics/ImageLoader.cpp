#include "graphics/ImageLoader.hpp"

#include <qova/system/Err.hpp>

#include <cstddef>

#define STB_IMAGE_IMPLEMENTATION
// The readable failure texts ("Unable to open file"), not the terse ones.
#define STBI_FAILURE_USERMSG
// NOTE: the decoder is third-party code; its own warnings are not ours to fix.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace qv
{
namespace priv
{
ImageLoader& ImageLoader::instance()
{
    static ImageLoader loader;
    return loader;
}

bool ImageLoader::loadImageFromFile(const std::string& path, std::vector<std::uint8_t>& pixels, Vector2u& size)
{
    pixels.clear();

    int width = 0;
    int height = 0;
    int channels = 0;
    // Four channels requested: every format arrives as RGBA, with alpha 255
    // where the file has none.
    stbi_uc* buffer = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!buffer)
    {
        err() << "Failed to load image \"" << path << "\". Reason: " << stbi_failure_reason() << std::endl;
        return false;
    }

    size = Vector2u(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    if (width != 0 && height != 0)
    {
        // Widened before multiplying: two int dimensions can overflow int.
        const std::size_t byteCount = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        pixels.assign(buffer, buffer + byteCount);
    }

    stbi_image_free(buffer);
    return true;
}
} // namespace priv
} // namespace qv
