// libFuzzer target: any bytes through Image::loadFromMemory. Besides the
// sanitizers' reports, libFuzzer's -timeout and -rss_limit_mb (set by
// scripts/fuzz.sh) catch a slow decode and a memory-hungry one; here an
// accepted image must hold width x height x 4 readable bytes.

#include <qova/graphics/Image.hpp>
#include <qova/system/Err.hpp>

#include <cstdio>
#include <cstdlib>
#include <streambuf>

namespace
{
// Drops what the loader writes on err(): one line per refused input.
class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
};

NullBuffer quiet;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qv::err().rdbuf(&quiet);
    // A lower limit than the default keeps every sound decode within the
    // fuzzer's bounds (a megapixel decodes in tens of milliseconds natively,
    // well under a second with the sanitizers, and in a few MiB), so that
    // exceeding one is a finding.
    qv::Image::setMaxPixels(std::uint64_t(1) << 20);
    // Every JPEG's Exif block is read, and the picture turned as it asks.
    qv::Image::setAppliesOrientation(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qv::Image image;
    if (!image.loadFromMemory(data, size))
        return 0;
    const qv::Vector2u imageSize = image.getSize();
    const std::size_t bytes = std::size_t(imageSize.x) * imageSize.y * 4;
    if (bytes == 0)
        return 0;
    const std::uint8_t* pixels = image.getPixels();
    if (!pixels || std::uint64_t(imageSize.x) * imageSize.y > qv::Image::getMaxPixels())
    {
        std::fprintf(stderr, "accepted a %ux%u image without its pixels, or past the limit\n", imageSize.x,
                     imageSize.y);
        std::abort();
    }
    // AddressSanitizer reports a buffer shorter than the image claims.
    volatile std::uint8_t sum = pixels[0];
    sum = static_cast<std::uint8_t>(sum + pixels[bytes - 1]);
    (void)sum;
    return 0;
}
