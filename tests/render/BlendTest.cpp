// Blend modes on the real driver: the pictures they make and the calls and
// lines that their conversion to OpenGL gives.
#include "RenderTestSupport.hpp"
#include "support/CaseName.hpp"
#include "support/ErrCapture.hpp"

#include "graphics/GlExtensionLoader.hpp"
#include "graphics/GlHeaders.hpp"

namespace
{
using namespace qv;
using namespace qv::test;

// The expected colour leaves out alpha, so a row states what the colour channels become over an
// opaque destination.
struct BlendCase
{
    const char* name;
    BlendMode mode;
    Color expected; // of the source (100, 100, 100, 128) over (200, 100, 50)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BlendCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const BlendCase& c, std::ostream* os)
{
    *os << c.name;
}

// RenderWindowTest already brings the GoogleTest fixture base. WithParamInterface adds GetParam()
// alone, where TestWithParam would bring in that base a second time.
class BlendPictureTest : public RenderWindowTest, public ::testing::WithParamInterface<BlendCase>
{
};

TEST_P(BlendPictureTest, MixesSourceAndDestination)
{
    const BlendCase& c = GetParam();
    m_window->clear(Color(200, 100, 50, 255));
    RenderStates states;
    states.blendMode = c.mode;
    // The quad spans the whole window, so one colour is expected at every position and the lambda
    // below can ignore its coordinates.
    const auto source = quad(FloatRect(0.f, 0.f, Width, Height), Color(100, 100, 100, 128));
    m_window->draw(source.data(), 4, TriangleStrip, states);

    EXPECT_TRUE(pictureMatches(
        m_window->capture(), [&](unsigned int, unsigned int) { return c.expected; }, 1));
}

using B = BlendMode;
// The equations work per channel and clamp to 0..255. Add gives 100 + 200 = 300, stored as 255.
// Multiply gives 100 * 200 / 255 = 78.4, 39.2 and 19.6. Subtract is source minus destination: 100
// - 200 clamps to 0, 100 - 50 leaves 50. ReverseSubtract swaps the operands, so 200 - 100 = 100
// and 50 - 100 clamps to 0. Min and Max compare the unweighted colours, as OpenGL ignores the
// factors for them.
INSTANTIATE_TEST_SUITE_P(
    Modes, BlendPictureTest,
    ::testing::Values(
        // 100 * 128/255 + 200 * 127/255 = 149.8 and so on.
        BlendCase{"Alpha", BlendAlpha, Color(150, 100, 75)},
        BlendCase{"Add", B(B::One, B::One, B::Add, B::One, B::One, B::Add), Color(255, 200, 150)},
        BlendCase{"Multiply", B(B::DstColor, B::Zero, B::Add, B::DstColor, B::Zero, B::Add), Color(78, 39, 20)},
        BlendCase{"Subtract", B(B::One, B::One, B::Subtract, B::One, B::One, B::Subtract), Color(0, 0, 50)},
        BlendCase{"ReverseSubtract", B(B::One, B::One, B::ReverseSubtract, B::One, B::One, B::ReverseSubtract),
                  Color(100, 0, 0)},
        // The predefined modes: 100 * 128/255 = 50.2 added; 100/255 of the
        // destination; the source alone.
        BlendCase{"BlendAdd", BlendAdd, Color(250, 150, 100)},
        BlendCase{"BlendMultiply", BlendMultiply, Color(78, 39, 20)},
        BlendCase{"BlendNone", BlendNone, Color(100, 100, 100)},
        BlendCase{"Min", B(B::One, B::One, B::Min, B::One, B::One, B::Min), Color(100, 100, 50)},
        BlendCase{"Max", B(B::One, B::One, B::Max, B::One, B::One, B::Max), Color(200, 100, 100)}),
    qv::test::CaseName());

class BlendCallTest : public RenderWindowTest
{
protected:
    // The blend mode is the one state that differs between two calls, so blending calls recorded
    // after a first draw come from the change of mode.
    void drawWith(const BlendMode& mode)
    {
        RenderStates states;
        states.blendMode = mode;
        m_window->draw(m_quad.data(), 4, TriangleStrip, states);
    }

    const std::array<Vertex, 4> m_quad = quad(FloatRect(0.f, 0.f, 4.f, 4.f), Color(255, 255, 255, 255));
};

TEST_F(BlendCallTest, EquationsAreSentSeparatelyWithoutWarning)
{
    // The first draw also resets the OpenGL states. Making it before the spy is cleared keeps that
    // out of the record.
    drawWith(BlendAlpha);
    glSpy().reset();
    ErrCapture capture;

    // The colour and alpha halves differ in both factors and in the equation, so swapped halves or
    // arguments would show in the calls below.
    drawWith(B(B::One, B::OneMinusSrcColor, B::Subtract, B::DstAlpha, B::OneMinusDstAlpha, B::ReverseSubtract));
    EXPECT_TRUE(callsInOrder(glSpy().calls(),
                             {{"glBlendFuncSeparateEXT",
                               {GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA}},
                              {"glBlendEquationSeparateEXT", {GL_FUNC_SUBTRACT_EXT, GL_FUNC_REVERSE_SUBTRACT_EXT}},
                              {"glDrawArrays", {}}}));
    // The ordered list above does not rule out further calls, so the combined variants are counted
    // separately.
    EXPECT_EQ(glSpy().count("glBlendFunc"), 0);
    EXPECT_EQ(glSpy().count("glBlendEquationEXT"), 0);
    EXPECT_EQ(capture.text(), "");
}

// Out-of-range values fall back at every conversion, each with its line.
TEST_F(BlendCallTest, InvalidFactorsAndEquationsFallBackEachTime)
{
    const B invalidFactor(static_cast<B::Factor>(10), B::One, B::Add, B::One, B::One, B::Add);
    // Value 3 comes right after Add, Subtract and ReverseSubtract and must stay invalid; Min and
    // Max lie above it.
    const B invalidEquation(B::One, B::One, static_cast<B::Equation>(3), B::One, B::One, B::Add);
    const std::string factorLine = "Invalid value for qv::BlendMode::Factor! Fallback to qv::BlendMode::Zero.";
    const std::string equationLine = "Invalid value for qv::BlendMode::Equation! Fallback to qv::BlendMode::Add.";
    drawWith(BlendAlpha);
    glSpy().reset();
    ErrCapture capture;

    // Alternating the two modes makes each draw differ from the mode last sent. The same mode
    // twice in a row would be skipped as unchanged and give no second line.
    drawWith(invalidFactor);
    drawWith(invalidEquation);
    drawWith(invalidFactor);
    drawWith(invalidEquation);

    EXPECT_EQ(capture.lines(), (std::vector<std::string>{factorLine, equationLine, factorLine, equationLine}));
    // The bad factor becomes GL_ZERO in its own slot and the other three are kept. The equation
    // pair is Add, Add for both modes and is still sent again: a changed mode resends factors and
    // equations together.
    EXPECT_TRUE(callsInOrder(glSpy().calls(), {{"glBlendFuncSeparateEXT", {GL_ZERO, GL_ONE, GL_ONE, GL_ONE}},
                                               {"glBlendEquationSeparateEXT", {GL_FUNC_ADD_EXT, GL_FUNC_ADD_EXT}},
                                               {"glBlendFuncSeparateEXT", {GL_ONE, GL_ONE, GL_ONE, GL_ONE}},
                                               {"glBlendEquationSeparateEXT", {GL_FUNC_ADD_EXT, GL_FUNC_ADD_EXT}},
                                               {"glBlendFuncSeparateEXT", {GL_ZERO, GL_ONE, GL_ONE, GL_ONE}}}));
    EXPECT_EQ(glSpy().count("glBlendFuncSeparateEXT"), 4);
}
// An extension whose entry point did not resolve is treated as missing:
// nothing is called through a null pointer.
TEST_F(BlendCallTest, NullEntryPointsTakeTheMissingExtensionPath)
{
    namespace Ext = priv::GlExtensions;
    // The pointers are cleared before the first draw, so the state reset of that draw has to take
    // the fallback path too.
    Ext::glBlendFuncSeparateEXT = nullptr;
    Ext::glBlendEquationSeparateEXT = nullptr;
    Ext::glActiveTextureARB = nullptr;
    ErrCapture capture;

    drawWith(B(B::One, B::One, B::Subtract, B::One, B::One, B::Add));
    // The first pair is the default alpha mode sent by the state reset, the second the mode asked
    // for. The combined calls take one set of values, and the colour half is the one sent:
    // GL_FUNC_SUBTRACT_EXT goes out and the Add of the alpha half is dropped.
    EXPECT_TRUE(callsInOrder(glSpy().calls(), {{"glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
                                               {"glBlendEquationEXT", {GL_FUNC_ADD_EXT}},
                                               {"glBlendFunc", {GL_ONE, GL_ONE}},
                                               {"glBlendEquationEXT", {GL_FUNC_SUBTRACT_EXT}},
                                               {"glDrawArrays", {}}}));
    // Clearing glActiveTextureARB alone must silence both calls; the client-side pointer was not
    // touched.
    EXPECT_EQ(glSpy().count("glActiveTextureARB") + glSpy().count("glClientActiveTextureARB"), 0);
    EXPECT_EQ(capture.text(), "");

    Ext::glBlendEquationEXT = nullptr;
    // ReverseSubtract differs from the mode drawn last, which forces a new conversion. With
    // neither equation entry point left, that conversion reports its three lines; the capture was
    // empty until here.
    drawWith(B(B::One, B::One, B::ReverseSubtract, B::One, B::One, B::Add));
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"OpenGL extension EXT_blend_minmax and/or EXT_blend_subtract unavailable",
                                        "Selecting a blend equation not possible",
                                        "Ensure that hardware acceleration is enabled if available"}));
}
} // namespace
