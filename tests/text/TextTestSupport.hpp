#pragma once

#include "graphics/text/FontFace.hpp"

#include <memory>
#include <string>

namespace qv
{
namespace test
{
// A font copied into the build's fonts folder, beside the tests' working folder.
inline std::string fontPath(const std::string& name)
{
    return "fonts/" + name;
}

// The face of a font file of the build, without a Font around it.
std::shared_ptr<priv::FontFace> loadTestFace(const std::string& name);
} // namespace test
} // namespace qv
