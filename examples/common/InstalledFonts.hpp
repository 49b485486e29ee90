// What the examples that draw text share: a font family is looked for
// among the installed ones before QOVA is asked for it, so that the font's
// loader writes no line for a family that is not there.
#pragma once

#include <qova/graphics/Font.hpp>

#include <windows.h>

#include <vector>

namespace examples
{
inline int CALLBACK familyFound(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

inline bool isInstalled(const char* family)
{
    LOGFONTA description = {};
    description.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(description.lfFaceName, family, LF_FACESIZE);
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExA(dc, &description, &familyFound, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

// Loads the first installed family of the list (Windows' own fonts first,
// then those a Linux desktop, and so Wine, usually has).
inline bool loadFirstInstalled(qv::Font& font, const std::vector<const char*>& families)
{
    for (const char* family : families)
        if (isInstalled(family) && font.loadFromSystem(family))
            return true;
    return false;
}
} // namespace examples
