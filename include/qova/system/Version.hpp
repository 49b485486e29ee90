#pragma once

namespace qv
{
/// A version of QOVA: major.minor.patch.
struct Version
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
Version getVersion();
} // namespace qv
