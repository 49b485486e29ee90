#pragma once

#include <qova/Config.hpp>

namespace qv
{
/// A version of QOVA: major.minor.patch.
struct QOVA_SYSTEM_API Version
{
    /// Major version.
    unsigned int major;
    /// Minor version.
    unsigned int minor;
    /// Patch version.
    unsigned int patch;
};

/// The version of the QOVA library the program is linked with, to compare
/// with the version of the headers it was compiled with
/// (QOVA_VERSION_MAJOR, QOVA_VERSION_MINOR and QOVA_VERSION_PATCH of
/// <qova/Config.hpp>).
QOVA_SYSTEM_API Version getVersion();
} // namespace qv
