#include "../SystemFont.hpp"

#include "system/win32/Utf8ToWide.hpp"

#include <windows.h>

#include <algorithm>

namespace qv::priv
{
namespace
{
std::uint32_t bigEndian(const std::uint8_t* bytes, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// The index of the face selected into dc among the collection's faces: the
// one whose table directory is what the system gives for the selected face
// (the same bytes, its offsets counting from the collection's start); 0 when
// none is.
unsigned selectedFace(HDC dc, const std::vector<std::uint8_t>& collection)
{
    std::uint8_t start[12];
    if (collection.size() < 12 || GetFontData(dc, 0, 0, start, sizeof start) != sizeof start)
        return 0;
    const std::size_t size = 12 + 16 * std::size_t(bigEndian(start + 4, 2));
    std::vector<std::uint8_t> directory(size);
    if (GetFontData(dc, 0, 0, directory.data(), static_cast<DWORD>(size)) != size)
        return 0;
    const std::uint32_t count = bigEndian(&collection[8], 4);
    for (std::uint32_t i = 0; i < count && 12 + 4 * (std::size_t(i) + 1) <= collection.size(); ++i)
    {
        const std::size_t offset = bigEndian(&collection[12 + 4 * std::size_t(i)], 4);
        if (offset <= collection.size() && collection.size() - offset >= size &&
            std::equal(directory.begin(), directory.end(), collection.begin() + std::ptrdiff_t(offset)))
            return i;
    }
    return 0;
}

// The bytes of the font selected into dc: the whole collection when it
// comes from one, with the index of the selected face, else the font file.
bool readSelectedFont(HDC dc, std::vector<std::uint8_t>& bytes, unsigned& faceIndex)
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
    if (GetFontData(dc, table, 0, bytes.data(), size) != size)
        return false;
    faceIndex = table == collectionTag ? selectedFace(dc, bytes) : 0;
    return true;
}
} // namespace

bool readSystemFont(const std::string& family, bool bold, bool italic, std::vector<std::uint8_t>& bytes,
                    unsigned& faceIndex, std::string& reason)
{
    std::wstring name;
    if (!utf8ToWide(family, name))
    {
        // NOTE: a bad byte replaced would ask GDI for another family than the one named.
        reason = "the name is not valid UTF-8";
        return false;
    }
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
    else if (!readSelectedFont(dc, bytes, faceIndex))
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
