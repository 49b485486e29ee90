// Texture loading: Texture::loadFromFile of a large JPEG and PNG against a
// bare stbi_load plus glTexImage2D, interleaved, each ending with glFinish so
// that both have handed the pixels to the driver.
//   bench-texture.exe <file.jpg> <file.png>
#include "../common/bench.hpp"
#include "raw_wgl.hpp"

#include "stb_image_private.hpp"

#include <qova/graphics/Image.hpp>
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

// stbi_load alone, and then the copy of its buffer into a fresh byte array
// (what an image that owns its pixels in a vector has to do).
double decodeOnly(const char* path, double& copy)
{
    const double t0 = now();
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(path, &w, &h, &channels, 4);
    const double t = now() - t0;
    if (pixels)
    {
        const double t1 = now();
        std::vector<std::uint8_t> owned(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        copy = now() - t1;
        keep(owned);
    }
    stbi_image_free(pixels);
    return t;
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
    const char* section = "6 texture load";
    const char* lp = std::getenv("LP_NUM_THREADS");
    info("LP_NUM_THREADS (texture)", lp ? lp : "(unset)");

    RawContext raw;
    if (!raw.create(createTopLevel("raw texture", 0, 0, 64, 64)) || !checkRenderer("texture, raw"))
        return 1;
    wglMakeCurrent(nullptr, nullptr);

    // As in the demo, textures load while a render window's context is current.
    HWND host = createTopLevel("library texture", 100, 0, 64, 64);
    qv::RenderWindow window(host, qv::ContextSettings());
    window.setActive(true);
    window.setActive(false);

    const char* files[2] = {argv[1], argv[2]};
    const char* names[2] = {"JPEG", "PNG"};
    for (int f = 0; f < 2; ++f)
    {
        int w = 0, h = 0, c = 0;
        if (!stbi_info(files[f], &w, &h, &c))
        {
            std::fprintf(stderr, "bench-texture: cannot read %s\n", files[f]);
            return 1;
        }
        char what[96];
        std::snprintf(what, sizeof what, "%s %dx%d", names[f], w, h);

        auto rawArm = [&]() {
            raw.makeCurrent();
            const double t0 = now();
            GLuint name = rawLoad(files[f]);
            glFinish();
            const double t = now() - t0;
            glDeleteTextures(1, &name);
            glFinish();
            wglMakeCurrent(nullptr, nullptr);
            return t;
        };
        auto libArm = [&]() {
            window.setActive(true);
            std::unique_ptr<qv::Texture> texture(new qv::Texture());
            const double t0 = now();
            const bool ok = texture->loadFromFile(files[f]);
            glFinish();
            const double t = now() - t0;
            texture.reset();
            glFinish();
            window.setActive(false);
            return ok ? t : -1.0;
        };
        auto imageArm = [&]() {
            qv::Image image;
            const double t0 = now();
            image.loadFromFile(files[f]);
            return now() - t0;
        };
        // The upload half of each arm, from pixels already in memory.
        qv::Image decoded;
        decoded.loadFromFile(files[f]);
        auto libUploadArm = [&](double& createPart) {
            window.setActive(true);
            std::unique_ptr<qv::Texture> texture(new qv::Texture());
            const double t0 = now();
            texture->create(decoded.getSize().x, decoded.getSize().y);
            glFinish();
            const double t1 = now();
            texture->update(decoded);
            glFinish();
            const double t2 = now();
            texture.reset();
            glFinish();
            window.setActive(false);
            createPart = t1 - t0;
            return t2 - t0;
        };
        auto rawUploadArm = [&]() {
            raw.makeCurrent();
            const double t0 = now();
            GLuint name = 0;
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(decoded.getSize().x),
                         static_cast<GLsizei>(decoded.getSize().y), 0, GL_RGBA, GL_UNSIGNED_BYTE, decoded.getPixels());
            glFinish();
            const double t = now() - t0;
            glDeleteTextures(1, &name);
            glFinish();
            wglMakeCurrent(nullptr, nullptr);
            return t;
        };
        std::vector<double> rawMs, libMs, decodeMs, copyMs, imageMs, libUploadMs, libCreateMs, rawUploadMs;
        // Warm-up: file cache, driver allocations.
        rawArm();
        libArm();
        for (int r = 0; r < rounds; ++r)
        {
            if (r % 2 == 0)
            {
                libMs.push_back(libArm() * 1e3);
                rawMs.push_back(rawArm() * 1e3);
            }
            else
            {
                rawMs.push_back(rawArm() * 1e3);
                libMs.push_back(libArm() * 1e3);
            }
            imageMs.push_back(imageArm() * 1e3);
            double createPart = 0;
            libUploadMs.push_back(libUploadArm(createPart) * 1e3);
            libCreateMs.push_back(createPart * 1e3);
            rawUploadMs.push_back(rawUploadArm() * 1e3);
            double copy = 0;
            decodeMs.push_back(decodeOnly(files[f], copy) * 1e3);
            copyMs.push_back(copy * 1e3);
        }
        row(section, std::string("library Texture::loadFromFile, ") + what, libMs, "ms");
        row(section, std::string("raw stbi_load + glTexImage2D, ") + what, rawMs, "ms");
        ratio(section, std::string("library / raw, ") + what, ratios(libMs, rawMs), Goal::AtMost, 1.05);
        row(section, std::string("  part: library Image::loadFromFile alone (decode + copy), ") + what, imageMs, "ms");
        row(section, std::string("  part: stbi_load alone, ") + what, decodeMs, "ms");
        row(section, std::string("  part: copying the decoded pixels into a new byte array, ") + what, copyMs, "ms");
        row(section, std::string("  part: library create + update(image) from decoded pixels, ") + what, libUploadMs,
            "ms");
        row(section, std::string("  part: of which create (glTexImage2D without data), ") + what, libCreateMs, "ms");
        row(section, std::string("  part: raw glTexImage2D with the pixels, ") + what, rawUploadMs, "ms");
    }
    raw.destroy();
    return 0;
}
