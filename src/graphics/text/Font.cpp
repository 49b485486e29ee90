/*
 * Loads a font from a file, from memory or by a system family name, and answers simple questions
 * about it. Each loader drops the current face, gathers the bytes, passes them through loadFace to
 * FontFace::load, then applies the remembered cache limit to the new face. A failure is written to
 * err() and leaves the font without a face. The queries forward to the face and give zero, false
 * or an empty string when there is none.
 */
#include <qova/graphics/Font.hpp>
#include <qova/system/Err.hpp>

#include "FontFace.hpp"
#include "SystemFont.hpp"
#include "system/Utf8.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qv
{
namespace
{
// A font file is read whole; a bound keeps a wrong path (a disk image, a
// video) from filling the memory.
constexpr std::uintmax_t MaximumFileSize = 256u * 1024u * 1024u;

bool readFile(const std::string& utf8Path, std::vector<std::uint8_t>& bytes, std::string& reason)
{
    // NOTE: the standard library's conversion may throw on ill-formed UTF-8 (or
    // replace it); the path is refused here first, as the system calls refuse it.
    if (!priv::isValidUtf8(utf8Path))
    {
        reason = "the path is not valid UTF-8";
        return false;
    }
    std::error_code error;
    const std::filesystem::path path = std::filesystem::u8path(utf8Path);
    // The overload taking an error_code reports a missing or unreadable path through error instead
    // of throwing.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
    {
        reason = "cannot open the file";
        return false;
    }
    if (size > MaximumFileSize)
    {
        reason = "the file is larger than 256 MiB";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    bytes.resize(static_cast<std::size_t>(size));
    // A failed open and a short read (a file that shrank since its size was taken) both end here;
    // an empty file passes and is refused later by FontFace::load.
    if (!file || !file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
    {
        reason = "cannot read the file";
        return false;
    }
    return true;
}

// A null name is a font from memory.
void fail(const char* name, const std::string& reason)
{
    if (name)
        err() << "Failed to load font \"" << name << "\". Reason: " << reason << std::endl;
    else
        err() << "Failed to load font from memory. Reason: " << reason << std::endl;
}

std::shared_ptr<priv::FontFace> loadFace(std::vector<std::uint8_t> bytes, unsigned faceIndex, const char* name)
{
    std::string reason;
    std::shared_ptr<priv::FontFace> face = priv::FontFace::load(std::move(bytes), faceIndex, reason);
    if (!face)
        fail(name, reason);
    return face;
}
} // namespace

Font::Font() = default;
Font::~Font() = default;
Font::Font(Font&& other) noexcept = default;
Font& Font::operator=(Font&& other) noexcept = default;

bool Font::loadFromFile(const std::string& utf8Path, unsigned faceIndex)
{
    // Released before the new data is read, so a failed load does not leave the old font in use.
    // Its fallbacks go with it, as they are stored in the face.
    m_face.reset();
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!readFile(utf8Path, bytes, reason))
    {
        fail(utf8Path.c_str(), reason);
        return false;
    }
    m_face = loadFace(std::move(bytes), faceIndex, utf8Path.c_str());
    // A new face starts with its own default limit, so the one set on this font is applied again;
    // with no face this changes nothing.
    setCacheLimit(m_cacheLimit);
    return m_face != nullptr;
}

bool Font::loadFromMemory(const void* data, std::size_t size, unsigned faceIndex)
{
    m_face.reset();
    if (!data || size == 0)
    {
        fail(nullptr, "no data");
        return false;
    }
    const auto* first = static_cast<const std::uint8_t*>(data);
    // The bytes are copied, so the caller may free its buffer once this returns.
    m_face = loadFace(std::vector<std::uint8_t>(first, first + size), faceIndex, nullptr);
    setCacheLimit(m_cacheLimit);
    return m_face != nullptr;
}

bool Font::loadFromSystem(const std::string& family, bool bold, bool italic)
{
    m_face.reset();
    std::vector<std::uint8_t> bytes;
    unsigned faceIndex = 0;
    std::string reason;
    if (!priv::readSystemFont(family, bold, italic, bytes, faceIndex, reason))
    {
        fail(family.c_str(), reason);
        return false;
    }
    m_face = loadFace(std::move(bytes), faceIndex, family.c_str());
    setCacheLimit(m_cacheLimit);
    return m_face != nullptr;
}

void Font::setCacheLimit(std::size_t bytes)
{
    m_cacheLimit = bytes;
    if (m_face)
        m_face->setCacheLimit(bytes);
}

std::size_t Font::getCacheSize() const
{
    return m_face ? m_face->getCacheSize() : 0;
}

void Font::addFallback(const Font& other)
{
    // A font without a face, or one sharing this face, is ignored. The entry is a weak reference
    // to the face other holds now: it does not keep that face alive, nor follow other when it
    // loads another font.
    if (m_face && other.m_face && other.m_face != m_face)
    {
        m_face->fallbacks.push_back(other.m_face);
        ++m_face->fallbackGeneration;
    }
}

std::string Font::getFamilyName() const
{
    return m_face ? m_face->getFamilyName() : std::string();
}

bool Font::hasGlyph(char32_t c) const
{
    // Index 0 stands for a missing glyph. Fallbacks are not asked.
    return m_face && m_face->getGlyphIndex(c) != 0;
}

float Font::getLineSpacing(unsigned pixels) const
{
    // Although this method is const, getMetrics may change the pixel size set in the shared face.
    return m_face ? m_face->getMetrics(pixels).lineSpacing : 0.f;
}

float Font::getAscent(unsigned pixels) const
{
    return m_face ? m_face->getMetrics(pixels).ascent : 0.f;
}

float Font::getDescent(unsigned pixels) const
{
    return m_face ? m_face->getMetrics(pixels).descent : 0.f;
}
} // namespace qv
