// A render texture draws in the window's context: what one target leaves in
// that context (its framebuffer, its scissor test) never reaches the other's
// clears and draws.
#include "RenderTestSupport.hpp"

#include "support/CaseName.hpp"
#include "support/ErrCapture.hpp"

#include <qova/graphics/RenderTexture.hpp>

#include <functional>

namespace
{
using namespace qv;
using namespace qv::test;

const Color black(0, 0, 0, 255);
const Color red(255, 0, 0, 255);
const Color green(0, 255, 0, 255);
const Color blue(0, 0, 255, 255);

Color everywhere(const Color& color, unsigned int, unsigned int)
{
    return color;
}

using SharedContextState = RenderWindowTest;

// Made while the window's context is current, its framebuffer is bound there
// for the creation: the window's next clear and draw still go to the window.
TEST_F(SharedContextState, RenderTextureCreationLeavesTheWindowItsOwnSurface)
{
    m_window->clear(black);
    RenderTexture target;
    ASSERT_TRUE(target.create(20, 10));
    m_window->clear(blue);
    const std::array<Vertex, 4> strip = quad(FloatRect(0.f, 0.f, 8.f, 8.f), green);
    m_window->draw(strip.data(), strip.size(), TriangleStrip);
    EXPECT_TRUE(pictureMatches(m_window->capture(),
                               [](unsigned int x, unsigned int y) { return x < 8 && y < 8 ? green : blue; }));
}

// One target clips, the other, drawing next in the same context, does not:
// each clear and draw of the second covers its whole surface.
struct LeakCase
{
    const char* name;
    bool windowClipsFirst; // otherwise the render texture clips first
    bool popBeforeSwitch;  // the clip is popped (but was sent) before the other target draws
};

void PrintTo(const LeakCase& row, std::ostream* os)
{
    *os << row.name;
}

const LeakCase leakCases[] = {
    {"WindowClipPoppedThenRenderTexture", true, true},
    {"WindowClipInForceThenRenderTexture", true, false},
    {"RenderTextureClipPoppedThenWindow", false, true},
    {"RenderTextureClipInForceThenWindow", false, false},
};

class ScissorBetweenTargets : public RenderWindowTest, public ::testing::WithParamInterface<LeakCase>
{
protected:
    void SetUp() override { RenderWindowTest::SetUp(); }

    void clipAndDraw(RenderTarget& target)
    {
        target.pushClip(IntRect(1, 1, 2, 2));
        const std::array<Vertex, 4> strip = quad(FloatRect(0.f, 0.f, 4.f, 4.f), red);
        target.draw(strip.data(), strip.size(), TriangleStrip);
        if (GetParam().popBeforeSwitch)
            target.popClip();
    }

    // A clear, then a draw over the left half, each over the whole target.
    template <typename Capture>
    void checkUnclipped(RenderTarget& target, Capture capture)
    {
        const Vector2u size = target.getSize();
        target.clear(blue);
        EXPECT_TRUE(pictureMatches(capture(), [](unsigned int x, unsigned int y) { return everywhere(blue, x, y); }))
            << "the clear";
        const float half = static_cast<float>(size.x / 2);
        const std::array<Vertex, 4> strip = quad(FloatRect(0.f, 0.f, half, static_cast<float>(size.y)), green);
        target.draw(strip.data(), strip.size(), TriangleStrip);
        EXPECT_TRUE(pictureMatches(capture(), [&](unsigned int x, unsigned int) {
            return x < size.x / 2 ? green : blue;
        })) << "the draw";
    }
};

TEST_P(ScissorBetweenTargets, SecondTargetIsNotClipped)
{
    RenderTexture texture;
    ASSERT_TRUE(texture.create(30, 20));
    texture.clear(black);
    m_window->clear(black);

    const auto windowPicture = [&] { return m_window->capture(); };
    const auto texturePicture = [&] {
        texture.display();
        return texture.getTexture().copyToImage();
    };
    if (GetParam().windowClipsFirst)
    {
        clipAndDraw(*m_window);
        checkUnclipped(texture, texturePicture);
    }
    else
    {
        clipAndDraw(texture);
        checkUnclipped(*m_window, windowPicture);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ScissorBetweenTargets, ::testing::ValuesIn(leakCases), CaseName());

// A clip still pushed as a frame is presented is a mistake that would clip
// every later frame: one line, once per window.
TEST_F(SharedContextState, ClipStillPushedAtDisplayIsReportedOncePerWindow)
{
    ErrCapture errors;
    m_window->display();
    m_window->pushClip(IntRect(0, 0, 10, 10));
    m_window->pushClip(IntRect(2, 2, 4, 4));
    m_window->display();
    m_window->popClip();
    m_window->display();
    m_window->popClip();
    m_window->display();

    RenderWindow other(m_host.addPane(80, 0, 20, 20));
    other.pushClip(IntRect(0, 0, 5, 5));
    other.display();
    other.display();
    other.popClip();
    EXPECT_EQ(errors.lines(),
              (std::vector<std::string>{"RenderWindow: 2 clip rectangles were still pushed at display()",
                                        "RenderWindow: 1 clip rectangles were still pushed at display()"}));
}
} // namespace
