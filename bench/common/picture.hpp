// What a timed arm drew: its last frame read back from the back buffer of
// the context current on the thread, as a hash of the pixels and a count of
// the pixels that are not black. A section compares its arms' pictures
// after timing them, so a figure is only printed for an arm that drew.
#pragma once

#include "bench.hpp"
#include "gl.hpp"
#include "scene.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace qvb
{
struct Picture
{
    std::uint64_t hash = 0;
    std::size_t lit = 0;
};

// Rows bottom up, as OpenGL reads them.
inline Picture pictureOf(const std::uint8_t* rgba, std::size_t pixels)
{
    Picture picture;
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a
    for (std::size_t i = 0; i < pixels * 4; ++i)
    {
        hash = (hash ^ rgba[i]) * 1099511628211ull;
        if (i % 4 == 3 && (rgba[i - 3] | rgba[i - 2] | rgba[i - 1]))
            ++picture.lit;
    }
    picture.hash = hash;
    return picture;
}

inline Picture readBackPicture(int width = SceneWidth, int height = SceneHeight)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pictureOf(pixels.data(), pixels.size() / 4);
}

// Whether each arm drew what the reference arm drew: the same pixels where
// exact, else at least 90 % as many lit pixels (a peer that rounds its
// corners its own way). The verdicts go into a note of the section.
inline std::vector<bool> checkPictures(const std::string& section, const std::string& label,
                                       const std::vector<std::string>& names, const std::vector<Picture>& pictures,
                                       const std::vector<bool>& exact, std::size_t reference)
{
    std::vector<bool> valid(pictures.size());
    std::string text = "pictures, " + label + ":";
    const Picture& expected = pictures[reference];
    for (std::size_t i = 0; i < pictures.size(); ++i)
    {
        const bool drew = expected.lit > 0;
        valid[i] = drew && (exact[i] ? pictures[i].hash == expected.hash
                                     : pictures[i].lit * 10 >= expected.lit * 9 && pictures[i].lit * 9 <= expected.lit * 10);
        text += " " + names[i] + " " + std::to_string(pictures[i].lit) + " lit" +
                (i == reference ? " (reference)" : valid[i] ? (exact[i] ? " identical" : " alike") : " INVALID");
    }
    note(section, text);
    return valid;
}
} // namespace qvb
