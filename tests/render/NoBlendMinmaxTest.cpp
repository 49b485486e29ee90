// Run with GL_EXT_blend_minmax hidden: no equation can be selected, which is
// reported once, on the first mode that asks for one.
#include "RenderTestSupport.hpp"
#include "support/ErrCapture.hpp"

#include "graphics/GlExtensionLoader.hpp"

namespace
{
using namespace qv;
using namespace qv::test;
using B = BlendMode;

// The tests compare this list whole with the captured lines, so a second copy of the warning or a
// changed order fails them.
const std::vector<std::string> warning = {"OpenGL extension EXT_blend_minmax and/or EXT_blend_subtract unavailable",
                                          "Selecting a blend equation not possible",
                                          "Ensure that hardware acceleration is enabled if available"};

class NoBlendMinmaxTest : public RenderWindowTest
{
protected:
    void SetUp() override
    {
        // The base set-up makes the context active and loads the extensions, so the flag below has
        // its final value only after it.
        RenderWindowTest::SetUp();
        ASSERT_EQ(priv::GlExtensions::EXT_blend_minmax, 0) << "the driver override did not apply";
    }

    void drawWith(const BlendMode& mode)
    {
        RenderStates states;
        states.blendMode = mode;
        const auto vertices = quad(FloatRect(0.f, 0.f, 4.f, 4.f), Color(255, 255, 255, 255));
        m_window->draw(vertices.data(), 4, TriangleStrip, states);
    }

    // Adds up both entry points, so that an equation sent through either one is noticed.
    int equationCalls() const
    {
        return glSpy().count("glBlendEquationEXT") + glSpy().count("glBlendEquationSeparateEXT");
    }
};

TEST_F(NoBlendMinmaxTest, FirstNonAddModeWarnsOnceAndSendsNoEquation)
{
    ErrCapture capture;
    drawWith(BlendAlpha);
    drawWith(B(B::One, B::One, B::Add, B::One, B::One, B::Add));
    EXPECT_EQ(capture.text(), "") << "modes that only add never warn";

    drawWith(B(B::One, B::One, B::Subtract, B::One, B::One, B::Add));
    EXPECT_EQ(capture.lines(), warning);

    drawWith(B(B::One, B::One, B::Add, B::One, B::One, B::ReverseSubtract));
    drawWith(B(B::One, B::One, B::ReverseSubtract, B::One, B::One, B::Subtract));
    EXPECT_EQ(capture.lines(), warning) << "written once per process";

    EXPECT_EQ(equationCalls(), 0);
    // Five draws, each with a mode unlike the one before, must give five factor calls in total,
    // whichever of the two functions carries them.
    EXPECT_EQ(glSpy().count("glBlendFuncSeparateEXT") + glSpy().count("glBlendFunc"), 5)
        << "the factors are still applied";
}

TEST_F(NoBlendMinmaxTest, AlphaEquationAloneAlsoWarns)
{
    // Since the warning is written once per process, this test needs a process in which no earlier
    // draw asked for an equation other than Add.
    ErrCapture capture;
    drawWith(B(B::One, B::One, B::Add, B::One, B::One, B::Subtract));
    EXPECT_EQ(capture.lines(), warning);
}
} // namespace
