#pragma once

// JPEG files that carry an Exif orientation: the eight a camera writes and
// malformed blocks (offsets past the block, a directory that claims more
// entries than it holds, an entry of another type, a value out of range).

#include "robustness/corpus/ImageFixtures.hpp"

#include <string>
#include <utility>
#include <vector>

namespace qv
{
namespace test
{
// An Exif APP1 segment whose first directory holds another tag and then the
// orientation, in the byte order asked.
Bytes exifSegment(int orientation, bool bigEndian);

// The JPEG with the segment put right after its start-of-image marker.
Bytes withSegment(const Bytes& jpeg, const Bytes& segment);

// The malformed segments by name, each of which leaves a picture as stored.
std::vector<std::pair<std::string, Bytes>> malformedExifSegments();

// The corpus JPEG with each of the eight orientations and each malformed
// segment, by file name.
std::vector<std::pair<std::string, Bytes>> exifFiles();
} // namespace test
} // namespace qv
