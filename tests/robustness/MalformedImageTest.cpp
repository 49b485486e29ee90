// Damaged, odd and missing image files loaded into an Image and a Texture:
// each load gives false with the image loader's line, or true with an image
// whose size and pixels agree; nothing crashes. The corpus is generated in
// the working directory (the build folder) with a fixed seed.

#include "robustness/corpus/Corpus.hpp"
#include "robustness/corpus/FaultClasses.hpp"
#include "support/ErrCapture.hpp"
#include "support/SystemText.hpp"

#include <qova/graphics/Image.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/system/Err.hpp>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using qv::test::Bytes;
using qv::test::CorpusEntry;

const std::string corpusRoot = "robustness-corpus";

// The corpus lies in the working folder: its paths are relative.
const std::string missingFileReason = "Unable to open file: " + qv::test::systemErrorText(qv::test::fileNotFound) +
                                      " (relative to " + std::filesystem::current_path().u8string() + ")";

std::string loaderLine(const std::string& path)
{
    return "Failed to load image \"" + path + "\". Reason: ";
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string firstLine(const std::vector<std::string>& lines)
{
    return lines.empty() ? std::string() : lines.front();
}

// What one load gave, for the tally.
enum class Verdict
{
    Accepted,        // image and texture loaded
    ZeroSized,       // the decoder gave an image with no pixels; the texture refuses it
    Rejected,        // the loader refused the file
    TextureTooLarge, // decoded, but larger than the texture maximum
    Hung             // the decoder did not return
};

struct Tally
{
    int accepted = 0;
    int zeroSized = 0;
    int rejected = 0;
    int textureTooLarge = 0;
    int hung = 0;
    double slowestSmall = 0; // milliseconds, of a file under 1 KiB
    double slowestUnder64KiB = 0;
    std::string slowestFile; // of those under 64 KiB
    std::map<std::string, int> reasons;
};

struct Load
{
    bool loaded = false;
    bool finished = true; // false: the decoder did not return within the bound
    std::vector<std::string> lines;
    bool streamGood = true; // the error stream still writes after the load
    double milliseconds = 0;
};

struct LoadJob
{
    std::string path;
    qv::Image* image;
    const Bytes* memory = nullptr; // load these bytes instead of the file
    std::uint8_t marker = 0;       // non-zero: fill stack and heap with it first
    std::size_t heapBytes = 0;
    bool loaded = false;
    bool streamGood = true;
    double milliseconds = 0;
};

// Hands the heap blocks of the given size filled with a marker, so that a
// decoder that leaves part of its buffer unwritten shows it.
void poisonHeap(std::size_t bytes, std::uint8_t marker = 0xA5)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i)
    {
        void* block = std::malloc(bytes);
        if (!block)
            break;
        std::memset(block, marker + i, bytes);
        blocks.push_back(block);
    }
    for (void* block : blocks)
        std::free(block);
}

// Fills the stack below the caller with a marker, so that a decoder that
// reads a stack array it never wrote shows it.
__attribute__((noinline)) void poisonStack(std::uint8_t marker)
{
    volatile std::uint8_t area[256 * 1024];
    for (std::size_t i = 0; i < sizeof area; ++i)
        area[i] = marker;
}

double nowMilliseconds()
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

DWORD WINAPI runLoad(void* parameter)
{
    auto* job = static_cast<LoadJob*>(parameter);
    if (job->marker)
    {
        poisonHeap(job->heapBytes, job->marker);
        poisonStack(job->marker);
    }
    const double start = nowMilliseconds();
    job->loaded = job->memory ? job->image->loadFromMemory(job->memory->data(), job->memory->size())
                              : job->image->loadFromFile(job->path);
    job->milliseconds = nowMilliseconds() - start;
    job->streamGood = qv::err().good();
    return 0;
}

// Loads path into image on a thread of its own: the decoder keeps its
// failure reason per thread, so each load starts with none recorded. A
// decoder that has not returned within the bound is stopped and the load
// reported unfinished; its job is left allocated, since the stopped thread
// may still point into it.
Load loadOnFreshThread(qv::Image& image, const std::string& path, DWORD boundMilliseconds = 5000,
                       const Bytes* memory = nullptr, std::uint8_t marker = 0, std::size_t heapBytes = 0)
{
    Load load;
    qv::test::ErrCapture capture;
    auto* job = new LoadJob{path, &image, memory, marker, heapBytes};
    HANDLE thread = CreateThread(nullptr, 0, runLoad, job, 0, nullptr);
    if (!thread)
    {
        ADD_FAILURE() << "no thread for the load";
        delete job;
        return load;
    }
    if (WaitForSingleObject(thread, boundMilliseconds) == WAIT_TIMEOUT)
    {
        // NOTE: the decoder spins in its own loop holding no lock of ours.
        TerminateThread(thread, 1);
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        load.finished = false;
        load.lines = capture.lines();
        return load;
    }
    CloseHandle(thread);
    load.loaded = job->loaded;
    load.streamGood = job->streamGood;
    load.milliseconds = job->milliseconds;
    load.lines = capture.lines();
    delete job;
    return load;
}

Bytes readBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

const std::uint8_t* quietPixels(const qv::Image& image)
{
    qv::test::ErrCapture quiet;
    return image.getPixels();
}

// A load that failed: exactly one line, the loader's, and the new image
// still empty. The line's reason is counted.
void expectTheLoaderLine(const Load& load, const std::string& path, const qv::Image& image, Tally& tally)
{
    EXPECT_EQ(load.lines.size(), 1u);
    EXPECT_TRUE(startsWith(firstLine(load.lines), loaderLine(path))) << firstLine(load.lines);
    const std::string line = firstLine(load.lines);
    const std::string reason = line.substr(std::min(line.size(), loaderLine(path).size()));
    ++tally.reasons[reason.empty() ? "(no reason given)" : reason];
    EXPECT_EQ(image.getSize(), qv::Vector2u(0, 0)) << "a failed load into a new image keeps its empty size";
}

// A load that succeeded: no line, pixels exactly when both dimensions are
// non-zero, the pixels a correct decoder gives when they are known
// (expected), and the same picture again whatever the heap held.
void expectAConsistentImage(const Load& load, const std::string& path, const qv::Image& image, const Bytes* expected,
                            std::uint32_t expectedWidth, std::uint32_t expectedHeight)
{
    EXPECT_TRUE(load.lines.empty()) << firstLine(load.lines);
    const qv::Vector2u size = image.getSize();
    const std::uint64_t pixels = std::uint64_t(size.x) * size.y;
    if (expectedWidth)
    {
        EXPECT_EQ(size, qv::Vector2u(expectedWidth, expectedHeight));
    }
    EXPECT_EQ(quietPixels(image) != nullptr, pixels != 0);
    if (expected && !expected->empty() && quietPixels(image))
    {
        EXPECT_EQ(std::memcmp(image.getPixels(), expected->data(), expected->size()), 0)
            << "the fixture decodes to other pixels than it was made from";
    }
    if (pixels != 0 && pixels <= (1u << 22))
    {
        poisonHeap(pixels * 4);
        qv::Image again;
        EXPECT_TRUE(again.loadFromFile(path));
        EXPECT_EQ(again.getSize(), size);
        if (again.getSize() == size && quietPixels(again))
        {
            EXPECT_EQ(std::memcmp(again.getPixels(), image.getPixels(), pixels * 4), 0)
                << "a second decode of the same file gives other pixels: the decoder left part of the "
                   "picture unwritten";
        }
    }
}

// The same file through a texture: the verdict of the image, or the
// texture's own size checks; on success the texture holds the image.
Verdict expectTheTextureAgrees(const std::string& path, const Load& load, const qv::Image& image, Tally& tally)
{
    qv::Texture texture;
    bool textureLoaded = false;
    std::vector<std::string> lines;
    {
        qv::test::ErrCapture capture;
        textureLoaded = texture.loadFromFile(path);
        EXPECT_TRUE(qv::err().good()) << "the texture load left the error stream unable to write";
        lines = capture.lines();
    }
    const qv::Vector2u size = image.getSize();
    const std::uint64_t pixels = std::uint64_t(size.x) * size.y;
    const std::uint32_t maximum = qv::Texture::getMaximumSize();
    if (!load.loaded)
    {
        EXPECT_FALSE(textureLoaded);
        EXPECT_EQ(lines.size(), 1u);
        EXPECT_TRUE(startsWith(firstLine(lines), loaderLine(path))) << firstLine(lines);
        ++tally.rejected;
        return Verdict::Rejected;
    }
    if (pixels == 0)
    {
        EXPECT_FALSE(textureLoaded);
        EXPECT_EQ(lines, std::vector<std::string>{"Failed to create texture, invalid size (" + std::to_string(size.x) +
                                                  "x" + std::to_string(size.y) + ")"});
        EXPECT_EQ(texture.getSize(), qv::Vector2u(0, 0));
        ++tally.zeroSized;
        return Verdict::ZeroSized;
    }
    if (size.x > maximum || size.y > maximum)
    {
        EXPECT_FALSE(textureLoaded);
        EXPECT_EQ(lines.size(), 1u);
        EXPECT_TRUE(startsWith(firstLine(lines), "Failed to create texture, its internal size is too high ("))
            << firstLine(lines);
        EXPECT_EQ(texture.getSize(), qv::Vector2u(0, 0));
        ++tally.textureTooLarge;
        return Verdict::TextureTooLarge;
    }
    EXPECT_TRUE(textureLoaded);
    for (const std::string& line : lines)
        EXPECT_FALSE(startsWith(line, "Failed")) << line;
    EXPECT_EQ(texture.getSize(), size);
    if (textureLoaded && pixels <= (1u << 20))
    {
        const qv::Image copy = texture.copyToImage();
        EXPECT_EQ(copy.getSize(), size);
        if (quietPixels(copy) && quietPixels(image))
        {
            EXPECT_EQ(std::memcmp(copy.getPixels(), image.getPixels(), pixels * 4), 0)
                << "the texture holds other pixels than the image decoded from the same file";
        }
    }
    ++tally.accepted;
    return Verdict::Accepted;
}

// The checks shared by the corpus and the odd paths: the file into an image
// on a fresh thread, then into a texture. expected, when not null, holds the
// pixels a correct decoder gives.
Verdict loadAndCheck(const std::string& path, const std::string& what, Tally& tally, const Bytes* expected = nullptr,
                     std::uint32_t expectedWidth = 0, std::uint32_t expectedHeight = 0)
{
    SCOPED_TRACE(path + " (" + what + ")");
    // A crash leaves this line as the last one of the test's output.
    std::printf("[corpus] %s: %s\n", path.c_str(), what.c_str());
    std::fflush(stdout);

    auto* kept = new qv::Image;
    const Load load = loadOnFreshThread(*kept, path);
    if (!load.finished)
    {
        ADD_FAILURE() << "the image load did not return: the decoder loops on this file";
        ++tally.hung;
        return Verdict::Hung; // the image stays allocated for the stopped thread
    }
    std::unique_ptr<qv::Image> image(kept);
    const std::size_t fileSize = readBytes(path).size();
    if (fileSize < 1024)
        tally.slowestSmall = std::max(tally.slowestSmall, load.milliseconds);
    if (fileSize < 64 * 1024 && load.milliseconds >= tally.slowestUnder64KiB)
    {
        tally.slowestUnder64KiB = load.milliseconds;
        tally.slowestFile = path;
    }
    EXPECT_TRUE(load.streamGood) << "the load left the error stream unable to write";
    if (load.loaded)
        expectAConsistentImage(load, path, *image, expected, expectedWidth, expectedHeight);
    else
        expectTheLoaderLine(load, path, *image, tally);
    return expectTheTextureAgrees(path, load, *image, tally);
}

std::string memoryLine(const std::string& fileLine, const std::string& path)
{
    return "Failed to load image from memory. Reason: " +
           fileLine.substr(std::min(fileLine.size(), loaderLine(path).size()));
}

// The file's bytes loaded from memory give what the file gave: the same
// verdict and reason, size and pixels, through an image and a texture.
void expectTheSameFromMemory(const std::string& path)
{
    SCOPED_TRACE(path + " (from memory)");
    const Bytes bytes = readBytes(path);
    qv::test::ErrCapture capture;
    qv::Image fromFile;
    const bool fileLoaded = fromFile.loadFromFile(path);
    const std::vector<std::string> fileLines = capture.lines();
    capture.clear();
    qv::Image fromMemory;
    EXPECT_EQ(fromMemory.loadFromMemory(bytes.data(), bytes.size()), fileLoaded);
    EXPECT_EQ(fromMemory.getSize(), fromFile.getSize());
    if (fileLoaded)
    {
        EXPECT_TRUE(capture.lines().empty());
        if (quietPixels(fromFile) && quietPixels(fromMemory))
        {
            const std::size_t byteCount = std::size_t(fromFile.getSize().x) * fromFile.getSize().y * 4;
            EXPECT_EQ(std::memcmp(fromFile.getPixels(), fromMemory.getPixels(), byteCount), 0);
        }
    }
    else
    {
        ASSERT_EQ(fileLines.size(), 1u);
        EXPECT_EQ(capture.lines(), std::vector<std::string>{memoryLine(fileLines[0], path)});
    }

    capture.clear();
    qv::Texture viaFile;
    qv::Texture viaMemory;
    const bool textureFromFile = viaFile.loadFromFile(path);
    EXPECT_EQ(viaMemory.loadFromMemory(bytes.data(), bytes.size()), textureFromFile);
    EXPECT_EQ(viaMemory.getSize(), viaFile.getSize());
}

void report(const std::string& what, const Tally& tally, std::size_t files)
{
    std::printf("[corpus] %s: %zu files, %d accepted, %d rejected by the loader, %d decoded with a zero dimension "
                "(the texture refuses them), %d decoded but too large for a texture, %d never returned; slowest load "
                "of a file under 1 KiB %.1f ms, of one under 64 KiB %.1f ms (%s)\n",
                what.c_str(), files, tally.accepted, tally.rejected, tally.zeroSized, tally.textureTooLarge, tally.hung,
                tally.slowestSmall, tally.slowestUnder64KiB, tally.slowestFile.c_str());
    for (const auto& reason : tally.reasons)
        std::printf("[corpus] %s:   %4d x %s\n", what.c_str(), reason.second, reason.first.c_str());
    std::fflush(stdout);
}

std::uint64_t seedOf(const std::string& format)
{
    std::uint64_t seed = 0x51A7E5EEDull;
    for (char c : format)
        seed = seed * 131 + static_cast<unsigned char>(c);
    return seed;
}

class MalformedImages : public ::testing::TestWithParam<std::string>
{
};

TEST_P(MalformedImages, FalseWithTheLoaderLineOrTrueWithAConsistentImage)
{
    const std::string format = GetParam();
    const qv::test::Corpus corpus = qv::test::writeCorpus(corpusRoot + "/" + format, format, seedOf(format));
    ASSERT_FALSE(corpus.fixtures.empty());
    std::size_t planned = corpus.fixtures.size();
    {
        qv::test::Random random(seedOf(format));
        planned = 0;
        for (const auto& fixture : corpus.fixtures)
            planned += 1 + qv::test::mutate(fixture, random).size();
    }
    ASSERT_EQ(corpus.entries.size(), planned) << "some corpus files could not be written";

    // One texture lives throughout, so the shared context is made once.
    qv::Texture keeper;
    Tally tally;
    for (const CorpusEntry& entry : corpus.entries)
    {
        const qv::test::Fixture& fixture = corpus.fixtures[entry.fixture];
        if (entry.original)
        {
            const Verdict verdict =
                loadAndCheck(entry.path, entry.description, tally, &fixture.expected, fixture.width, fixture.height);
            EXPECT_EQ(verdict, Verdict::Accepted) << "the valid fixture " << entry.path << " must load";
        }
        else
        {
            loadAndCheck(entry.path, entry.description, tally);
        }
        expectTheSameFromMemory(entry.path);
        if (HasFatalFailure())
            return;
    }
    report(format, tally, corpus.entries.size());
}

INSTANTIATE_TEST_SUITE_P(Formats, MalformedImages, ::testing::ValuesIn(qv::test::fixtureFormats()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ---------------------------------------------------------------- odd paths

std::wstring widen(const std::string& utf8)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], n);
    wide.resize(static_cast<std::size_t>(n > 0 ? n - 1 : 0));
    return wide;
}

// The name in the process's ANSI code page, as a narrow-path API sees it;
// empty when a character has no form there.
std::string toAnsi(const std::wstring& wide)
{
    BOOL lossy = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, &lossy);
    if (n <= 0 || lossy)
        return std::string();
    std::string narrow(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, &narrow[0], n, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(n - 1));
    return narrow;
}

bool writeWide(const std::wstring& path, const Bytes& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

class OddPaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qv::test::makeDirectory(m_directory));
        m_fixture = qv::test::makeFixtures("png").front();
    }

    const std::string m_directory = corpusRoot + "/odd";
    qv::test::Fixture m_fixture;
    qv::Texture m_keeper;
    Tally m_tally;
};

TEST_F(OddPaths, EmptyFileDirectoryMissingAndLockedFilesAreRefusedWithALine)
{
    const std::string empty = m_directory + "/empty.png";
    ASSERT_TRUE(qv::test::writeFile(empty, Bytes()));
    EXPECT_EQ(loadAndCheck(empty, "an empty file", m_tally), Verdict::Rejected);

    const std::string directory = m_directory + "/a-directory.png";
    ASSERT_TRUE(qv::test::makeDirectory(directory));
    EXPECT_EQ(loadAndCheck(directory, "a directory", m_tally), Verdict::Rejected);

    EXPECT_EQ(loadAndCheck(m_directory + "/never-there.png", "a missing file", m_tally), Verdict::Rejected);
    EXPECT_EQ(loadAndCheck(m_directory + "/no-such-folder/x.png", "a missing folder", m_tally), Verdict::Rejected);
    EXPECT_EQ(loadAndCheck("", "an empty path", m_tally), Verdict::Rejected);

    // A file that another handle holds with no sharing allowed.
    const std::string locked = m_directory + "/locked.png";
    ASSERT_TRUE(qv::test::writeFile(locked, m_fixture.bytes));
    HANDLE holder =
        CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(loadAndCheck(locked, "a file locked by another handle", m_tally), Verdict::Rejected);
    CloseHandle(holder);
    EXPECT_EQ(loadAndCheck(locked, "the same file, released", m_tally), Verdict::Accepted);

    // A path longer than MAX_PATH.
    const std::string longPath = m_directory + "/" + std::string(300, 'x') + ".png";
    EXPECT_EQ(loadAndCheck(longPath, "a path longer than MAX_PATH", m_tally), Verdict::Rejected);
    report("odd paths", m_tally, 8);
}

TEST_F(OddPaths, AFileThatVanishesBetweenTheImageAndTheTextureIsRefusedWithALine)
{
    const std::string path = m_directory + "/vanishing.png";
    ASSERT_TRUE(qv::test::writeFile(path, m_fixture.bytes));
    qv::Image image;
    ASSERT_TRUE(image.loadFromFile(path));
    ASSERT_EQ(std::remove(path.c_str()), 0);

    qv::test::ErrCapture capture;
    qv::Texture texture;
    EXPECT_FALSE(texture.loadFromFile(path));
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], loaderLine(path) + missingFileReason);
    // And an image that had loaded keeps its pixels when a later load fails.
    capture.clear();
    EXPECT_FALSE(image.loadFromFile(path));
    EXPECT_EQ(image.getSize(), qv::Vector2u(m_fixture.width, m_fixture.height));
    EXPECT_EQ(capture.lines().size(), 1u);
}

// A path is taken as UTF-8 when it is valid UTF-8 and in the ANSI code
// page otherwise, so UTF-8 names in any script load, and names written in
// the code page (which are not valid UTF-8 once they leave ASCII) still do.
TEST_F(OddPaths, Utf8NamesLoadAndAnsiNamesStillDo)
{
    const struct
    {
        const char* what;
        std::string name;
    } names[] = {{"CJK letters", "\xE7\x94\xBB\xE5\x83\x8F-\xE6\x97\xA5\xE6\x9C\xAC.png"}, // 画像-日本
                 {"an emoji", "smile-\xF0\x9F\x98\x80.png"},                               // U+1F600
                 {"Latin-1 letters", "caf\xC3\xA9-\xC3\xA5\xC3\xBC.png"},                  // é å ü
                 {"mixed scripts", "bild-\xC3\xA4-\xE6\x97\xA5-\xF0\x9F\x8E\xA8.png"}};    // ä 日 🎨
    for (const auto& entry : names)
    {
        const std::string utf8 = m_directory + "/" + entry.name;
        ASSERT_TRUE(writeWide(widen(utf8), m_fixture.bytes)) << entry.what;
        EXPECT_EQ(loadAndCheck(utf8, std::string("a UTF-8 path with ") + entry.what, m_tally), Verdict::Accepted);
    }

    std::printf("[corpus] ANSI code page %u\n", GetACP());
    const std::string ansiLatin = toAnsi(widen(m_directory + "/" + names[2].name));
    if (GetACP() != CP_UTF8 && !ansiLatin.empty())
    {
        EXPECT_EQ(loadAndCheck(ansiLatin, "the Latin-1 path in the ANSI code page", m_tally), Verdict::Accepted);
    }

    // A missing file: the line keeps the path as it was passed.
    const std::string missing = m_directory + "/fehlt-\xE6\x97\xA5.png";
    qv::test::ErrCapture capture;
    qv::Image image;
    EXPECT_FALSE(image.loadFromFile(missing));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{loaderLine(missing) + missingFileReason});
    report("non-ASCII paths", m_tally, 5);
}

// ---------------------------------------------------------------- faults
// Files from the corpus, cut down to the one fault each shows.

qv::test::Fixture fixtureNamed(const std::string& format, const std::string& name)
{
    for (const qv::test::Fixture& fixture : qv::test::makeFixtures(format))
        if (fixture.name == name)
            return fixture;
    ADD_FAILURE() << "no fixture " << name;
    return qv::test::Fixture();
}

std::string writeCase(const std::string& name, const Bytes& bytes)
{
    const std::string directory = corpusRoot + "/faults";
    EXPECT_TRUE(qv::test::makeDirectory(directory));
    const std::string path = directory + "/" + name;
    EXPECT_TRUE(qv::test::writeFile(path, bytes));
    return path;
}

// The decoder returns no failure reason for some damaged PNG files (here a
// stored deflate block whose length bytes are stomped) on a thread where no
// load failed before. Writing that null text puts the error stream into its
// bad state, and every later diagnostic of the process is lost.
TEST(ImageLoaderFaults, AFailureThatTheDecoderGivesNoReasonForStillLeavesTheErrorStreamWriting)
{
    qv::test::Fixture grey = fixtureNamed("png", "grey.png");
    ASSERT_GT(grey.bytes.size(), 196u);
    std::fill(grey.bytes.begin() + 188, grey.bytes.begin() + 196, std::uint8_t(0xFF));
    const std::string path = writeCase("no-reason.png", grey.bytes);

    qv::Image image;
    const Load load = loadOnFreshThread(image, path);
    ASSERT_TRUE(load.finished);
    EXPECT_FALSE(load.loaded);
    EXPECT_EQ(load.lines.size(), 1u);
    EXPECT_TRUE(startsWith(firstLine(load.lines), loaderLine(path))) << firstLine(load.lines);
    EXPECT_GT(firstLine(load.lines).size(), loaderLine(path).size()) << "the line gives no reason";
    EXPECT_TRUE(load.streamGood) << "the error stream is in its bad state after the load: later lines are lost";
}

// A run-length HDR file cut short makes the decoder read zero counts at the
// end of the file forever: loadFromFile never returns.
TEST(ImageLoaderFaults, ARunLengthHdrFileCutShortDoesNotHangTheLoad)
{
    const qv::test::Fixture rle = fixtureNamed("hdr", "rle.hdr");
    const Bytes cut(rle.bytes.begin(), rle.bytes.begin() + static_cast<std::ptrdiff_t>(rle.textHeaderLength + 40));
    const std::string path = writeCase("cut-short.hdr", cut);

    auto* image = new qv::Image; // left allocated when the load is stopped
    const Load load = loadOnFreshThread(*image, path, 10000);
    ASSERT_TRUE(load.finished) << "Image::loadFromFile did not return within 10 s for a " << cut.size() << "-byte file";
    delete image;
    EXPECT_FALSE(load.loaded);
    EXPECT_EQ(load.lines.size(), 1u);
}

// Raw pixel data cut short used to decode "successfully" with the rest of
// the picture taken from memory the decoder never wrote. Such files are
// refused with a line, whatever the stack and the heap hold.
struct CutShortCase
{
    const char* format;
    const char* fixture;
    std::size_t keep; // bytes kept
    const char* reason;
};

void PrintTo(const CutShortCase& c, std::ostream* stream)
{
    *stream << c.fixture << " cut to " << c.keep << " bytes";
}

class CutShortFiles : public ::testing::TestWithParam<CutShortCase>
{
};

TEST_P(CutShortFiles, AreRefusedEveryTime)
{
    const CutShortCase c = GetParam();
    Bytes bytes = fixtureNamed(c.format, c.fixture).bytes;
    bytes.resize(c.keep);
    const std::string path = writeCase(std::string("cut-") + c.fixture, bytes);

    for (std::uint8_t marker : {std::uint8_t(0x11), std::uint8_t(0xEE)})
    {
        qv::Image image;
        const Load load = loadOnFreshThread(image, path, 5000, nullptr, marker, 4096);
        ASSERT_TRUE(load.finished);
        EXPECT_FALSE(load.loaded);
        EXPECT_EQ(load.lines, std::vector<std::string>{loaderLine(path) + c.reason});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Decoders, CutShortFiles,
    ::testing::Values(
        CutShortCase{"tga", "raw.tga", 18 + 4 * 50, "Corrupt TGA (the file is too short for its 18x14 pixels)"},
        CutShortCase{"pnm", "rgb.ppm", 60, "Corrupt PNM (the file is too short for its 17x15 pixels)"},
        CutShortCase{"bmp", "rgb24.bmp", 54 + 60 * 12 + 50, "Corrupt BMP (the file is too short for its 19x13 pixels)"},
        CutShortCase{"psd", "rgb-raw.psd", 300, "Corrupt PSD (the file is too short for its 15x12 pixels)"},
        CutShortCase{"hdr", "flat.hdr", 100, "Corrupt HDR (the file is too short for its 6x7 pixels)"}),
    [](const ::testing::TestParamInfo<CutShortCase>& info) { return std::string(info.param.format); });

// ---------------------------------------------------------------- fault classes

class FaultClasses : public ::testing::TestWithParam<std::string>
{
};

// Each file is loaded from a fresh thread twice, with the stack and the heap
// filled with different markers, and once from memory: every load gives the
// same verdict, line and pixels, and a texture agrees.
TEST_P(FaultClasses, RefusedWithTheirReasonOrLoadedTheSameEveryTime)
{
    const std::vector<qv::test::FaultCase> cases = qv::test::faultCases(GetParam());
    ASSERT_FALSE(cases.empty());
    const std::string directory = corpusRoot + "/classes/" + GetParam();
    ASSERT_TRUE(qv::test::makeDirectory(directory));
    qv::Texture keeper;
    double slowestSmall = 0;
    double slowestUnder64KiB = 0;
    std::size_t largest = 0;
    int refused = 0;
    for (const qv::test::FaultCase& c : cases)
    {
        const std::string path = directory + "/" + c.name;
        SCOPED_TRACE(path);
        ASSERT_TRUE(qv::test::writeFile(path, c.bytes));
        const std::size_t heapBytes = std::max<std::size_t>(4096, std::size_t(c.width) * c.height * 4);

        std::vector<std::uint8_t> first;
        const struct
        {
            std::uint8_t marker;
            const Bytes* memory;
        } loads[] = {{0x00, nullptr}, {0xFF, nullptr}, {0x5A, &c.bytes}};
        for (const auto& attempt : loads)
        {
            qv::Image image;
            const Load load = loadOnFreshThread(image, path, 5000, attempt.memory, attempt.marker, heapBytes);
            ASSERT_TRUE(load.finished) << "the load did not return";
            if (c.bytes.size() < 1024)
                slowestSmall = std::max(slowestSmall, load.milliseconds);
            if (c.bytes.size() < 64 * 1024)
                slowestUnder64KiB = std::max(slowestUnder64KiB, load.milliseconds);
            EXPECT_EQ(load.loaded, c.loads);
            if (!c.loads)
            {
                const std::string line = attempt.memory ? "Failed to load image from memory. Reason: " + c.reason
                                                        : loaderLine(path) + c.reason;
                EXPECT_EQ(load.lines, std::vector<std::string>{line});
                continue;
            }
            EXPECT_TRUE(load.lines.empty()) << firstLine(load.lines);
            ASSERT_EQ(image.getSize(), qv::Vector2u(c.width, c.height));
            const std::uint8_t* pixels = quietPixels(image);
            ASSERT_NE(pixels, nullptr);
            const std::vector<std::uint8_t> got(pixels, pixels + std::size_t(c.width) * c.height * 4);
            if (!c.expected.empty())
            {
                EXPECT_TRUE(got == c.expected) << "other pixels than the file holds";
            }
            if (first.empty())
                first = got;
            EXPECT_TRUE(got == first) << "another load gives other pixels";
        }
        largest = std::max(largest, c.bytes.size());
        refused += c.loads ? 0 : 1;

        qv::test::ErrCapture quiet;
        qv::Texture viaFile;
        qv::Texture viaMemory;
        EXPECT_EQ(viaFile.loadFromFile(path), c.loads);
        EXPECT_EQ(viaMemory.loadFromMemory(c.bytes.data(), c.bytes.size()), c.loads);
        if (c.loads)
        {
            EXPECT_EQ(viaFile.getSize(), qv::Vector2u(c.width, c.height));
            EXPECT_EQ(viaMemory.getSize(), qv::Vector2u(c.width, c.height));
        }
    }
    std::printf("[classes] %s: %zu files (largest %zu bytes), %d refused, %zu loaded; slowest load of a file under "
                "1 KiB: %.1f ms, under 64 KiB: %.1f ms\n",
                GetParam().c_str(), cases.size(), largest, refused, cases.size() - refused, slowestSmall,
                slowestUnder64KiB);
}

INSTANTIATE_TEST_SUITE_P(Classes, FaultClasses, ::testing::ValuesIn(qv::test::faultClassIds()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ---------------------------------------------------------------- fuzzer findings

// Every file the image fuzzer found (tests/fuzz/regression, copied beside
// the tests) through the Windows build: refused with the loader's line or
// loaded consistently, and quickly.
TEST(FuzzerFindings, AreRefusedOrLoadedConsistently)
{
    const std::string folder = "fuzz-regression";
    Tally tally;
    std::size_t files = 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "/*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << "the regression files were not copied beside the tests";
    do
    {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        EXPECT_NE(loadAndCheck(folder + "/" + found.cFileName, "a fuzzer finding", tally), Verdict::Hung);
        ++files;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    EXPECT_GT(files, 0u);
    report("fuzzer findings", tally, files);
}
} // namespace
