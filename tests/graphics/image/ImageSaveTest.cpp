// Saving images: the files load back as they were saved (JPEG within its
// stated error), and every failure gives its line and leaves no file, or
// the file that was there, behind.
#include <qova/graphics/Image.hpp>

#include "support/ErrCapture.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using qv::Color;
using qv::Image;
using qv::test::ErrCapture;

// Every channel differs from its neighbours', and alpha takes 0, 255 and
// values between.
Image pattern(unsigned int width, unsigned int height)
{
    // Channel values wrap modulo 256 in the casts, so the formulas hold for sides as large as
    // 65536. Pixel (1, 1) becomes red 20, green 71, blue 228 and alpha 60.
    std::vector<std::uint8_t> pixels;
    for (unsigned int y = 0; y < height; ++y)
        for (unsigned int x = 0; x < width; ++x)
            pixels.insert(pixels.end(),
                          {static_cast<std::uint8_t>(17 * x + 3 * y), static_cast<std::uint8_t>(40 + 31 * y),
                           static_cast<std::uint8_t>(250 - 11 * (x + y)),
                           static_cast<std::uint8_t>((x + y) % 3 == 0 ? 255 : 60 * ((x * y) % 5))});
    Image image;
    image.create(width, height, pixels.data());
    return image;
}

// Copies four bytes per pixel out of the image, so that two pictures can be compared whole with
// ==.
std::vector<std::uint8_t> bytesOf(const Image& image)
{
    const std::uint8_t* pixels = image.getPixels();
    return std::vector<std::uint8_t>(pixels, pixels + 4 * image.getSize().x * image.getSize().y);
}

// Binary mode keeps line-end bytes untranslated. A file that cannot be opened reads as an empty
// string, which the test of oversized sides uses as its sign that nothing was written.
std::string contentsOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The names of the files in folder.
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "/*").c_str(), &found);
    // A folder that does not exist, or cannot be searched, gives an empty list.
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled in the first entry, so the body runs before FindNextFileA
    // asks for another. Subfolders are listed too, which is why the failures test finds its folder
    // taken.png here.
    do
    {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// Windows' own text for an error code, as the library reports it.
std::string systemText(DWORD code)
{
    char text[512] = {};
    // The width mask drops the message's own line breaks but can leave a space at the end, which
    // the loop below trims. The text comes in the language Windows uses, so expectations built
    // from it do not depend on English.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr, code, 0, text, sizeof text,
                   nullptr);
    std::string message = text;
    while (!message.empty() && message.back() == ' ')
        message.pop_back();
    return message;
}

// A folder of its own for each test, emptied first.
std::string freshFolder(const std::string& name)
{
    const std::string folder = "saved-" + name;
    // Fails harmlessly when the folder remains from an earlier run; the loop then deletes the
    // files in it. DeleteFileA does not remove folders, so a subfolder stays.
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const std::string& file : filesIn(folder))
        DeleteFileA((folder + "/" + file).c_str());
    return folder;
}

TEST(ImageSave, LosslessFormatsLoadBackIdentical)
{
    const std::string folder = freshFolder("lossless");
    const Image original = pattern(13, 7);
    // UPPER.PNG checks that the extension is matched whatever its case. The number of names here
    // is the file count expected at the end of the test.
    for (const char* name : {"picture.png", "picture.bmp", "picture.tga", "UPPER.PNG"})
    {
        SCOPED_TRACE(name);
        const std::string path = folder + "/" + name;
        ErrCapture capture;
        ASSERT_TRUE(original.saveToFile(path));
        Image loaded;
        ASSERT_TRUE(loaded.loadFromFile(path));
        EXPECT_EQ(loaded.getSize(), original.getSize());
        EXPECT_EQ(bytesOf(loaded), bytesOf(original));

        // The part after the dot, with its case kept: "UPPER.PNG" gives "PNG", so saveToMemory is
        // tried with capitals as well.
        const std::string extension = std::string(name).substr(std::string(name).find('.') + 1);
        const std::vector<std::uint8_t> memory = original.saveToMemory(extension);
        EXPECT_EQ(std::string(memory.begin(), memory.end()), contentsOf(path)) << "memory and file agree";
        EXPECT_EQ(capture.lines(), std::vector<std::string>());
    }
    EXPECT_EQ(filesIn(folder).size(), 4u) << "no temporary file is left";
}

// JPEG has no alpha and loses detail: a smooth opaque picture comes back
// within a few levels per channel. The figures are printed.
TEST(ImageSave, JpegLoadsBackWithinItsStatedError)
{
    // No channel wraps here: red ends at 4 * 63 = 252, green at 5 * 47 = 235, and blue stays
    // between 68 and 188. A wrap would put a sharp edge in the picture, and JPEG's error there
    // would be far larger.
    std::vector<std::uint8_t> pixels;
    const unsigned int width = 64;
    const unsigned int height = 48;
    for (unsigned int y = 0; y < height; ++y)
        for (unsigned int x = 0; x < width; ++x)
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(4 * x), static_cast<std::uint8_t>(5 * y),
                                         static_cast<std::uint8_t>(128 + 60 * std::sin(0.2 * (x + y))), 255});
    Image original;
    original.create(width, height, pixels.data());

    for (const char* format : {"jpg", "JPEG"})
    {
        SCOPED_TRACE(format);
        const std::vector<std::uint8_t> file = original.saveToMemory(format);
        Image loaded;
        ASSERT_TRUE(loaded.loadFromMemory(file.data(), file.size()));
        // Must hold before the loop below, which indexes pixels by the length of back.
        ASSERT_EQ(loaded.getSize(), original.getSize());
        const std::vector<std::uint8_t> back = bytesOf(loaded);
        int largest = 0;
        double sum = 0;
        for (std::size_t i = 0; i < back.size(); ++i)
        {
            const int error = std::abs(int(back[i]) - int(pixels[i]));
            largest = std::max(largest, error);
            sum += error;
        }
        // The mean is taken over four bytes per pixel, alpha included: 64 * 48 * 4 = 12288 values,
        // so the limit of 1.5 allows a summed error of 18432.
        const double mean = sum / static_cast<double>(back.size());
        std::printf("JPEG round trip (%s, %u bytes): mean error %.2f levels, largest %d\n", format,
                    static_cast<unsigned>(file.size()), mean, largest);
        EXPECT_LE(mean, 1.5);
        EXPECT_LE(largest, 24); // chroma is halved in each direction
    }
}

TEST(ImageSave, FailuresWriteTheirLineAndLeaveNoFile)
{
    const std::string folder = freshFolder("failures");
    // A folder with a picture's name serves two cases: a save to taken.png finds the name
    // occupied, and taken.png/picture has its only dot in the folder's part of the path, where it
    // must not count as an extension.
    CreateDirectoryA((folder + "/taken.png").c_str(), nullptr);
    const Image image = pattern(4, 3);
    const struct
    {
        const char* name;
        std::string path;
        bool empty;
        std::string reason;
    } cases[] = {
        {"unknown extension", folder + "/picture.gif", false,
         "Unknown file extension (use .png, .bmp, .tga, .jpg or .jpeg)"},
        {"no extension", folder + "/picture", false, "Unknown file extension (use .png, .bmp, .tga, .jpg or .jpeg)"},
        {"dot in a folder's name only", folder + "/taken.png/picture", false,
         "Unknown file extension (use .png, .bmp, .tga, .jpg or .jpeg)"},
        {"empty image", folder + "/empty.png", true, "The image is empty"},
        {"missing folder", folder + "/missing/picture.png", false, systemText(ERROR_PATH_NOT_FOUND)},
        {"a folder in the way", folder + "/taken.png", false, systemText(ERROR_ACCESS_DENIED)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ErrCapture capture;
        EXPECT_FALSE((c.empty ? Image() : image).saveToFile(c.path));
        // Comparing the whole list also checks that a failure writes one line and no more.
        EXPECT_EQ(capture.lines(),
                  std::vector<std::string>{"Failed to save image \"" + c.path + "\". Reason: " + c.reason});
    }
    // Only the folder made above remains, so the failed saves left neither a picture nor a
    // temporary file.
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"taken.png"});

    ErrCapture capture;
    EXPECT_TRUE(image.saveToMemory("gif").empty());
    EXPECT_TRUE(Image().saveToMemory("png").empty());
    // The reason for an unknown format quotes the name as it was passed and lists the formats
    // without dots, unlike the one for files. The lines come in the order of the two calls.
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"Failed to save image to memory. Reason: Unknown format \"gif\" (use png, bmp, "
                                        "tga, jpg or jpeg)",
                                        "Failed to save image to memory. Reason: The image is empty"}));
}

// TGA and JPEG store each side in 16 bits: 65535 is the largest they hold,
// and a larger image is refused rather than written with its size wrapped.
// PNG and BMP store 32 bits and take it.
TEST(ImageSave, SidesPastWhatAFormatStoresAreRefused)
{
    const std::string folder = freshFolder("sides");
    // The accepted 65535 and the refused 65536 sit on either side of the 16-bit limit. TGA and
    // JPEG are each refused once for width and once for height, so a check of one side alone would
    // not pass.
    const struct
    {
        const char* name;
        unsigned int width;
        unsigned int height;
        const char* reason; // null when the file is written
    } cases[] = {
        {"side.tga", 65535, 1, nullptr},
        {"side.jpg", 1, 65535, nullptr},
        {"wide.tga", 65536, 1, "TGA stores sides of at most 65535 pixels (the image is 65536x1)"},
        {"tall.tga", 2, 65536, "TGA stores sides of at most 65535 pixels (the image is 2x65536)"},
        {"wide.jpg", 65536, 1, "JPEG stores sides of at most 65535 pixels (the image is 65536x1)"},
        {"tall.jpeg", 1, 65536, "JPEG stores sides of at most 65535 pixels (the image is 1x65536)"},
        {"wide.png", 65536, 1, nullptr},
        {"tall.bmp", 1, 65536, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Image image = pattern(c.width, c.height);
        const std::string path = folder + "/" + c.name;
        const std::string extension = std::string(c.name).substr(std::string(c.name).find('.') + 1);
        ErrCapture capture;
        EXPECT_EQ(image.saveToFile(path), c.reason == nullptr);
        EXPECT_EQ(image.saveToMemory(extension).empty(), c.reason != nullptr);
        if (c.reason)
        {
            // The same reason is expected twice, first from saveToFile and then from saveToMemory,
            // so the order of the two calls above matters.
            EXPECT_EQ(capture.lines(),
                      (std::vector<std::string>{"Failed to save image \"" + path + "\". Reason: " + c.reason,
                                                std::string("Failed to save image to memory. Reason: ") + c.reason}));
            EXPECT_TRUE(contentsOf(path).empty()) << "no file is written";
            continue;
        }
        EXPECT_EQ(capture.lines(), std::vector<std::string>());
        Image loaded;
        ASSERT_TRUE(loaded.loadFromFile(path));
        EXPECT_EQ(loaded.getSize(), image.getSize());
        // JPEG is lossy, so only its size is compared. The .jpeg case never gets here because it
        // is refused; an accepted case with that extension would be compared byte for byte unless
        // this condition named it too.
        if (extension != "jpg")
        {
            EXPECT_EQ(bytesOf(loaded), bytesOf(image));
        }
    }
}

// A file that cannot be replaced (held open by another program) keeps what
// it held; one that can is replaced whole.
TEST(ImageSave, AFailedSaveLeavesTheExistingFileAsItWas)
{
    const std::string folder = freshFolder("existing");
    const std::string path = folder + "/picture.png";
    {
        std::ofstream old(path, std::ios::binary);
        old << "the old picture";
    }
    // A share mode of 0 stops others from opening, deleting or renaming the file until the handle
    // is closed.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ErrCapture capture;
    EXPECT_FALSE(pattern(40, 30).saveToFile(path));
    // Closed before contentsOf reads the file, which the exclusive handle would otherwise prevent.
    CloseHandle(held);
    ASSERT_EQ(capture.lines().size(), 1u);
    // rfind with position 0 tests whether the line starts with this text; the system's reason
    // after it is left open.
    EXPECT_EQ(capture.lines()[0].rfind("Failed to save image \"" + path + "\". Reason: ", 0), 0u) << capture.text();
    EXPECT_EQ(contentsOf(path), "the old picture");
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"picture.png"});

    // With the handle closed, the same save to the same path must succeed and the new picture must
    // load back.
    ASSERT_TRUE(pattern(40, 30).saveToFile(path));
    Image loaded;
    ASSERT_TRUE(loaded.loadFromFile(path));
    EXPECT_EQ(bytesOf(loaded), bytesOf(pattern(40, 30)));
}
} // namespace
