// The predefined blend modes and the Min and Max equations on the real
// driver: the pictures they make and the equations they send.
#include "RenderTestSupport.hpp"
#include "support/ErrCapture.hpp"

#include "graphics/GlHeaders.hpp"

namespace
{
using namespace qv;
using namespace qv::test;
using B = BlendMode;

struct ModeCase
{
    const char* name;
    BlendMode mode;
    Color expected; // of the source (100, 100, 100, 128) over (200, 100, 50)
};

class BlendModesTest : public RenderWindowTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(BlendModesTest, MixesSourceAndDestination)
{
    const ModeCase& c = GetParam();
    m_window->clear(Color(200, 100, 50, 255));
    RenderStates states;
    states.blendMode = c.mode;
    const auto source = quad(FloatRect(0.f, 0.f, Width, Height), Color(100, 100, 100, 128));
    m_window->draw(source.data(), 4, TriangleStrip, states);

    EXPECT_TRUE(pictureMatches(m_window->capture(), [&](unsigned int, unsigned int) { return c.expected; }, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BlendModesTest,
    ::testing::Values(
        // 100 * 128/255 = 50.2 added to the destination.
        ModeCase{"BlendAdd", BlendAdd, Color(250, 150, 100)},
        // 100/255 of the destination.
        ModeCase{"BlendMultiply", BlendMultiply, Color(78, 39, 20)},
        ModeCase{"BlendNone", BlendNone, Color(100, 100, 100)},
        ModeCase{"Min", B(B::One, B::One, B::Min, B::One, B::One, B::Min), Color(100, 100, 50)},
        ModeCase{"Max", B(B::One, B::One, B::Max, B::One, B::One, B::Max), Color(200, 100, 100)}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(RenderWindowTest, MinAndMaxAreSentAsTheirEquationsWithoutAWarning)
{
    const auto vertices = quad(FloatRect(0.f, 0.f, 4.f, 4.f), Color(255, 255, 255, 255));
    m_window->draw(vertices.data(), 4, TriangleStrip);
    glSpy().reset();
    ErrCapture capture;

    RenderStates states;
    states.blendMode = B(B::One, B::One, B::Min, B::One, B::One, B::Max);
    m_window->draw(vertices.data(), 4, TriangleStrip, states);
    EXPECT_TRUE(callsInOrder(glSpy().calls(), {{"glBlendEquationSeparateEXT", {GL_MIN_EXT, GL_MAX_EXT}}}));
    EXPECT_EQ(capture.text(), "");
}

// The value right after the three equations of OpenGL 1.x stays invalid.
TEST(BlendModeValuesTest, MinAndMaxLeaveTheOldValuesInvalid)
{
    EXPECT_GT(static_cast<int>(B::Min), 3);
    EXPECT_NE(B::Min, B::Max);
    EXPECT_TRUE(BlendAdd != BlendAlpha && BlendMultiply != BlendAlpha && BlendNone != BlendAlpha);
}
} // namespace
