#include "robustness/corpus/ExifFiles.hpp"

#include <algorithm>
#include <iterator>

namespace qv
{
namespace test
{
namespace
{
void put16(Bytes& bytes, std::uint32_t value, bool bigEndian)
{
    const std::uint8_t high = static_cast<std::uint8_t>(value >> 8), low = static_cast<std::uint8_t>(value);
    bytes.insert(bytes.end(), {bigEndian ? high : low, bigEndian ? low : high});
}

void put32(Bytes& bytes, std::uint32_t value, bool bigEndian)
{
    put16(bytes, bigEndian ? value >> 16 : value & 0xFFFF, bigEndian);
    put16(bytes, bigEndian ? value & 0xFFFF : value >> 16, bigEndian);
}

// The TIFF data: a header, then at directoryOffset a directory of
// claimedEntries entries, of which two are there (a resolution tag, then the
// orientation with the type and value given).
Bytes tiff(bool bigEndian, std::uint32_t directoryOffset, std::uint32_t claimedEntries, std::uint32_t type,
           std::uint32_t value)
{
    Bytes data = {static_cast<std::uint8_t>(bigEndian ? 'M' : 'I'), static_cast<std::uint8_t>(bigEndian ? 'M' : 'I')};
    put16(data, 42, bigEndian);
    put32(data, directoryOffset, bigEndian);
    put16(data, claimedEntries, bigEndian);
    put16(data, 0x011A, bigEndian); // XResolution, a rational kept elsewhere
    put16(data, 5, bigEndian);
    put32(data, 1, bigEndian);
    put32(data, 8, bigEndian);
    put16(data, 0x0112, bigEndian);
    put16(data, type, bigEndian);
    put32(data, 1, bigEndian);
    put16(data, value, bigEndian);
    put16(data, 0, bigEndian);
    put32(data, 0, bigEndian); // no next directory
    return data;
}

Bytes app1(const Bytes& tiffData)
{
    const std::uint32_t length = static_cast<std::uint32_t>(2 + 6 + tiffData.size());
    const std::uint8_t header[] = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length),
                                   'E',  'x',  'i',
                                   'f',  0,    0};
    // Sized first and copied into: GCC 12 warns of bounds that a range insert
    // never passes here (a false -Warray-bounds).
    Bytes segment(sizeof header + tiffData.size());
    std::copy(std::begin(header), std::end(header), segment.begin());
    std::copy(tiffData.begin(), tiffData.end(), segment.begin() + sizeof header);
    return segment;
}
} // namespace

Bytes exifSegment(int orientation, bool bigEndian)
{
    return app1(tiff(bigEndian, 8, 2, 3, static_cast<std::uint32_t>(orientation)));
}

Bytes withSegment(const Bytes& jpeg, const Bytes& segment)
{
    Bytes file;
    file.reserve(jpeg.size() + segment.size());
    for (std::size_t i = 0; i < jpeg.size(); ++i)
    {
        file.push_back(jpeg[i]);
        if (i == 1) // after the start-of-image marker
            file.insert(file.end(), segment.begin(), segment.end());
    }
    return file;
}

std::vector<std::pair<std::string, Bytes>> malformedExifSegments()
{
    // The orientation entry cut off by the end of the block.
    Bytes cutShort = tiff(false, 8, 2, 3, 6);
    cutShort.resize(cutShort.size() - 10);
    return {
        {"directoryPastTheBlock", app1(tiff(false, 0x7FFFFFF0, 2, 3, 6))},
        {"directoryAtItsOwnHeader", app1(tiff(false, 0, 0xFFFF, 3, 6))},
        {"moreEntriesThanTheBlockHolds", app1(tiff(true, 8, 0xFFFF, 0, 6))},
        {"orientationOfTypeLong", app1(tiff(false, 8, 2, 4, 6))},
        {"orientationZero", app1(tiff(false, 8, 2, 3, 0))},
        {"orientationNine", app1(tiff(true, 8, 2, 3, 9))},
        {"notTiff", app1(Bytes{'I', 'I', 43, 0, 8, 0, 0, 0})},
        {"entryCutOffByTheBlock", app1(cutShort)},
    };
}

std::vector<std::pair<std::string, Bytes>> exifFiles()
{
    const Bytes jpeg = makeFixtures("jpg").front().bytes;
    std::vector<std::pair<std::string, Bytes>> files;
    for (int orientation = 1; orientation <= 8; ++orientation)
        files.emplace_back("exif-orientation-" + std::to_string(orientation) + ".jpg",
                           withSegment(jpeg, exifSegment(orientation, orientation % 2 == 0)));
    for (const auto& segment : malformedExifSegments())
        files.emplace_back("exif-" + segment.first + ".jpg", withSegment(jpeg, segment.second));
    return files;
}
} // namespace test
} // namespace qv
