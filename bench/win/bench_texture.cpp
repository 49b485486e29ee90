// Texture loading: Texture::loadFromFile of a large JPEG and PNG against a
// bare stbi_load plus glTexImage2D, interleaved, each ending with glFinish so
// that both have handed the pixels to the driver; then a 20000 x 12000
// picture, beyond the driver's texture limit, loaded into a TiledTexture and
// drawn fitted into an 800 x 480 window; --make-tiled writes that picture
// first, in a process of its own, so that its making is not in the peak.
//   bench-texture.exe --make-tiled <file.jpg>
//   bench-texture.exe <file.jpg> <file.png> <huge.jpg> [rounds]
#include "../common/bench.hpp"
#include "raw_wgl.hpp"

#include "stb_image_private.hpp"

#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Texture.hpp>
#include <qova/graphics/TiledTexture.hpp>

#include <psapi.h>

#include <cstring>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace qvb;

GLuint rawLoad(const char* path)
{
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(path, &w, &h, &channels, 4);
    if (!pixels)
        return 0;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, 0x812F);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, 0x812F);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    stbi_image_free(pixels);
    return name;
}

// The raw arm in its own context: milliseconds from the file to the driver.
double rawArm(const RawContext& raw, const char* path)
{
    raw.makeCurrent();
    const double t0 = now();
    GLuint name = rawLoad(path);
    glFinish();
    const double t = now() - t0;
    glDeleteTextures(1, &name);
    glFinish();
    wglMakeCurrent(nullptr, nullptr);
    return t * 1e3;
}

// The library's arm, with a render window's context current as in the demo.
double libraryArm(qv::RenderWindow& window, const char* path)
{
    window.setActive(true);
    auto texture = std::make_unique<qv::Texture>();
    const double t0 = now();
    const bool ok = texture->loadFromFile(path);
    glFinish();
    const double t = now() - t0;
    texture.reset();
    glFinish();
    window.setActive(false);
    return ok ? t * 1e3 : -1.0;
}

bool compare(const RawContext& raw, qv::RenderWindow& window, const char* path, const char* kind, int rounds)
{
    const char* section = "6 texture load";
    int w = 0, h = 0, c = 0;
    if (!stbi_info(path, &w, &h, &c))
    {
        std::fprintf(stderr, "bench-texture: cannot read %s\n", path);
        return false;
    }
    char what[96];
    std::snprintf(what, sizeof what, "%s %dx%d", kind, w, h);
    enum
    {
        Library,
        Raw
    };
    // One warm-up each: file cache, driver allocations.
    const std::vector<std::vector<double>> t =
        interleave({[&] { return libraryArm(window, path); }, [&] { return rawArm(raw, path); }}, rounds, 1);
    row(section, std::string("library Texture::loadFromFile, ") + what, t[Library], "ms");
    row(section, std::string("raw stbi_load + glTexImage2D, ") + what, t[Raw], "ms");
    ratio(section, std::string("library / raw, ") + what, ratios(t[Library], t[Raw]), Goal::AtMost, 1.02);
    return true;
}
double peakWorkingSetMiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / 1048576.0;
}

// A 20000 x 12000 JPEG of smooth gradients and squares.
bool makeHugeJpeg(const char* path, unsigned int width, unsigned int height)
{
    qv::Image picture;
    picture.create(width, height);
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (unsigned int y = 0; y < height; ++y)
        for (unsigned int x = 0; x < width; ++x)
        {
            std::uint8_t* p = &pixels[4 * (std::size_t(y) * width + x)];
            p[0] = static_cast<std::uint8_t>(x * 255 / width);
            p[1] = static_cast<std::uint8_t>(y * 255 / height);
            p[2] = static_cast<std::uint8_t>((x / 64 + y / 64) % 2 ? 200 : 40);
            p[3] = 255;
        }
    picture.create(width, height, pixels.data());
    return picture.saveToFile(path);
}

// The picture loaded into tiles, then drawn fitted into the window: the
// load, the first frame and the next ones, and the process's peak memory.
bool tiledArm(qv::RenderWindow& window, const char* path, int rounds)
{
    const char* section = "13 tiled texture";
    const double before = peakWorkingSetMiB();
    window.setActive(true);
    qv::TiledTexture tiled;
    double t0 = now();
    if (!tiled.loadFromFile(path))
        return false;
    const unsigned int width = tiled.getSize().x, height = tiled.getSize().y;
    tiled.setSmooth(true);
    const bool mipmapped = tiled.generateMipmap();
    glFinish();
    const double load = (now() - t0) * 1e3;
    const float scale = std::min(800.f / static_cast<float>(width), 480.f / static_cast<float>(height));
    tiled.setScale(scale, scale);
    std::vector<double> frames;
    double first = 0;
    for (int i = 0; i <= rounds; ++i)
    {
        t0 = now();
        window.clear(qv::Color(0, 0, 0, 255));
        window.draw(tiled);
        window.display();
        glFinish();
        const double t = (now() - t0) * 1e3;
        if (i == 0)
            first = t;
        else
            frames.push_back(t);
    }
    char what[128];
    std::snprintf(what, sizeof what, "%ux%u JPEG in %zu tiles of at most %u, smooth%s", width, height,
                  tiled.getTileCount(), qv::Texture::getMaximumSize(), mipmapped ? ", mipmapped" : "");
    info("tiled texture", what);
    row(section, "TiledTexture::loadFromFile, decode and upload (and mipmaps)", std::vector<double>{load}, "ms");
    row(section, "first frame drawn fitted into 800x480", std::vector<double>{first}, "ms");
    row(section, "later frames drawn fitted into 800x480", frames, "ms");
    row(section, "peak working set before the load", std::vector<double>{before}, "MiB");
    row(section, "peak working set after the load and the frames", std::vector<double>{peakWorkingSetMiB()}, "MiB");
    window.setActive(false);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--make-tiled") == 0)
        return makeHugeJpeg(argv[2], 20000, 12000) ? 0 : 1;
    if (argc < 4)
    {
        std::fprintf(stderr, "usage: bench-texture <file.jpg> <file.png> <huge.jpg> [rounds]\n"
                             "       bench-texture --make-tiled <huge.jpg>\n");
        return 2;
    }
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 9;
    const char* lp = std::getenv("LP_NUM_THREADS");
    info("LP_NUM_THREADS (texture)", lp ? lp : "(unset)");

    RawContext raw;
    if (!raw.create(createTopLevel("raw texture", 0, 0, 64, 64)) || !checkRenderer("texture, raw"))
        return 1;
    wglMakeCurrent(nullptr, nullptr);
    HWND host = createTopLevel("library texture", 100, 0, 64, 64);
    qv::RenderWindow window(host, qv::ContextSettings());
    window.setActive(true);
    window.setActive(false);

    bool ok = compare(raw, window, argv[1], "JPEG", rounds) && compare(raw, window, argv[2], "PNG", rounds);
    raw.destroy();
    // Last: its peak memory would hide the others'.
    qv::RenderWindow fitted(createTopLevel("library tiled texture", 0, 100, 800, 480), qv::ContextSettings());
    ok = tiledArm(fitted, argv[3], rounds) && ok;
    return ok ? 0 : 1;
}
