// Texture loading: Texture::loadFromFile of a large JPEG and PNG against a
// bare stbi_load plus glTexImage2D, interleaved, each ending with glFinish so
// that both have handed the pixels to the driver.
//   bench-texture.exe <file.jpg> <file.png> [rounds]
#include "../common/bench.hpp"
#include "raw_wgl.hpp"

#include "stb_image_private.hpp"

#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Texture.hpp>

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
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: bench-texture <file.jpg> <file.png> [rounds]\n");
        return 2;
    }
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 9;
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

    const bool ok = compare(raw, window, argv[1], "JPEG", rounds) && compare(raw, window, argv[2], "PNG", rounds);
    raw.destroy();
    return ok ? 0 : 1;
}
