#pragma once

// Files of the fault classes the image loader has to refuse or mend before
// the decoder sees them: 16-bit PNM, palettes short of their indices and
// pixel offsets inside the headers, tiny files claiming huge pictures,
// failures the decoder gives no reason for, bad PNG checksums and absurd
// BMP sizes. Several variants of each, made from the corpus fixtures or by
// hand, with the verdict a sound loader gives.

#include "robustness/corpus/ImageFixtures.hpp"

#include <string>
#include <vector>

namespace qv
{
namespace test
{
struct FaultCase
{
    std::string faultClass;
    std::string name; // file name, with the format's extension
    Bytes bytes;
    bool loads = false;
    std::string reason; // when refused: the reason the line gives
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes expected; // when it loads: the RGBA pixels
};

// The classes by short name, and the cases of one.
std::vector<std::string> faultClassIds();
std::vector<FaultCase> faultCases(const std::string& id);
} // namespace test
} // namespace qv
