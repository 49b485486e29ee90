// The shaping table against hb-shape's own output for the same font files
// (made natively at build time): every glyph id, cluster and pen position.
#include "TextTestSupport.hpp"

#include "graphics/text/TextLayout.hpp"
#include "system/Utf8.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace
{
using namespace qv;

// One row of the table: the text to shape and the glyphs expected for it, in the order the layout
// must give them.
struct Reference
{
    std::string name, font, text;
    std::vector<std::array<long, 4>> glyphs; // glyph, cluster, x, y in 1/64 pixel
};

// The cases (name, font, runs joined into one string) with the glyphs
// hb-shape gave for them.
std::vector<Reference> readReferences()
{
    // Both files are read side by side, one expected block per case. A missing case file gives an
    // empty list, which the test rejects.
    std::vector<Reference> references;
    std::ifstream cases("shaping-cases.txt");
    std::ifstream expected("shaping-expected.txt");
    std::string line;
    while (std::getline(cases, line))
    {
        // Blank lines and # lines have no block in the expected file, so they are skipped before
        // anything is read from it.
        if (line.empty() || line[0] == '#')
            continue;
        Reference reference;
        std::istringstream fields(line);
        std::string runs;
        std::getline(fields, reference.name, '\t');
        std::getline(fields, reference.font, '\t');
        std::getline(fields, runs);
        for (std::size_t start = 0; start < runs.size();)
        {
            // For "ltr:ab | rtl:cd" the first run ends at 6 and gives "ab". The next starts at 9,
            // finds no separator, so end is clamped to the size, 15, and gives "cd". Start then
            // becomes 18 and the loop stops.
            const std::size_t end = std::min(runs.find(" | ", start), runs.size());
            reference.text += runs.substr(start + 4, end - start - 4); // after "ltr:" or "rtl:"
            start = end + 3;
        }
        std::string name;
        std::size_t count = 0;
        expected >> name >> count;
        // An EXPECT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_EQ(name, reference.name) << "the reference is out of step with the table";
        reference.glyphs.resize(count);
        for (auto& glyph : reference.glyphs)
            expected >> glyph[0] >> glyph[1] >> glyph[2] >> glyph[3];
        references.push_back(reference);
    }
    return references;
}

TEST(ShapingTest, GlyphsAndPositionsMatchHarfBuzzAt32Pixels)
{
    const std::vector<Reference> references = readReferences();
    ASSERT_FALSE(references.empty());
    for (const Reference& reference : references)
    {
        SCOPED_TRACE(reference.name);
        const std::shared_ptr<priv::FontFace> face = test::loadTestFace(reference.font);
        ASSERT_TRUE(face);
        priv::TextLayout layout;
        // The size must be the 32 pixels the reference was made at, and a wrap of 0 keeps the
        // glyphs on one line, so that pen positions can be compared.
        layout.build(priv::decodeUtf8(reference.text), face, priv::TextLayout::Settings{32, 1.f, 0.f});
        const auto& glyphs = layout.getGlyphs();
        // Must stop here on a mismatch, because the loop indexes both lists with the same i.
        ASSERT_EQ(glyphs.size(), reference.glyphs.size());
        // The largest distance on either axis, in 1/64 pixel: an x of 1000 against 1030 counts as
        // 30. Glyph ids and clusters must match exactly, while positions may be off by up to 64,
        // one pixel.
        long worst = 0;
        for (std::size_t i = 0; i < glyphs.size(); ++i)
        {
            const auto& wanted = reference.glyphs[i];
            EXPECT_EQ(glyphs[i].index, static_cast<std::uint32_t>(wanted[0])) << "glyph " << i;
            EXPECT_EQ(glyphs[i].cluster, static_cast<std::uint32_t>(wanted[1])) << "glyph " << i;
            worst = std::max({worst, std::labs(glyphs[i].x64 - wanted[2]), std::labs(glyphs[i].y64 - wanted[3])});
        }
        EXPECT_LE(worst, 64) << "positions differ by more than a pixel";
        std::cout << reference.name << ": " << glyphs.size() << " glyphs, positions within " << worst
                  << "/64 px of hb-shape\n";
    }
}
} // namespace
