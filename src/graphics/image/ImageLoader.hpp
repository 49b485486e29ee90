#pragma once

#include <qova/graphics/Image.hpp>
#include <qova/system/NonCopyable.hpp>
#include <qova/system/Vector2.hpp>

#include "graphics/image/ImageBytes.hpp"

#include <cstddef>
#include <string>
#include <vector>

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

    // The frames of an animated GIF, each a whole picture (the earlier
    // frames' disposal applied) with its delay in milliseconds; any other
    // picture gives one frame of delay 0. A GIF of more than maxFrames
    // images is refused. On failure a line goes to err() and frames stays
    // empty.
    bool loadFramesFromFile(const std::string& path, std::size_t maxFrames, std::vector<Image>& frames,
                            std::vector<int>& delays);
    bool loadFramesFromMemory(const void* data, std::size_t dataSize, std::size_t maxFrames,
                              std::vector<Image>& frames, std::vector<int>& delays);

private:
    ImageLoader() = default;

    // Checks and decodes every frame; on failure reason says why.
    bool decodeFrames(ImageBytes bytes, std::size_t maxFrames, std::vector<Image>& frames, std::vector<int>& delays,
                      std::string& reason);

    // Checks and decodes; on failure reason says why.
    bool decode(ImageBytes bytes, Image::PixelBuffer& pixels, Vector2u& size, std::string& reason);
};
} // namespace priv
} // namespace qv
