/*
 * Builds a corpus of damaged image files that is reproducible from a seed. writeCorpus makes the
 * valid fixtures of a format, writes each one, and passes it to mutate, which collects the damages
 * of mutateBytes and, for PNG, adds copies with repaired checksums. Each damage starts from a
 * fresh copy of the fixture's bytes, so damages do not add up. One Random runs through all
 * fixtures, so an added, removed or reordered draw changes the damages that follow it.
 */
#include "robustness/corpus/Corpus.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

namespace qv
{
namespace test
{
// SplitMix64: the state advances by a fixed odd step, wrapping at 64 bits, and the shifts and
// multiplications mix a copy of it. The output therefore depends on the seed and the number of
// calls alone.
std::uint64_t Random::next()
{
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

namespace
{
// Writes the low field.size bytes of the value in the field's byte order; higher bits are dropped.
// 40000 is 0x9C40, so a two-byte field gets 9C 40 when big-endian and 40 9C otherwise. The field
// must lie inside the bytes and be at most four bytes wide.
void store(Bytes& bytes, const DimensionField& field, std::uint32_t value)
{
    for (std::size_t i = 0; i < field.size; ++i)
    {
        const std::size_t shift = field.bigEndian ? (field.size - 1 - i) * 8 : i * 8;
        bytes[field.offset + i] = static_cast<std::uint8_t>(value >> shift);
    }
}

std::string hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// The first bytes of each format, to put in the place of another's.
const char* const foreignMagics[] = {"\x89PNG", "\xFF\xD8\xFF\xE0", "BM",   "GIF8",
                                     "8BPS",    "#?RADIANCE\n",     "P6\n", "\0\0\x02\0"};
} // namespace

namespace
{
// The PNG with the CRC of every whole chunk made right again.
Bytes withPngCrcsRepaired(Bytes png)
{
    // Chunks start after the 8-byte signature and take 12 bytes (length, type, CRC) plus their
    // data. The loop condition also keeps the subtraction in the length check from wrapping below
    // zero.
    for (std::size_t at = 8; at + 12 <= png.size();)
    {
        const std::uint32_t length = (std::uint32_t(png[at]) << 24) | (std::uint32_t(png[at + 1]) << 16) |
                                     (std::uint32_t(png[at + 2]) << 8) | png[at + 3];
        // A damaged length can point past the end. The next chunk cannot be found then, so this
        // one and the rest keep their bytes.
        if (length > png.size() - at - 12)
            break;
        // The CRC covers type and data but not the length field. For a first chunk at 8 with
        // length 13 it spans 17 bytes from offset 12, is stored at 29, and the next chunk starts
        // at 33.
        const std::uint32_t crc = crc32(png.data() + at + 4, 4 + length);
        for (int i = 0; i < 4; ++i)
            png[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
    return png;
}
} // namespace

std::vector<std::pair<std::string, Bytes>> mutate(const Fixture& fixture, Random& random)
{
    std::vector<std::pair<std::string, Bytes>> out = mutateBytes(fixture, random);
    // The loader refuses a PNG whose checksums do not match; the same damage
    // with the checksums made right reaches the decoder.
    if (fixture.format == "png")
    {
        // The count is taken before the loop, which appends to the same vector, so the repaired
        // copies are not visited themselves.
        const std::size_t damaged = out.size();
        for (std::size_t i = 0; i < damaged; ++i)
        {
            Bytes repaired = withPngCrcsRepaired(out[i].second);
            // Damage that leaves no wrong checksum in a whole chunk, such as a change to the
            // signature alone, would only give a duplicate.
            if (repaired != out[i].second)
                out.push_back({out[i].first + ", checksums repaired", repaired});
        }
    }
    return out;
}

namespace
{
using Damaged = std::vector<std::pair<std::string, Bytes>>;

// The first bytes only, from one byte to all but one.
void addTruncations(Damaged& out, const Bytes& original, Random& random)
{
    const std::size_t size = original.size();
    // The set merges equal lengths and the loop below drops 0 and anything not shorter than the
    // file. With 20 bytes, size / 8 merges with the fixed 2, and 24 is dropped.
    std::set<std::size_t> lengths = {1, 2, 4, 8, 16, 24, size / 8, size / 4, size / 2, size * 3 / 4, size - 1};
    for (int i = 0; i < 3; ++i)
        lengths.insert(1 + random.below(size - 1));
    for (std::size_t length : lengths)
        if (length > 0 && length < size)
            out.push_back({"truncated to " + std::to_string(length) + " bytes",
                           Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(length))});
}

// A few bits flipped in the header, more anywhere.
void addBitFlips(Damaged& out, const Bytes& original, Random& random)
{
    const std::size_t size = original.size();
    const unsigned flipCounts[] = {1, 1, 2, 3, 1, 4, 8, 32};
    for (unsigned i = 0; i < sizeof flipCounts / sizeof flipCounts[0]; ++i)
    {
        Bytes bytes = original;
        // The first four rounds stay within the first 64 bytes, the other four range over the
        // whole file.
        const std::size_t span = i < 4 ? std::min<std::size_t>(size, 64) : size;
        // The right side of the assignment is evaluated first, so the bit is drawn before the
        // byte; splitting the statement must keep that order. The same bit can be drawn twice and
        // is then restored, so the count is an upper bound on the bits that differ.
        for (unsigned k = 0; k < flipCounts[i]; ++k)
            bytes[random.below(span)] ^= static_cast<std::uint8_t>(1u << random.below(8));
        out.push_back(
            {std::to_string(flipCounts[i]) + " bits flipped in the first " + std::to_string(span) + " bytes", bytes});
    }
}

// A run of eight bytes set to 0x00, and one set to 0xFF.
void addStompedRuns(Damaged& out, const Bytes& original, Random& random)
{
    const std::size_t size = original.size();
    for (std::uint8_t value : {std::uint8_t(0x00), std::uint8_t(0xFF)})
    {
        Bytes bytes = original;
        const std::size_t at = random.below(size);
        // The run is cut at the end of the file: at offset 15 of 20 bytes it is 5 long.
        const std::size_t n = std::min<std::size_t>(8, size - at);
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n),
                  value);
        out.push_back({std::to_string(n) + " bytes at " + std::to_string(at) + " set to " + hex(value), bytes});
    }
}

// Binary dimension fields: zero, one, absurd, negative when read as signed,
// twice the real size (the data runs out).
void addDimensionValues(Damaged& out, const Fixture& fixture)
{
    for (const DimensionField& field : fixture.dimensions)
    {
        const char* axis = field.axis == DimensionField::Width ? "width" : "height";
        std::vector<std::uint32_t> values = {0, 1, 40000};
        // The larger values need four bytes; store would cut them down in a two-byte field,
        // 0x80000000 to 0 and 0x01000001 to 1, repeating values already in the list.
        if (field.size == 2)
            values.push_back(0xFFFF);
        else
            values.insert(values.end(), {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x01000001u});
        values.push_back(field.axis == DimensionField::Width ? fixture.width * 2 : fixture.height * 2);
        for (std::uint32_t value : values)
        {
            Bytes bytes = fixture.bytes;
            store(bytes, field, value);
            out.push_back(
                {std::string(axis) + " at " + std::to_string(field.offset) + " set to 0x" + hex(value), bytes});
        }
    }
}

// Text headers (PNM, HDR) with zero, negative, absurd, non-numeric and
// missing dimensions.
void addTextHeaderDimensions(Damaged& out, const Fixture& fixture)
{
    if (!fixture.textHeader)
        return;
    // The pixel data stays as it was behind each new header, so the larger dimensions promise more
    // data than follows.
    const Bytes body(fixture.bytes.begin() + static_cast<std::ptrdiff_t>(fixture.textHeaderLength),
                     fixture.bytes.end());
    const std::string w = std::to_string(fixture.width), h = std::to_string(fixture.height);
    // Some pairs aim at arithmetic limits: 4294967297 is 2^32 + 1 and becomes 1 when cut to 32
    // bits, 16777217 is 2^24 + 1, and 46341 x 46341 is 2147488281, just above the largest signed
    // 32-bit value.
    const std::pair<std::string, std::string> headers[] = {{"0", h},
                                                           {w, "0"},
                                                           {"40000", h},
                                                           {w, "40000"},
                                                           {"99999999999", h},
                                                           {w, "4294967297"},
                                                           {"-5", h},
                                                           {w, "-1"},
                                                           {"abc", h},
                                                           {"", ""},
                                                           {std::to_string(fixture.width * 2), h},
                                                           {w, std::to_string(fixture.height * 2)},
                                                           {"16777217", "1"},
                                                           {"46341", "46341"}};
    for (const auto& header : headers)
    {
        const std::string text = fixture.textHeader(header.first, header.second);
        Bytes bytes(text.begin(), text.end());
        bytes.insert(bytes.end(), body.begin(), body.end());
        out.push_back({"header dimensions '" + header.first + "' x '" + header.second + "'", bytes});
    }
}

// Encoding fields (bit depth, colour type, channels, compression) set to 0,
// 7 and 0xFF.
void addEncodingValues(Damaged& out, const Fixture& fixture)
{
    for (std::size_t offset : fixture.formatBytes)
        for (std::uint8_t value : {std::uint8_t(0), std::uint8_t(7), std::uint8_t(0xFF)})
        {
            // Writing the value already there would give the valid fixture again under a damage's
            // name.
            if (fixture.bytes[offset] == value)
                continue;
            Bytes bytes = fixture.bytes;
            bytes[offset] = value;
            out.push_back({"byte " + std::to_string(offset) + " set to 0x" + hex(value), bytes});
        }
}

// The first byte inverted, and the start of another format.
void addWrongMagics(Damaged& out, const Bytes& original, Random& random)
{
    {
        Bytes bytes = original;
        bytes[0] ^= 0xFF;
        out.push_back({"first byte inverted", bytes});
    }
    const std::string magic = foreignMagics[random.below(sizeof foreignMagics / sizeof foreignMagics[0])];
    Bytes bytes = original;
    // The string ends at the first zero byte, so a magic that begins with one arrives empty. The
    // minimum of 2 still overwrites two bytes with zeros in that case. The file keeps its length
    // either way.
    const std::size_t n = std::max<std::size_t>(magic.size(), 2);
    for (std::size_t i = 0; i < n && i < bytes.size(); ++i)
        bytes[i] = i < magic.size() ? static_cast<std::uint8_t>(magic[i]) : 0;
    out.push_back({"another format's magic", bytes});
}
} // namespace

// NOTE: the damages draw from the random sequence in this order, which
// fixes the corpus of a seed.
std::vector<std::pair<std::string, Bytes>> mutateBytes(const Fixture& fixture, Random& random)
{
    Damaged out;
    addTruncations(out, fixture.bytes, random);
    addBitFlips(out, fixture.bytes, random);
    addStompedRuns(out, fixture.bytes, random);
    addDimensionValues(out, fixture);
    addTextHeaderDimensions(out, fixture);
    addEncodingValues(out, fixture);
    addWrongMagics(out, fixture.bytes, random);
    return out;
}

bool writeFile(const std::string& path, const Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the expression so that the file is closed even after a failed write.
    // Its result counts too, since buffered data may not reach the disk until then.
    return std::fclose(file) == 0 && written;
}

bool makeDirectory(const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::u8path(path), error);
    // create_directories returns false for a directory that already exists, so success is judged
    // by whether the directory is there afterwards.
    return std::filesystem::is_directory(std::filesystem::u8path(path), error);
}

// Returns an empty corpus when the directory cannot be made. A file that cannot be written is left
// out of the entries, so each entry names a file that was written in full.
Corpus writeCorpus(const std::string& directory, const std::string& format, std::uint64_t seed)
{
    Corpus corpus;
    if (!makeDirectory(directory))
        return corpus;
    corpus.fixtures = makeFixtures(format);
    Random random(seed);
    for (std::size_t i = 0; i < corpus.fixtures.size(); ++i)
    {
        const Fixture& fixture = corpus.fixtures[i];
        const std::string stem = directory + "/" + fixture.name;
        CorpusEntry original;
        original.path = stem;
        original.description = "the valid fixture";
        original.original = true;
        // An index into corpus.fixtures, by which a damaged entry can be traced to its valid
        // source.
        original.fixture = i;
        original.size = fixture.bytes.size();
        if (writeFile(original.path, fixture.bytes))
            corpus.entries.push_back(original);
        // Runs even if the original could not be written, so the random sequence, and with it the
        // damages of later fixtures, does not depend on disk errors.
        const auto damaged = mutate(fixture, random);
        for (std::size_t k = 0; k < damaged.size(); ++k)
        {
            CorpusEntry entry;
            // The number is the damage's position in the list, so a failed write leaves a gap and
            // does not rename the files after it.
            entry.path = stem + "." + std::to_string(k) + "." + format;
            entry.description = damaged[k].first;
            entry.fixture = i;
            entry.size = damaged[k].second.size();
            if (writeFile(entry.path, damaged[k].second))
                corpus.entries.push_back(entry);
        }
    }
    return corpus;
}
} // namespace test
} // namespace qv
