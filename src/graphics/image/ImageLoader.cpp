#include "graphics/image/ImageLoader.hpp"

#include "graphics/image/BmpFile.hpp"
#include "graphics/image/DecoderBudget.hpp"
#include "graphics/image/ExifOrientation.hpp"
#include "graphics/image/GifFile.hpp"
#include "graphics/image/ImageFileChecks.hpp"
#include "graphics/image/JpegFile.hpp"
#include "graphics/image/PngFile.hpp"
#include "graphics/image/PnmFile.hpp"
#include "graphics/image/PsdFile.hpp"
#include "graphics/image/win32/FileReadImpl.hpp"

#include <qova/system/Err.hpp>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
// Every allocation of the decoder is held to the budget of the decode.
#define STBI_MALLOC(size) ::qv::priv::DecoderBudget::allocate(size)
#define STBI_REALLOC(pointer, size) ::qv::priv::DecoderBudget::reallocate(pointer, size)
#define STBI_FREE(pointer) ::qv::priv::DecoderBudget::release(pointer)
// The readable failure texts ("Corrupt PNG"), not the terse ones.
#define STBI_FAILURE_USERMSG
// Every file arrives as bytes in memory; the decoder opens nothing itself.
#define STBI_NO_STDIO
// NOTE: the decoder keeps its failure reason in a thread_local unless told
// not to, and MinGW's emulated TLS leaves a destructor of this module with the
// thread library, which runs it at each thread's end, even after a DLL holding
// this code was unloaded. So the reason lives in the thread's decoder budget:
// the decoder's variable names the budget's field, and the decoder's
// declaration of it (static const char *stbi__g_failure_reason;) becomes a
// declaration of the function below.
#define STBI_NO_THREAD_LOCALS
#define stbi__g_failure_reason (*decoderFailureReason())
static const char** decoderFailureReason();
// NOTE: the decoder is third-party code; its own warnings are not ours to fix.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
// The failure reason's declaration, as the macro above makes it.
#pragma GCC diagnostic ignored "-Wparentheses"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

static const char** decoderFailureReason()
{
    return ::qv::priv::DecoderBudget::failureReason();
}

namespace qv
{
namespace priv
{
namespace
{
// The formats in the order the decoder (stb_image 2.27) tries them.
enum class ImageFormat
{
    Png,
    Bmp,
    Gif,
    Psd,
    Pic,
    Jpeg,
    Pnm,
    Hdr,
    Tga,
    Unknown
};

// The format the decoder will take the bytes for, found by its own tests.
ImageFormat formatOf(ImageBytes bytes)
{
    using Test = int (*)(stbi__context*);
    static const Test tests[] = {stbi__png_test,  stbi__bmp_test, stbi__gif_test, stbi__psd_test, stbi__pic_test,
                                 stbi__jpeg_test, stbi__pnm_test, stbi__hdr_test, stbi__tga_test};
    stbi__context context;
    static const stbi_uc nothing = 0; // no null pointer arithmetic for an empty file
    stbi__start_mem(&context, bytes.size ? bytes.data : &nothing, static_cast<int>(bytes.size));
    for (std::size_t i = 0; i < sizeof tests / sizeof tests[0]; ++i)
    {
        const bool found = tests[i](&context) != 0;
        stbi__rewind(&context);
        if (found)
            return static_cast<ImageFormat>(i);
    }
    return ImageFormat::Unknown;
}

// The reason for a failure the decoder gives none for (it returns some
// without setting one, and the GIF reader sets an empty one).
const char* fallbackReason(ImageFormat format)
{
    switch (format)
    {
        case ImageFormat::Png: return "Corrupt PNG";
        case ImageFormat::Bmp: return "Corrupt BMP";
        case ImageFormat::Gif: return "Corrupt GIF";
        case ImageFormat::Psd: return "Corrupt PSD";
        case ImageFormat::Pic: return "Corrupt PIC";
        case ImageFormat::Jpeg: return "Corrupt JPEG";
        case ImageFormat::Pnm: return "Corrupt PNM";
        case ImageFormat::Hdr: return "Corrupt HDR";
        case ImageFormat::Tga: return "Corrupt TGA";
        case ImageFormat::Unknown: break;
    }
    return "Image not of any known type, or corrupt";
}

using Check = bool (*)(ImageBytes, std::string&);

bool passes(std::initializer_list<Check> checks, ImageBytes bytes, std::string& reason)
{
    for (Check check : checks)
        if (!check(bytes, reason))
            return false;
    return true;
}

// Runs the checks of the file's format. Some files are handed to the
// decoder rewritten (into storage, which bytes then views).
bool prepareForDecoder(ImageFormat format, ImageBytes& bytes, std::vector<std::uint8_t>& storage,
                       std::string& reason)
{
    switch (format)
    {
        case ImageFormat::Png:
            if (!pngCriticalChunkCrcsMatch(bytes, reason) || !pngIdatChunksInsideFile(bytes, reason) ||
                !pngWithFullPalettes(bytes, storage, reason))
                return false;
            break;
        case ImageFormat::Bmp:
            storage = bmpWithPixelsAfterHeaders(bytes);
            if (!storage.empty())
                bytes = ImageBytes(storage);
            return passes({bmpSizeWithinDecoderLimits, bmpPixelDataFitsFile, bmpPaletteCoversPixels}, bytes, reason);
        case ImageFormat::Psd:
            if (!psdPixelDataFitsFile(bytes, reason))
                return false;
            storage = psdWithMatteInRange(bytes);
            break;
        case ImageFormat::Tga: return tgaPixelDataFitsFile(bytes, reason);
        case ImageFormat::Hdr: return hdrDecodingEndsInsideFile(bytes, reason);
        case ImageFormat::Jpeg: return jpegTablesAndScansSound(bytes, reason);
        case ImageFormat::Gif: return gifHoldsAnImage(bytes, reason);
        case ImageFormat::Pic: return picDataCoversRows(bytes, reason);
        case ImageFormat::Pnm:
            if (!passes({pnmHeaderNumbersFit, pnmPixelDataFitsFile}, bytes, reason))
                return false;
            storage = pnmWithEightBitSamples(bytes);
            break;
        default: break;
    }
    if (!storage.empty())
        bytes = ImageBytes(storage);
    return true;
}

// NOTE: the decoder's size query gives a top-down BMP a negative height.
std::uint64_t magnitude(int value)
{
    return static_cast<std::uint64_t>(value < 0 ? -static_cast<std::int64_t>(value) : value);
}

// The bytes per pixel that the decoder's buffers take together at most for
// a sound decode of the format (RGBA output included), as stb_image 2.27
// holds them: for PNG the inflated rows (up to twice what it expects, 16-bit
// RGBA), the picture and an interlaced pass of 16-bit RGBA; for JPEG three
// components, their progressive coefficients (two bytes each) and the
// output; for HDR RGBA floats and the output; for PSD 16-bit RGBA and its
// 8-bit copy; for GIF the picture, its background and its history; for TGA
// and PNM the file's channels and the RGBA copy; for BMP and PIC the output.
std::uint64_t decoderBytesPerPixel(ImageFormat format)
{
    switch (format)
    {
        case ImageFormat::Png: return 32;
        case ImageFormat::Hdr: return 24;
        case ImageFormat::Jpeg: return 16;
        case ImageFormat::Psd: return 12;
        case ImageFormat::Gif: return 10;
        case ImageFormat::Tga:
        case ImageFormat::Pnm: return 8;
        default: return 4;
    }
}

// The most a sound decode of the picture holds at once: its buffers, with
// room for the blocks and rows a decoder pads a picture to, a copy of the
// file's data (a PNG's joined IDAT chunks) and its tables. With no size
// known, the size limit stands in for it.
std::uint64_t liveBudget(ImageFormat format, bool sized, int width, int height, std::uint64_t maxPixels,
                         std::size_t fileSize)
{
    const std::uint64_t padding = 64;
    const std::uint64_t pixels =
        sized ? (magnitude(width) + padding) * (magnitude(height) + padding) : maxPixels + padding * padding;
    return decoderBytesPerPixel(format) * pixels + 2 * static_cast<std::uint64_t>(fileSize) + (1u << 20);
}

// NOTE: a picture with a side of 0 holds no pixel, but the decoder still
// walks every row (or column) of the other side, one step each: it counts as
// a square of that side, so that a few bytes declaring 0 x 16 million rows
// cannot cost 16 million steps, while 0 x 16384 still loads.
bool withinPixelLimit(int width, int height, std::uint64_t maxPixels, std::string& reason)
{
    const std::uint64_t longer = std::max(magnitude(width), magnitude(height));
    const std::uint64_t pixels = width == 0 || height == 0 ? longer * longer : magnitude(width) * magnitude(height);
    if (pixels <= maxPixels)
        return true;
    reason = tooLargeReason(magnitude(width), magnitude(height), maxPixels);
    return false;
}

// The decoder tests the formats in turn, and a test that fails may leave
// its reason behind ("Not a PNG"): a reason about another format than the
// file's own is no reason for this file.
bool aboutFormat(const char* text, ImageFormat format)
{
    return std::strcmp(text, "Not a PNG") != 0 || format == ImageFormat::Png;
}

std::string failureReason(ImageFormat format, std::uint64_t refusedAllocation, bool sized, int width, int height)
{
    if (refusedAllocation != 0)
    {
        const std::string picture =
            sized ? " a " + std::to_string(magnitude(width)) + "x" + std::to_string(magnitude(height)) + " picture"
                  : " a picture within the size limit";
        return std::string(fallbackReason(format)) + " (the decoder asked for " + std::to_string(refusedAllocation) +
               " bytes more than" + picture + " needs)";
    }
    const char* text = stbi_failure_reason();
    return text && *text && aboutFormat(text, format) ? text : fallbackReason(format);
}

// A GIF's first image, decoded into its picture alone (GifFile.*).
bool decodeGifHere(ImageBytes bytes, std::unique_ptr<std::uint8_t, void (*)(void*)>& pixels, Vector2u& size,
                   std::uint64_t maxPixels, std::string& reason)
{
    DecodedPicture picture;
    reason = fallbackReason(ImageFormat::Gif);
    if (gifDecodeFirstImage(bytes, picture, reason) != DecodedHere::Decoded ||
        !withinPixelLimit(static_cast<int>(picture.width), static_cast<int>(picture.height), maxPixels, reason))
        return false;
    size = Vector2u(picture.width, picture.height);
    if (picture.width != 0 && picture.height != 0)
        pixels = std::move(picture.pixels);
    return true;
}

void writeFailure(const std::string& source, const std::string& reason)
{
    err() << "Failed to load image " << source << ". Reason: " << reason << std::endl;
}

// The decoder's state for one GIF, released with it.
struct GifState
{
    stbi__gif gif;
    ~GifState()
    {
        STBI_FREE(gif.out);
        STBI_FREE(gif.history);
        STBI_FREE(gif.background);
    }
};

// NOTE: where the first image does not reach, the decoder fills the screen
// with the bytes of its background entry, which it keeps blue first: the
// colour as the table gives it goes there instead, as in a still load, and
// so into the frames that build on it.
void mendBackground(stbi__gif& gif)
{
    if (gif.bgindex <= 0)
        return;
    const stbi_uc* entry = gif.pal[gif.bgindex];
    const stbi_uc colour[4] = {entry[2], entry[1], entry[0], 255};
    for (int i = 0; i < gif.w * gif.h; ++i)
        if (!gif.history[i])
            std::memcpy(gif.out + 4 * i, colour, 4);
}

// Decodes the frames of a GIF one after another into frames. NOTE: the
// decoder's own animation loader points "the frame before the last" before
// its buffer (and keeps pointing into a buffer it reallocates), so a frame
// that restores the previous picture would read outside it: the frames are
// kept here instead, and the decoder is handed the one it asks for.
void decodeGifFrames(ImageBytes bytes, std::size_t maxFrames, std::vector<Image>& frames, std::vector<int>& delays)
{
    stbi__context context;
    stbi__start_mem(&context, bytes.data, static_cast<int>(bytes.size));
    std::unique_ptr<GifState> state(new GifState());
    std::memset(&state->gif, 0, sizeof state->gif);
    int channels = 0;
    while (frames.size() < maxFrames)
    {
        stbi_uc* twoBack = frames.size() >= 2 ? const_cast<stbi_uc*>(frames[frames.size() - 2].getPixels()) : nullptr;
        stbi_uc* frame = stbi__gif_load_next(&context, &state->gif, &channels, 4, twoBack);
        if (!frame || frame == reinterpret_cast<stbi_uc*>(&context))
            return; // the end, or a frame the decoder refuses
        if (frames.empty())
            mendBackground(state->gif);
        frames.emplace_back();
        frames.back().create(static_cast<std::uint32_t>(state->gif.w), static_cast<std::uint32_t>(state->gif.h),
                             frame);
        delays.push_back(state->gif.delay);
    }
}

// Reads the whole file; false, with the reason, when it cannot be read.
bool readImageFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason)
{
    std::string why;
    switch (readFileImpl(path, bytes, INT_MAX, why))
    {
        case FileRead::Done: return true;
        case FileRead::Unopened: reason = "Unable to open file: " + why; break;
        case FileRead::TooLarge: reason = "Image file too large (2 GiB or more)"; break;
        case FileRead::Failed: reason = "Unable to read file: " + why; break;
    }
    return false;
}

// Whether the bytes may be decoded at all; false, with the reason, otherwise.
bool usableMemory(const void* data, std::size_t dataSize, std::string& reason)
{
    if (!data || dataSize == 0)
        reason = "No data (null pointer or zero size)";
    else if (dataSize > INT_MAX)
        reason = "Image data too large (2 GiB or more)";
    else
        return true;
    return false;
}
} // namespace

ImageLoader& ImageLoader::instance()
{
    static ImageLoader loader;
    return loader;
}

bool ImageLoader::loadImageFromFile(const std::string& path, Image::PixelBuffer& pixels, Vector2u& size)
{
    pixels = Image::PixelBuffer(nullptr, &std::free);

    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (readImageFile(path, bytes, reason) && decode(bytes, pixels, size, reason))
        return true;
    writeFailure("\"" + path + "\"", reason);
    return false;
}

bool ImageLoader::loadImageFromMemory(const void* data, std::size_t dataSize, Image::PixelBuffer& pixels,
                                      Vector2u& size)
{
    pixels = Image::PixelBuffer(nullptr, &std::free);

    std::string reason;
    if (usableMemory(data, dataSize, reason) &&
        decode(ImageBytes(static_cast<const std::uint8_t*>(data), dataSize), pixels, size, reason))
        return true;
    writeFailure("from memory", reason);
    return false;
}

bool ImageLoader::loadFramesFromFile(const std::string& path, std::size_t maxFrames, std::vector<Image>& frames,
                                     std::vector<int>& delays)
{
    frames.clear();
    delays.clear();
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (readImageFile(path, bytes, reason) && decodeFrames(bytes, maxFrames, frames, delays, reason))
        return true;
    writeFailure("\"" + path + "\"", reason);
    return false;
}

bool ImageLoader::loadFramesFromMemory(const void* data, std::size_t dataSize, std::size_t maxFrames,
                                       std::vector<Image>& frames, std::vector<int>& delays)
{
    frames.clear();
    delays.clear();
    std::string reason;
    if (usableMemory(data, dataSize, reason) &&
        decodeFrames(ImageBytes(static_cast<const std::uint8_t*>(data), dataSize), maxFrames, frames, delays, reason))
        return true;
    writeFailure("from memory", reason);
    return false;
}

bool ImageLoader::decodeFrames(ImageBytes bytes, std::size_t maxFrames, std::vector<Image>& frames,
                               std::vector<int>& delays, std::string& reason)
{
    // The first frame is the picture every load gives, checks and all.
    Image first;
    if (!decode(bytes, first.m_pixels, first.m_size, reason))
        return false;
    const std::uint64_t images = formatOf(bytes) == ImageFormat::Gif ? gifImageCount(bytes) : 1;
    if (images > maxFrames)
    {
        reason = "Too many frames (" + std::to_string(images) + ", limit " + std::to_string(maxFrames) + ")";
        return false;
    }
    if (images > 1 && first.m_pixels)
    {
        const int width = static_cast<int>(first.m_size.x);
        const int height = static_cast<int>(first.m_size.y);
        const DecoderBudget budget(liveBudget(ImageFormat::Gif, true, width, height, 0, bytes.size));
        decodeGifFrames(bytes, static_cast<std::size_t>(images), frames, delays);
    }
    if (frames.empty())
    {
        frames.push_back(std::move(first));
        delays.push_back(0);
    }
    return true;
}

bool ImageLoader::decode(ImageBytes bytes, Image::PixelBuffer& pixels, Vector2u& size, std::string& reason)
{
    // Every call into the decoder runs under a budget, which keeps its reasons.
    const DecoderBudget unlimited;
    const ImageFormat format = formatOf(bytes);
    const std::uint64_t maxPixels = Image::getMaxPixels();
    if (format == ImageFormat::Bmp)
    {
        DecodedPicture picture;
        switch (bmpDecodeRunLength(bytes, maxPixels, picture, reason))
        {
            case DecodedHere::Refused: return false;
            case DecodedHere::Decoded:
                size = Vector2u(picture.width, picture.height);
                pixels = std::move(picture.pixels);
                return true;
            case DecodedHere::NotOne: break;
        }
    }
    std::vector<std::uint8_t> rewritten;
    if (!prepareForDecoder(format, bytes, rewritten, reason))
        return false;

    static const stbi_uc nothing = 0; // no null pointer arithmetic for an empty file
    const stbi_uc* data = bytes.size ? bytes.data : &nothing;
    const int dataSize = static_cast<int>(bytes.size);
    int declaredWidth = 0;
    int declaredHeight = 0;
    int channels = 0;
    const bool sized = stbi_info_from_memory(data, dataSize, &declaredWidth, &declaredHeight, &channels) != 0;
    if (sized && !withinPixelLimit(declaredWidth, declaredHeight, maxPixels, reason))
        return false;
    if (format == ImageFormat::Gif)
        return decodeGifHere(bytes, pixels, size, maxPixels, reason);

    // A failure the decoder gives no reason for must not report an earlier one.
    stbi__g_failure_reason = nullptr;
    const DecoderBudget budget(liveBudget(format, sized, declaredWidth, declaredHeight, maxPixels, bytes.size));
    int width = 0;
    int height = 0;
    // Four channels requested: every format arrives as RGBA, with alpha 255
    // where the file has none.
    stbi_uc* buffer = stbi_load_from_memory(data, dataSize, &width, &height, &channels, 4);
    if (!buffer)
    {
        reason = failureReason(format, budget.refusedSize(), sized, declaredWidth, declaredHeight);
        return false;
    }

    Image::PixelBuffer decoded(buffer, &stbi_image_free);
    if (!withinPixelLimit(width, height, maxPixels, reason))
        return false;

    std::uint32_t shownWidth = static_cast<std::uint32_t>(width);
    std::uint32_t shownHeight = static_cast<std::uint32_t>(height);
    if (format == ImageFormat::Jpeg && Image::getAppliesOrientation() &&
        !applyOrientation(jpegExifOrientation(bytes), shownWidth, shownHeight, decoded))
    {
        reason = "Out of memory (turning the picture upright)";
        return false;
    }
    size = Vector2u(shownWidth, shownHeight);
    // The buffer holds exactly width x height x 4 bytes, so the image keeps it
    // as its pixels instead of copying them; it is released with the image.
    if (width != 0 && height != 0)
        pixels = std::move(decoded);
    return true;
}
} // namespace priv
} // namespace qv
