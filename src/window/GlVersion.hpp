#pragma once

namespace qv
{
namespace priv
{
// An OpenGL version, as a context reports it.
struct GlVersion
{
    unsigned int major = 0;
    unsigned int minor = 0;
};

// Reads the "major.minor" that starts an OpenGL version string (what follows,
// a release number or the vendor's words, is ignored). False, with version
// untouched, when the text is null or does not start that way.
bool parseGlVersion(const char* text, GlVersion& version);
} // namespace priv
} // namespace qv
