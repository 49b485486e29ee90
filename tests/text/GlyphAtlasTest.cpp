// The glyph atlas on the real driver: pictures packed without overlap, a new
// page when one is full, and earlier pictures left as they were.
#include "RenderTestSupport.hpp"

#include "graphics/text/GlyphAtlas.hpp"

namespace
{
using namespace qv;
using namespace qv::test;
using priv::GlyphAtlas;

// A coverage picture whose every texel tells which picture and texel it is.
std::uint8_t coverage(std::size_t picture, int x, int y)
{
    // The remainder lies in 0 to 253, so values run from 1 to 254 and never equal clear (0) or
    // full (255). Picture 2 at x 3, y 4 gives 14 + 9 + 20 = 43, hence 44.
    return static_cast<std::uint8_t>(1 + (picture * 7 + std::size_t(x) * 3 + std::size_t(y) * 5) % 254);
}

// With a at left 1 and 10 wide, a neighbour at left 11 counts as overlapping (10 < 11), while one
// at left 12 leaves the border column free (11 < 11 fails).
bool overlap(const IntRect& a, const IntRect& b)
{
    // One texel of clear border around each picture.
    return a.left - 1 < b.left + b.width && b.left - 1 < a.left + a.width && a.top - 1 < b.top + b.height &&
           b.top - 1 < a.top + a.height;
}

TEST(GlyphAtlasTest, PacksPicturesApartOpensPagesWhenFullAndKeepsWhatItHolds)
{
    HostWindow host;
    RenderWindow window(host.addPane(0, 0, 32, 32));
    GlyphAtlas atlas;
    std::vector<GlyphAtlas::Place> places;
    std::vector<std::uint8_t> picture;
    // Stops as soon as a second page exists, so the last place is the only one that can lie on it.
    for (std::size_t i = 0; atlas.getPageCount() < 2; ++i)
    {
        // Widths run from 30 to 58 and heights from 40 to 50; the pairs repeat after 15 pictures.
        const int width = 30 + int(i % 5) * 7, height = 40 + int(i % 3) * 5; // rows of fitting heights
        picture.resize(std::size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture[std::size_t(y) * width + x] = coverage(i, x, y);
        places.push_back(atlas.add(picture.data(), width, height, width));
        ASSERT_EQ(places.back().rect.width, width) << "picture " << i;
        // Ends the test should a second page never open; the loop would otherwise not stop.
        ASSERT_LT(i, 2000u) << "no second page";
    }
    EXPECT_GT(places.size(), 300u) << "the first page is well filled before the second opens";
    EXPECT_EQ(places.back().page, 1u);

    for (std::size_t i = 0; i < places.size(); ++i)
    {
        const IntRect& a = places[i].rect;
        // The strict comparisons keep a clear texel at the right and bottom edges of the page too.
        EXPECT_TRUE(a.left >= 1 && a.top >= 1 && a.left + a.width < int(GlyphAtlas::PageSize) &&
                    a.top + a.height < int(GlyphAtlas::PageSize))
            << "picture " << i;
        for (std::size_t j = 0; j < i; ++j)
        {
            const bool samePage = places[j].page == places[i].page;
            EXPECT_FALSE(samePage && overlap(a, places[j].rect)) << "pictures " << j << " and " << i;
        }
    }

    const Image page = atlas.getPage(0).copyToImage();
    int wrong = 0;
    // Leaves out the last picture, which opened the second page. The check comes after all the
    // adding, so damage done by a later picture shows.
    for (std::size_t i = 0; i + 1 < places.size(); ++i)
    {
        const IntRect& r = places[i].rect;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
            {
                const Color texel = pixelAt(page, unsigned(r.left + x), unsigned(r.top + y));
                wrong += texel != Color(255, 255, 255, coverage(i, x, y));
            }
    }
    EXPECT_EQ(wrong, 0) << "texels of the first page differ from what was added";
    EXPECT_EQ(pixelAt(page, 0, 0), Color(255, 255, 255, 0)) << "borders are clear white";

    const std::uint8_t one = 255;
    // The pointer is valid; the zero width alone makes the result empty.
    EXPECT_EQ(atlas.add(&one, 0, 1, 1).rect, IntRect()) << "nothing to place";
    // Only 4 rows are asked for, so it is the width that cannot fit.
    picture.assign(std::size_t(GlyphAtlas::PageSize) * GlyphAtlas::PageSize, 1);
    EXPECT_EQ(atlas.add(picture.data(), GlyphAtlas::PageSize, 4, int(GlyphAtlas::PageSize)).rect, IntRect())
        << "wider than a page with its border";
}
} // namespace
