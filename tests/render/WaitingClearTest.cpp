// Clears of a render window whose context is not current: one that waits for
// the window's next activation leaves the picture an immediate clear would
// have left (clips included), and a clear made while the program's own
// context is current happens at once, leaving the program's context current.
#include "RenderTestSupport.hpp"

#include "graphics/GlHeaders.hpp"
#include "support/CaseName.hpp"

#include <functional>

namespace
{
using namespace qv;
using namespace qv::test;

constexpr int PaneWidth = 40;
constexpr int PaneHeight = 30;

const Color black(0, 0, 0, 255);
const Color red(255, 0, 0, 255);
const Color green(0, 255, 0, 255);
const Color blue(0, 0, 255, 255);

const IntRect clipA(4, 3, 12, 10);
const IntRect clipB(20, 12, 15, 14);

bool inside(const IntRect& rectangle, unsigned int x, unsigned int y)
{
    const int px = static_cast<int>(x);
    const int py = static_cast<int>(y);
    return px >= rectangle.left && px < rectangle.left + rectangle.width && py >= rectangle.top &&
           py < rectangle.top + rectangle.height;
}

// What is done to the second pane, which starts black with its context
// current (so clips reach its context), and the picture expected of it. The
// first pane's context is made current before each clear, so that every
// clear finds another render window's context current.
struct ClearCase
{
    const char* name;
    std::function<void(RenderWindow& pane, RenderWindow& other)> actions;
    std::function<Color(unsigned int x, unsigned int y)> expected;
    int switchesWhileClearing; // -1: not checked (nor that no scissor call is made)
};

void PrintTo(const ClearCase& row, std::ostream* os)
{
    *os << row.name;
}

void clearClipped(RenderWindow& pane, RenderWindow& other, const IntRect& clip, const Color& color)
{
    other.setActive(true);
    pane.pushClip(clip);
    pane.clear(color);
    pane.popClip();
}

const ClearCase clearCases[] = {
    {"NoClipWaitsForTheNextActivation",
     [](RenderWindow& pane, RenderWindow& other) {
         other.setActive(true);
         pane.clear(red);
     },
     [](unsigned int, unsigned int) { return red; }, 0},
    {"ClipInForceIsKept", [](RenderWindow& pane, RenderWindow& other) { clearClipped(pane, other, clipA, red); },
     [](unsigned int x, unsigned int y) { return inside(clipA, x, y) ? red : black; }, -1},
    {"PoppedClipNoLongerLimitsIt",
     [](RenderWindow& pane, RenderWindow& other) {
         pane.pushClip(clipA);
         pane.clear(red);
         pane.popClip();
         other.setActive(true);
         pane.clear(blue);
     },
     [](unsigned int, unsigned int) { return blue; }, -1},
    {"TwoClippedClearsKeepBothColours",
     [](RenderWindow& pane, RenderWindow& other) {
         clearClipped(pane, other, clipA, red);
         clearClipped(pane, other, clipB, green);
     },
     [](unsigned int x, unsigned int y) { return inside(clipA, x, y)   ? red
                                                 : inside(clipB, x, y) ? green
                                                                       : black; },
     -1},
    {"WaitingClearAfterClippedOneCoversAll",
     [](RenderWindow& pane, RenderWindow& other) {
         clearClipped(pane, other, clipA, red);
         other.setActive(true);
         pane.clear(green);
     },
     [](unsigned int, unsigned int) { return green; }, -1},
};

class WaitingClear : public ::testing::TestWithParam<ClearCase>
{
protected:
    HostWindow m_host;
    RenderWindow m_first{m_host.addPane(0, 0, PaneWidth, PaneHeight)};
    RenderWindow m_second{m_host.addPane(50, 0, PaneWidth, PaneHeight)};
};

TEST_P(WaitingClear, LeavesThePictureOfAnImmediateClear)
{
    const ClearCase& row = GetParam();
    ASSERT_TRUE(m_first.setActive(true));
    m_first.clear(black);
    ASSERT_TRUE(m_second.setActive(true));
    m_second.clear(black);

    glSpy().reset();
    row.actions(m_second, m_first);
    if (row.switchesWhileClearing >= 0)
    {
        EXPECT_EQ(glSpy().count("wglMakeCurrent") - 1, row.switchesWhileClearing) << "besides making the first current";
    }

    // The capture activates the second pane, which carries out a waiting clear.
    EXPECT_TRUE(pictureMatches(m_second.capture(), row.expected));
    if (row.switchesWhileClearing >= 0)
    {
        EXPECT_EQ(glSpy().count("glDisable", {GL_SCISSOR_TEST}), 0) << "a pane that never clipped sends no scissor";
    }
    EXPECT_TRUE(pictureMatches(m_first.capture(), [](unsigned int, unsigned int) { return black; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitingClear, ::testing::ValuesIn(clearCases), CaseName());

// The program's own context on the pane: the clear is made at once and the
// program's context is current again after it, so what the program draws
// next stays under the library's later draws.
class HostContextClear : public RenderWindowTest
{
protected:
    void SetUp() override
    {
        RenderWindowTest::SetUp();
        m_deviceContext = GetDC(static_cast<HWND>(m_pane));
        m_hostContext = wglCreateContext(m_deviceContext);
        ASSERT_NE(m_hostContext, nullptr);
    }

    void TearDown() override
    {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(m_hostContext);
        ReleaseDC(static_cast<HWND>(m_pane), m_deviceContext);
    }

    HDC m_deviceContext = nullptr;
    HGLRC m_hostContext = nullptr;
};

TEST_F(HostContextClear, ClearsAtOnceAndGivesTheProgramItsContextBack)
{
    const IntRect hostRectangle(8, 8, 16, 16); // the program's rows count from the bottom
    const FloatRect libraryQuad(40.f, 0.f, 16.f, 16.f);
    for (bool clipped : {false, true})
    {
        SCOPED_TRACE(clipped ? "clipped clear" : "whole clear");
        ASSERT_TRUE(wglMakeCurrent(m_deviceContext, m_hostContext));
        if (clipped)
            m_window->pushClip(IntRect(0, 0, Width, Height));
        m_window->clear(blue);
        if (clipped)
            m_window->popClip();
        EXPECT_EQ(wglGetCurrentContext(), m_hostContext);

        // The program draws with its own context, as it would without QOVA.
        glEnable(GL_SCISSOR_TEST);
        glScissor(hostRectangle.left, hostRectangle.top, hostRectangle.width, hostRectangle.height);
        glClearColor(1.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);

        const std::array<Vertex, 4> strip = quad(libraryQuad, green);
        m_window->draw(strip.data(), strip.size(), TriangleStrip);
        EXPECT_TRUE(pictureMatches(m_window->capture(), [&](unsigned int x, unsigned int y) {
            if (inside(IntRect(40, 0, 16, 16), x, y))
                return green;
            const int rowFromBottom = Height - 1 - static_cast<int>(y);
            const bool host = static_cast<int>(x) >= hostRectangle.left &&
                              static_cast<int>(x) < hostRectangle.left + hostRectangle.width &&
                              rowFromBottom >= hostRectangle.top &&
                              rowFromBottom < hostRectangle.top + hostRectangle.height;
            return host ? red : blue;
        }));
    }
}
} // namespace
