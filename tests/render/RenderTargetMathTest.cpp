// Decisions of the render target that need no OpenGL: blend modes, viewport
// arithmetic, pixel mapping and the early returns of draw.
#include "support/CaseName.hpp"
#include "support/ErrCapture.hpp"

#include <qova/graphics/BlendMode.hpp>
#include <qova/graphics/RenderStates.hpp>
#include <qova/graphics/RenderTarget.hpp>

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>

namespace
{
using namespace qv;

// A target of a fixed size whose context never activates, so nothing reaches OpenGL.
class FixedTarget : public RenderTarget
{
public:
    // initialize() runs in the body because by then m_size is set and virtual calls reach this
    // class's getSize(); the default view takes its centre and size from it.
    explicit FixedTarget(Vector2u size) : m_size(size) { initialize(); }

    Vector2u getSize() const override { return m_size; }

    // Counts attempts to activate, though none succeeds, so a test can tell whether a call
    // returned before it needed the context.
    int activations = 0;

protected:
    bool activate(bool) override
    {
        ++activations;
        return false;
    }

private:
    Vector2u m_size;
};

TEST(BlendModeTest, DefaultIsAlphaBlending)
{
    // The arguments go source factor, destination factor, equation, first for colour and then for
    // alpha. Only the source factors differ between the two halves.
    const BlendMode expected(BlendMode::SrcAlpha, BlendMode::OneMinusSrcAlpha, BlendMode::Add, BlendMode::One,
                             BlendMode::OneMinusSrcAlpha, BlendMode::Add);
    EXPECT_TRUE(BlendMode() == expected);
    EXPECT_TRUE(BlendAlpha == expected);
    EXPECT_TRUE(RenderStates::Default.blendMode == BlendAlpha);
    EXPECT_TRUE(RenderStates::Default.transform == Transform::Identity);
    EXPECT_EQ(RenderStates::Default.texture, nullptr);
    EXPECT_EQ(RenderStates::Default.shader, nullptr);
}

TEST(BlendModeTest, DiffersWhenAnyOfTheSixFieldsDiffers)
{
    // Each pass starts again from BlendAlpha and changes one field to a value it does not already
    // hold. That is why case 3 uses Zero: the alpha source factor is One by default, and setting
    // One would leave the modes equal.
    for (int field = 0; field < 6; ++field)
    {
        BlendMode mode = BlendAlpha;
        switch (field)
        {
            case 0: mode.colorSrcFactor = BlendMode::One; break;
            case 1: mode.colorDstFactor = BlendMode::One; break;
            case 2: mode.colorEquation = BlendMode::Subtract; break;
            case 3: mode.alphaSrcFactor = BlendMode::Zero; break;
            case 4: mode.alphaDstFactor = BlendMode::One; break;
            case 5: mode.alphaEquation = BlendMode::ReverseSubtract; break;
        }
        EXPECT_TRUE(mode != BlendAlpha) << "field " << field;
    }
    EXPECT_FALSE(BlendMode() != BlendAlpha);
}

// One row of the viewport table: viewport holds fractions of targetSize, expected holds whole
// pixels.
struct ViewportCase
{
    const char* name;
    Vector2u targetSize;
    FloatRect viewport;
    IntRect expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of its raw bytes.
void PrintTo(const ViewportCase& c, std::ostream* os)
{
    *os << c.name;
}

class ViewportTest : public ::testing::TestWithParam<ViewportCase>
{
};

TEST_P(ViewportTest, RoundsTheFractionsToPixels)
{
    const ViewportCase& c = GetParam();
    FixedTarget target(c.targetSize);
    View view = target.getDefaultView();
    // The default view serves only as a carrier here: the expected pixels follow from the viewport
    // fractions and the target's size.
    view.setViewport(c.viewport);
    EXPECT_EQ(target.getViewport(view), c.expected);
}

// In the odd-size case 301 * 0.25 = 75.25 gives 75, while 301 * 0.5 = 150.5 gives 151. In the huge
// cases 100 * 3e7 = 3e9 lies above INT32_MAX, about 2.147e9, so a plain conversion to int would be
// undefined.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewportTest,
    ::testing::Values(ViewportCase{"Whole", {300, 400}, {0.f, 0.f, 1.f, 1.f}, {0, 0, 300, 400}},
                      ViewportCase{"TopLeftQuarter", {300, 400}, {0.f, 0.f, 0.5f, 0.5f}, {0, 0, 150, 200}},
                      ViewportCase{"OddSizeRoundsHalfUp", {301, 301}, {0.25f, 0.25f, 0.5f, 0.5f}, {75, 75, 151, 151}},
                      ViewportCase{"RightHalf", {64, 48}, {0.5f, 0.f, 0.5f, 1.f}, {32, 0, 32, 48}},
                      ViewportCase{"EmptyTarget", {0, 0}, {0.f, 0.f, 1.f, 1.f}, {0, 0, 0, 0}},
                      // Beyond the 32-bit range the pixels saturate; NaN gives 0.
                      ViewportCase{"HugeFractionsSaturate",
                                   {100, 100},
                                   {3e7f, 1e30f, 3e7f, 1e30f},
                                   {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}},
                      ViewportCase{"HugeNegativeFractionsSaturate",
                                   {100, 100},
                                   {-3e7f, -1e30f, 1.f, 1.f},
                                   {INT32_MIN, INT32_MIN, 100, 100}},
                      ViewportCase{"NotANumberGivesZero", {100, 100}, {NAN, 0.f, NAN, 1.f}, {0, 0, 0, 100}}),
    qv::test::CaseName());

TEST(RenderTargetViewTest, InitializeShowsTheWholeTarget)
{
    FixedTarget target({300, 400});
    // Both views are checked because initialize() has to set the current one as well as the
    // default one, with no call to setView().
    for (const View* view : {&target.getView(), &target.getDefaultView()})
    {
        EXPECT_EQ(view->getCenter(), Vector2f(150.f, 200.f));
        EXPECT_EQ(view->getSize(), Vector2f(300.f, 400.f));
        EXPECT_EQ(view->getViewport(), FloatRect(0.f, 0.f, 1.f, 1.f));
    }
}

// A 100 x 100 target. The rotated view shows (0, 0, 100, 100) turned by 90
// degrees: the pixel (px, py) shows the world point (100 - py, px).
TEST(RenderTargetMappingTest, PixelsAndCoordsMapBothWays)
{
    FixedTarget target({100, 100});
    View rotated(FloatRect(0.f, 0.f, 100.f, 100.f));
    rotated.setRotation(90.f);
    View rightHalf(FloatRect(0.f, 0.f, 100.f, 100.f));
    // The 100 world units are squeezed into pixel columns 50 to 99, two units to a pixel: column
    // 75 shows x = (75 - 50) * 2 = 50. The height is not squeezed, so row 40 stays y = 40.
    rightHalf.setViewport(FloatRect(0.5f, 0.f, 0.5f, 1.f));

    const struct
    {
        const char* name;
        const View* view;
        Vector2i pixel;
        Vector2f coords;
    } cases[] = {
        {"default origin", &target.getView(), {0, 0}, {0.f, 0.f}},
        {"default centre", &target.getView(), {50, 50}, {50.f, 50.f}},
        {"default corner", &target.getView(), {100, 100}, {100.f, 100.f}},
        {"default inner", &target.getView(), {13, 77}, {13.f, 77.f}},
        {"rotated", &rotated, {10, 0}, {100.f, 10.f}},
        {"rotated inner", &rotated, {30, 20}, {80.f, 30.f}},
        {"viewport left edge", &rightHalf, {50, 0}, {0.f, 0.f}},
        {"viewport inner", &rightHalf, {75, 40}, {50.f, 40.f}},
    };
    for (const auto& c : cases)
    {
        // Coordinates get a small tolerance because they come out of float matrix arithmetic. The
        // way back must hit the pixel exactly, so an error just below a whole number must not drop
        // it to the pixel before.
        const Vector2f coords = target.mapPixelToCoords(c.pixel, *c.view);
        EXPECT_NEAR(coords.x, c.coords.x, 1e-3f) << c.name;
        EXPECT_NEAR(coords.y, c.coords.y, 1e-3f) << c.name;
        EXPECT_EQ(target.mapCoordsToPixel(c.coords, *c.view), c.pixel) << c.name;
    }

    // Without a view argument, the current one.
    target.setView(rotated);
    // By the formula above, pixel (30, 20) shows world (100 - 20, 30) = (80, 30). The default view
    // would give (30, 20) instead, so these checks fail if setView() has no effect on the short
    // overloads.
    EXPECT_EQ(target.mapCoordsToPixel(Vector2f(80.f, 30.f)), Vector2i(30, 20));
    EXPECT_NEAR(target.mapPixelToCoords(Vector2i(30, 20)).x, 80.f, 1e-3f);
}

// A target or view of size 0 maps pixels and coordinates without dividing
// by zero: no floating-point exception is raised and the answers are numbers.
TEST(RenderTargetMappingTest, ZeroSizesRaiseNoFloatingPointException)
{
    FixedTarget empty({0, 0});
    FixedTarget target({100, 100});
    View flat(FloatRect(0.f, 0.f, 0.f, 50.f));
    const struct
    {
        const char* name;
        const FixedTarget* target;
        const View* view;
    } cases[] = {
        {"empty target", &empty, &empty.getView()},
        {"view of width 0", &target, &flat},
    };
    for (const auto& c : cases)
    {
        // Floating-point flags stay set until cleared, so without this line one raised during
        // construction or by the previous case would be blamed on this one.
        std::feclearexcept(FE_ALL_EXCEPT);
        const Vector2f coords = c.target->mapPixelToCoords(Vector2i(3, 4), *c.view);
        // The returned pixel is dropped on purpose: for this direction only the flags tested below
        // matter.
        c.target->mapCoordsToPixel(Vector2f(3.f, 4.f), *c.view);
        EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0) << c.name;
        EXPECT_TRUE(std::isfinite(coords.x) && std::isfinite(coords.y)) << c.name;
    }
}

// Nothing to draw: not even the context is activated.
TEST(RenderTargetDrawTest, EmptyDrawsReturnBeforeActivating)
{
    FixedTarget target({10, 10});
    const Vertex vertices[4];
    target.draw(nullptr, 4, TriangleStrip);
    target.draw(vertices, 0, TriangleStrip);
    EXPECT_EQ(target.activations, 0);

    // A non-null pointer and a count above zero get as far as activate(), and so does clear().
    // Both attempts are refused, which makes two activations and still no drawing.
    target.draw(vertices, 4, TriangleStrip);
    target.clear();
    EXPECT_EQ(target.activations, 2);
}

TEST(RenderTargetDrawTest, UnknownPrimitiveTypeIsReportedAndNotDrawn)
{
    FixedTarget target({10, 10});
    const Vertex vertices[4];
    test::ErrCapture capture;
    // The type is checked before the context is activated, so a bad value costs one line of output
    // and leaves the counter at 0.
    target.draw(vertices, 4, static_cast<PrimitiveType>(7));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"Invalid value for qv::PrimitiveType! Nothing is drawn."});
    EXPECT_EQ(target.activations, 0);
}
} // namespace
