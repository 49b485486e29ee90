// The glyph atlas on the real driver: pictures packed without overlap, a new
// page when none has room, earlier pictures left as they were, pages of one
// byte of coverage that grow from small, and dropped pages.
#include "RenderTestSupport.hpp"

#include "graphics/text/GlyphAtlas.hpp"
#include "graphics/text/Skyline.hpp"
#include "window/GlHeaders.hpp"

namespace
{
using namespace qv;
using namespace qv::test;
using priv::GlyphAtlas;

// A coverage picture whose every texel tells which picture and texel it is.
std::uint8_t coverage(std::size_t picture, int x, int y)
{
    // The values run from 1 to 254, so a picture's texel never looks like the clear border (0) or
    // full coverage (255). Picture 2 at x 3, y 4 gives 1 + (14 + 9 + 20) % 254 = 44. The unequal
    // factors make shifted or swapped rows and columns show.
    return static_cast<std::uint8_t>(1 + (picture * 7 + std::size_t(x) * 3 + std::size_t(y) * 5) % 254);
}

// Growing one side by a texel is enough, as pictures may share the border between them. With a at
// left 1 and width 30, b at 31 counts as overlapping (30 < 31) and b at 32 does not (31 < 31
// fails).
bool overlap(const IntRect& a, const IntRect& b)
{
    // One texel of clear border around each picture.
    return a.left - 1 < b.left + b.width && b.left - 1 < a.left + a.width && a.top - 1 < b.top + b.height &&
           b.top - 1 < a.top + a.height;
}

TEST(GlyphAtlasTest, PacksPicturesApartOpensPagesWhenFullAndKeepsWhatItHolds)
{
    HostWindow host;
    // Declared before the atlas, so that the window outlives the atlas and its textures.
    RenderWindow window(host.addPane(0, 0, 32, 32));
    GlyphAtlas atlas(GlyphAtlas::PageSize);
    std::vector<GlyphAtlas::Place> places;
    std::vector<std::uint8_t> picture;
    // Ends with the first picture that opens page 1. So the last place is on page 1 and the
    // earlier ones are on page 0, which the checks below rely on.
    for (std::size_t i = 0; atlas.getPageCount() < 2; ++i)
    {
        const int width = 30 + int(i % 5) * 7, height = 40 + int(i % 3) * 5; // rows of fitting heights
        picture.resize(std::size_t(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture[std::size_t(y) * width + x] = coverage(i, x, y);
        places.push_back(atlas.add(picture.data(), width, height, width));
        // A picture that cannot be placed comes back with an empty rectangle, which this width
        // check catches.
        ASSERT_EQ(places.back().rect.width, width) << "picture " << i;
        ASSERT_LT(i, 2000u) << "no second page";
    }
    EXPECT_GT(places.size(), 300u) << "the first page is well filled before the second opens";
    EXPECT_EQ(places.back().page, 1u);

    for (std::size_t i = 0; i < places.size(); ++i)
    {
        const IntRect& a = places[i].rect;
        EXPECT_TRUE(a.left >= 1 && a.top >= 1 && a.left + a.width < int(GlyphAtlas::PageSize) &&
                    a.top + a.height < int(GlyphAtlas::PageSize))
            << "picture " << i;
        for (std::size_t j = 0; j < i; ++j)
        {
            // Pictures on different pages may have the same coordinates.
            const bool samePage = places[j].page == places[i].page;
            EXPECT_FALSE(samePage && overlap(a, places[j].rect)) << "pictures " << j << " and " << i;
        }
    }

    // NOTE: OpenGL reads luminance back as red alone (green and blue 0).
    const Image page = atlas.getPage(0)->copyToImage();
    int wrong = 0;
    // Leaves out the last picture, which lies on the second page. Reading back after that page
    // opened also shows that later additions did not disturb earlier texels.
    for (std::size_t i = 0; i + 1 < places.size(); ++i)
    {
        const IntRect& r = places[i].rect;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
            {
                const Color texel = pixelAt(page, unsigned(r.left + x), unsigned(r.top + y));
                // Counted, so that a misplaced picture gives one failure and not thousands.
                wrong += texel != Color(255, 0, 0, coverage(i, x, y));
            }
    }
    EXPECT_EQ(wrong, 0) << "texels of the first page differ from what was added";
    EXPECT_EQ(pixelAt(page, 0, 0), Color(255, 0, 0, 0)) << "borders are clear white";

    const std::uint8_t one = 255;
    EXPECT_EQ(atlas.add(&one, 1, 1, 1).page, 0u) << "the first page is searched too";
    EXPECT_EQ(atlas.add(&one, 0, 1, 1).rect, IntRect()) << "nothing to place";
    // A full page of bytes, more than the four rows offered need, so it is the width alone that
    // gets the picture refused.
    picture.assign(std::size_t(GlyphAtlas::PageSize) * GlyphAtlas::PageSize, 1);
    EXPECT_EQ(atlas.add(picture.data(), GlyphAtlas::PageSize, 4, int(GlyphAtlas::PageSize)).rect, IntRect())
        << "wider than a page with its border";
}
// Rectangles of many heights fill most of the area, none overlapping.
TEST(SkylineTest, PacksRectanglesOfMixedHeightsTightly)
{
    priv::Skyline skyline(256, 256);
    std::vector<IntRect> placed;
    std::uint32_t area = 0;
    for (std::uint32_t i = 0;; ++i)
    {
        // Widths run from 5 to 27 and heights from 6 to 34. Each rectangle takes at least 30 of
        // the 65536 texels, so the loop must end as long as none overlap.
        const std::uint32_t width = 5 + (i * 7) % 23, height = 6 + (i * 11) % 29;
        std::uint32_t x = 0, y = 0;
        if (!skyline.place(width, height, x, y))
            break;
        const IntRect rect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height));
        ASSERT_TRUE(x + width <= 256 && y + height <= 256) << "rectangle " << i;
        // Rectangles may touch here: the packer itself owes no border.
        for (const IntRect& other : placed)
            ASSERT_FALSE(rect.left < other.left + other.width && other.left < rect.left + rect.width &&
                         rect.top < other.top + other.height && other.top < rect.top + rect.height)
                << "rectangle " << i;
        placed.push_back(rect);
        area += width * height;
    }
    // Three quarters is 49152 texels, reached before the first refusal, even if a smaller
    // rectangle would still have fitted.
    EXPECT_GT(area, 256u * 256u * 3 / 4) << placed.size() << " rectangles";
    std::uint32_t x = 0, y = 0;
    EXPECT_FALSE(skyline.place(257, 1, x, y));
    EXPECT_FALSE(skyline.place(0, 1, x, y));
}

TEST(GlyphAtlasTest, PagesHoldOneByteOfCoverageGrowFromSmallAndAreDroppedWhole)
{
    HostWindow host;
    RenderWindow window(host.addPane(0, 0, 32, 32));
    GlyphAtlas atlas(128);
    const std::vector<std::uint8_t> picture(100 * 100, 200);
    std::vector<unsigned> sizes;
    while (sizes.size() < 5)
    {
        const GlyphAtlas::Place place = atlas.add(picture.data(), 100, 100, 100);
        ASSERT_EQ(place.rect.width, 100);
        // Pages are numbered from 0, so a number equal to the count of sizes seen means a new
        // page. The side doubles from 128 and stays at 1024.
        if (place.page == sizes.size())
            sizes.push_back(atlas.getPage(place.page)->getSize().x);
    }
    EXPECT_EQ(sizes, (std::vector<unsigned>{128, 256, 512, 1024, 1024}));
    // Two bytes a texel: 2 x 2441216 = 4882432.
    EXPECT_EQ(atlas.getByteSize(), 2u * (128 * 128 + 256 * 256 + 512 * 512 + 2 * 1024 * 1024));

    // What the driver holds: luminance and alpha of a byte each, no colour.
    glBindTexture(GL_TEXTURE_2D, atlas.getPage(1)->getNativeHandle());
    // The starting values differ from the expected ones, so a query that writes nothing fails the
    // test.
    GLint luminance = 0, alpha = 0, red = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_LUMINANCE_SIZE, &luminance);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alpha);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_RED_SIZE, &red);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(luminance, 8);
    EXPECT_EQ(alpha, 8);
    EXPECT_EQ(red, 0);

    // A dropped page lives on for whoever holds it; its place takes the next page.
    const std::shared_ptr<Texture> held = atlas.getPage(1);
    // Dropping leaves a gap instead of renumbering, so places on the other pages stay valid. The
    // byte count falls by 2 x 65536 even while the texture is held here.
    atlas.dropPage(1);
    EXPECT_EQ(atlas.getPage(1), nullptr);
    EXPECT_EQ(atlas.getByteSize(), 2u * (128 * 128 + 512 * 512 + 2 * 1024 * 1024));
    EXPECT_EQ(pixelAt(held->copyToImage(), 2, 2), Color(255, 0, 0, 200)) << "white (read back as red) at 200";
    GlyphAtlas::Place place;
    // Room left on the other pages is used up first. The next page needed must then take number 1;
    // a number of 5 ends the loop and fails the check.
    do
        place = atlas.add(picture.data(), 100, 100, 100);
    while (place.page != 1 && place.page < 5);
    EXPECT_EQ(place.page, 1u);
}
} // namespace
