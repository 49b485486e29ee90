#include "../SystemFont.hpp"

#include <windows.h>

namespace qv::priv
{
namespace
{
std::wstring toWide(const std::string& utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
    return wide;
}

// The bytes of the font selected into dc: the whole collection when it
// comes from one (its first face is the one loaded), else the font file.
bool readSelectedFont(HDC dc, std::vector<std::uint8_t>& bytes)
{
    const DWORD collectionTag = 0x66637474; // 'ttcf', byte-swapped as GetFontData wants it
    DWORD table = collectionTag;
    DWORD size = GetFontData(dc, table, 0, nullptr, 0);
    if (size == GDI_ERROR)
    {
        table = 0;
        size = GetFontData(dc, table, 0, nullptr, 0);
    }
    if (size == GDI_ERROR || size == 0)
        return false;
    bytes.resize(size);
    return GetFontData(dc, table, 0, bytes.data(), size) == size;
}
} // namespace

bool readSystemFont(const std::string& family, bool bold, bool italic, std::vector<std::uint8_t>& bytes,
                    std::string& reason)
{
    const std::wstring name = toWide(family);
    if (name.empty() || name.size() >= LF_FACESIZE)
    {
        reason = "not a family name";
        return false;
    }
    LOGFONTW description = {};
    description.lfHeight = -32;
    description.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    description.lfItalic = italic ? TRUE : FALSE;
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lstrcpynW(description.lfFaceName, name.c_str(), LF_FACESIZE);

    HFONT font = CreateFontIndirectW(&description);
    HDC dc = CreateCompatibleDC(nullptr);
    if (!font || !dc)
    {
        if (font)
            DeleteObject(font);
        if (dc)
            DeleteDC(dc);
        reason = "the system could not make a font";
        return false;
    }
    HGDIOBJ previous = SelectObject(dc, font);
    // NOTE: GDI substitutes another family for an unknown name; only the name asked for counts.
    wchar_t selected[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, selected);
    bool found = lstrcmpiW(selected, name.c_str()) == 0;
    if (!found)
        reason = "no installed font of that family";
    else if (!readSelectedFont(dc, bytes))
    {
        found = false;
        reason = "the system gave no data for the font";
    }
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(font);
    return found;
}
} // namespace qv::priv
