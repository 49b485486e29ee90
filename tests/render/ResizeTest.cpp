// Render windows whose panes change size: what a polled Resized event does to
// the size, the views and the pictures, and the refresh callback that draws
// while Windows runs a modal loop.
#include "RenderTestSupport.hpp"

#include "support/ErrCapture.hpp"

#include <qova/window/Event.hpp>

#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace
{
using namespace qv;
using namespace qv::test;

const Color black(0, 0, 0, 255);
const Color red(255, 0, 0, 255);
const Color green(0, 255, 0, 255);

void resizePane(WindowHandle pane, int width, int height)
{
    SetWindowPos(pane, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Takes every queued event; the size of the last Resized one, if any.
bool pollResized(Window& window, Vector2u& size)
{
    bool resized = false;
    Event event;
    while (window.pollEvent(event))
        if (event.type == Event::Resized)
        {
            size = Vector2u(event.size.width, event.size.height);
            resized = true;
        }
    return resized;
}

void fillRect(RenderWindow& window, const FloatRect& rectangle, const Color& color)
{
    const std::array<Vertex, 4> vertices = quad(rectangle, color);
    window.draw(vertices.data(), vertices.size(), TriangleStrip);
}

void expectViewShows(const View& view, float width, float height)
{
    EXPECT_EQ(view.getCenter(), Vector2f(width / 2.f, height / 2.f));
    EXPECT_EQ(view.getSize(), Vector2f(width, height));
    EXPECT_EQ(view.getViewport(), FloatRect(0.f, 0.f, 1.f, 1.f));
}

bool lastViewportIs(int left, int top, int width, int height)
{
    const std::vector<GlCall> viewports = glSpy().named("glViewport");
    return !viewports.empty() &&
           viewports.back().args == std::vector<double>{double(left), double(top), double(width), double(height)};
}

// The pane is subclassed before it is adopted, so that this procedure is
// the "previous procedure" the library forwards every message to.
int paintsForwarded = 0;
WNDPROC paneProcedure = nullptr;

LRESULT CALLBACK countingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
        ++paintsForwarded;
    return CallWindowProcA(paneProcedure, window, message, wParam, lParam);
}

// NOTE: the panes here are top-level popups. Under Wine a child pane of the
// tests' popup host keeps the OpenGL surface size it had when its pixel
// format was set, while a top-level window's surface follows; Mesa's driver
// takes the new size at the next buffer swap, so a step that checks pixels
// presents one frame first.
class ResizeTest : public ::testing::Test
{
protected:
    static constexpr int Width = 64;
    static constexpr int Height = 48;

    void SetUp() override
    {
        m_pane = m_host.addPane(0, 0, Width, Height, HostWindow::Ansi, HostWindow::Popup);
        ASSERT_NE(m_pane, nullptr);
        m_window = std::make_unique<RenderWindow>(m_pane);
        ASSERT_EQ(m_window->getSize(), Vector2u(Width, Height));
        glSpy().reset();
    }

    void TearDown() override { m_window.reset(); }

    void repaint()
    {
        InvalidateRect(m_pane, nullptr, FALSE);
        UpdateWindow(m_pane);
    }

    // Draws and presents one frame, so that the driver takes the new size.
    void presentOnce()
    {
        m_window->clear(black);
        m_window->display();
    }

    HostWindow m_host;
    ErrCapture m_errors;
    WindowHandle m_pane = nullptr;
    std::unique_ptr<RenderWindow> m_window;
};

TEST_F(ResizeTest, WithoutPollingTheWindowKeepsItsCreationSize)
{
    resizePane(m_pane, 100, 80);
    presentOnce();
    m_window->clear(black);
    fillRect(*m_window, FloatRect(0.f, 0.f, 4.f, 4.f), red);

    EXPECT_EQ(m_window->getSize(), Vector2u(Width, Height));
    expectViewShows(m_window->getView(), Width, Height);
    EXPECT_TRUE(lastViewportIs(0, 0, Width, Height));
    EXPECT_EQ(m_window->capture().getSize(), Vector2u(Width, Height));
}

// Each step draws a green square at the top-left corner and a red one at the
// bottom-right corner of the size it expects, and reads both back.
TEST_F(ResizeTest, PolledResizesGiveTheNewSizeViewsViewportAndPixels)
{
    const struct
    {
        const char* name;
        unsigned int width;
        unsigned int height;
    } steps[] = {
        {"grown", 200, 150}, {"shrunk", 40, 30},  {"collapsed", 0, 0},
        {"back", 64, 48},    {"one row", 120, 1}, {"grown again", 320, 240},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        resizePane(m_pane, static_cast<int>(step.width), static_cast<int>(step.height));
        Vector2u resized;
        ASSERT_TRUE(pollResized(*m_window, resized));
        EXPECT_EQ(resized, Vector2u(step.width, step.height));
        EXPECT_EQ(m_window->getSize(), Vector2u(step.width, step.height));
        expectViewShows(m_window->getDefaultView(), step.width, step.height);
        expectViewShows(m_window->getView(), step.width, step.height);

        glSpy().reset();
        const float w = static_cast<float>(step.width);
        const float h = static_cast<float>(step.height);
        m_window->clear(black);
        fillRect(*m_window, FloatRect(0.f, 0.f, 1.f, 1.f), green);
        const bool firstFrameViewport =
            lastViewportIs(0, 0, static_cast<int>(step.width), static_cast<int>(step.height));
        const std::size_t firstFrameCalls = glSpy().calls().size();
        m_window->display();

        m_window->clear(black);
        fillRect(*m_window, FloatRect(0.f, 0.f, 1.f, 1.f), green);
        fillRect(*m_window, FloatRect(w - 1.f, h - 1.f, 1.f, 1.f), red);
        const Image picture = m_window->capture();
        m_window->display();

        if (step.width == 0)
        {
            EXPECT_EQ(firstFrameCalls, 0u) << "a window of no pixels draws nothing";
            EXPECT_EQ(picture.getSize(), Vector2u(0, 0));
            continue;
        }
        EXPECT_TRUE(firstFrameViewport) << "the first draw after the resize sets the new viewport";
        ASSERT_EQ(picture.getSize(), Vector2u(step.width, step.height));
        EXPECT_TRUE(sameColor(pixelAt(picture, 0, 0), green));
        EXPECT_TRUE(sameColor(pixelAt(picture, step.width - 1, step.height - 1), red));
        if (step.width > 2 && step.height > 2)
        {
            EXPECT_TRUE(sameColor(pixelAt(picture, step.width / 2, step.height / 2), black));
        }
    }
    EXPECT_EQ(m_errors.lines(), std::vector<std::string>());
}

// OpenGL counts scissor rows from the bottom; a clip pushed before the
// window grows still covers the same pixels from the top left after it.
TEST_F(ResizeTest, ClipKeepsItsPixelsWhenTheWindowIsResized)
{
    presentOnce();
    const IntRect clip(0, 0, 10, 10);
    m_window->pushClip(clip);
    resizePane(m_pane, 100, 80);
    Vector2u resized;
    ASSERT_TRUE(pollResized(*m_window, resized));
    presentOnce();

    m_window->clear(red);
    const Image picture = m_window->capture();
    m_window->popClip();
    ASSERT_EQ(picture.getSize(), Vector2u(100, 80));
    for (unsigned int y = 0; y < 80; y += 3)
        for (unsigned int x = 0; x < 20; x += 3)
        {
            const bool inClip = x < 10 && y < 10;
            EXPECT_EQ(sameColor(pixelAt(picture, x, y), red), inClip) << "pixel " << x << ", " << y;
        }
}

// The view shows world (0, 0, 32, 24) in the left half of the window; after
// growing to 128 x 96 the same world fills the left 64 x 96 pixels.
TEST_F(ResizeTest, CustomViewKeepsItsWorldRectangleOverTheNewViewport)
{
    View custom(FloatRect(0.f, 0.f, 32.f, 24.f));
    custom.setViewport(FloatRect(0.f, 0.f, 0.5f, 1.f));
    m_window->setView(custom);

    resizePane(m_pane, 128, 96);
    Vector2u resized;
    ASSERT_TRUE(pollResized(*m_window, resized));

    EXPECT_EQ(m_window->getView().getCenter(), Vector2f(16.f, 12.f));
    EXPECT_EQ(m_window->getView().getSize(), Vector2f(32.f, 24.f));
    EXPECT_EQ(m_window->getView().getViewport(), FloatRect(0.f, 0.f, 0.5f, 1.f));
    expectViewShows(m_window->getDefaultView(), 128.f, 96.f);

    glSpy().reset();
    presentOnce();
    m_window->clear(black);
    fillRect(*m_window, FloatRect(0.f, 0.f, 32.f, 24.f), red);
    EXPECT_TRUE(lastViewportIs(0, 0, 64, 96));
    EXPECT_TRUE(pictureMatches(m_window->capture(), [](unsigned int x, unsigned int) { return x < 64 ? red : black; }));
}

// A view the application set to equal the default view follows the size
// like the default view; one point of world stays one pixel.
TEST_F(ResizeTest, DefaultViewFollowsTheSizeOnePixelPerUnit)
{
    m_window->setView(m_window->getDefaultView());
    resizePane(m_pane, 90, 70);
    Vector2u resized;
    ASSERT_TRUE(pollResized(*m_window, resized));

    presentOnce();
    m_window->clear(black);
    fillRect(*m_window, FloatRect(80.f, 60.f, 10.f, 10.f), red);
    const Image picture = m_window->capture();
    ASSERT_EQ(picture.getSize(), Vector2u(90, 70));
    EXPECT_TRUE(
        pictureMatches(picture, [](unsigned int x, unsigned int y) { return x >= 80 && y >= 60 ? red : black; }));
}

// The callback draws a red square at the centre of whatever size it polls.
class RefreshTest : public ResizeTest
{
protected:
    void SetUp() override
    {
        ResizeTest::SetUp();
        m_window->setRefreshCallback([this] { drawFrame(); });
    }

    void drawFrame()
    {
        ++m_frames;
        Vector2u size;
        pollResized(*m_window, size);
        const Vector2u now = m_window->getSize();
        m_window->clear(black);
        fillRect(*m_window, FloatRect(now.x / 2.f - 2.f, now.y / 2.f - 2.f, 4.f, 4.f), red);
        m_lastPicture = m_window->capture();
        m_window->display();
    }

    int m_frames = 0;
    Image m_lastPicture;
};

// What the test's timer does, one step per tick, inside a MessageBox's loop.
int modalStep = 0;
bool insideModalLoop = false;
int framesInsideModalLoop = 0;
HWND modalPane = nullptr;

void CALLBACK modalTick(HWND, UINT, UINT_PTR, DWORD)
{
    switch (modalStep++)
    {
        case 0: resizePane(modalPane, 100, 80); break;
        case 1: InvalidateRect(modalPane, nullptr, FALSE); break;
        default:
            if (HWND box = FindWindowA("#32770", "QOVA modal loop"))
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            break;
    }
}
} // namespace

TEST_F(RefreshTest, PaintCallsTheCallbackAfterValidatingTheUpdateRegion)
{
    repaint();
    EXPECT_EQ(m_frames, 1);
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(m_pane, &update, FALSE));
    ASSERT_EQ(m_lastPicture.getSize(), Vector2u(Width, Height));
    EXPECT_TRUE(sameColor(pixelAt(m_lastPicture, Width / 2, Height / 2), red));

    m_window->setRefreshCallback({});
    repaint();
    EXPECT_EQ(m_frames, 1);
}

// Resizing the pane from the application's own code (no loop of its own
// running) draws through the callback at the new size; the repaint after it
// is the frame that the driver draws at that size.
TEST_F(RefreshTest, ResizeDrawsAtTheNewSizeThroughTheCallback)
{
    resizePane(m_pane, 200, 120);
    EXPECT_GE(m_frames, 1);
    EXPECT_EQ(m_window->getSize(), Vector2u(200, 120));
    repaint();
    ASSERT_EQ(m_lastPicture.getSize(), Vector2u(200, 120));
    EXPECT_TRUE(sameColor(pixelAt(m_lastPicture, 100, 60), red));
    EXPECT_TRUE(sameColor(pixelAt(m_lastPicture, 96, 56), black));
    EXPECT_EQ(m_errors.lines(), std::vector<std::string>());
}

TEST_F(RefreshTest, CallbackDrawsWhileAMessageBoxRunsItsLoop)
{
    modalPane = m_pane;
    modalStep = 0;
    m_window->setRefreshCallback([this] {
        drawFrame();
        framesInsideModalLoop += insideModalLoop;
    });
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &modalTick);
    ASSERT_NE(timer, 0u);
    insideModalLoop = true;
    const int answer = MessageBoxA(nullptr, "The test closes this box itself.", "QOVA modal loop", MB_OK);
    insideModalLoop = false;
    KillTimer(nullptr, timer);

    EXPECT_EQ(answer, IDOK);
    EXPECT_GE(framesInsideModalLoop, 2) << "one frame for the resize, one for the repaint";
    EXPECT_EQ(m_window->getSize(), Vector2u(100, 80));
    ASSERT_EQ(m_lastPicture.getSize(), Vector2u(100, 80));
    EXPECT_TRUE(sameColor(pixelAt(m_lastPicture, 50, 40), red));
    EXPECT_TRUE(sameColor(pixelAt(m_lastPicture, 10, 10), black));
}

// While the window's own border is dragged, the size/move loop's timer keeps
// frames coming, and with a callback the sizes are reported as they happen.
TEST_F(RefreshTest, OwnSizeMoveLoopRefreshesOnATimerAndReportsSizesAtOnce)
{
    SendMessageA(m_pane, WM_ENTERSIZEMOVE, 0, 0);
    resizePane(m_pane, 150, 100);
    EXPECT_EQ(m_window->getSize(), Vector2u(150, 100));

    const int framesBefore = m_frames;
    const DWORD deadline = GetTickCount() + 10000;
    MSG message;
    while (m_frames < framesBefore + 3 && GetTickCount() < deadline)
    {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
        else
            Sleep(1);
    }
    EXPECT_GE(m_frames, framesBefore + 3) << "timer frames during the loop";

    // A running timer would post within 15 ms; other messages (a repaint
    // after the resize) stay queued, so that only the timer is looked for.
    SendMessageA(m_pane, WM_EXITSIZEMOVE, 0, 0);
    int timerMessages = 0;
    const DWORD watchEnd = GetTickCount() + 200;
    while (GetTickCount() < watchEnd)
    {
        timerMessages += PeekMessageA(&message, m_pane, WM_TIMER, WM_TIMER, PM_REMOVE) != 0;
        Sleep(1);
    }
    EXPECT_EQ(timerMessages, 0) << "the timer stops with the loop";
}

TEST_F(ResizeTest, WithoutCallbackADragReportsItsSizeOnlyWhenItEnds)
{
    SendMessageA(m_pane, WM_ENTERSIZEMOVE, 0, 0);
    resizePane(m_pane, 150, 100);
    Vector2u resized;
    EXPECT_FALSE(pollResized(*m_window, resized));
    SendMessageA(m_pane, WM_EXITSIZEMOVE, 0, 0);
    ASSERT_TRUE(pollResized(*m_window, resized));
    EXPECT_EQ(resized, Vector2u(150, 100));
}

TEST_F(ResizeTest, ThrowingCallbackIsReportedAndThePaintStillReachesThePreviousProcedure)
{
    const struct
    {
        const char* name;
        std::function<void()> callback;
        const char* line;
    } cases[] = {
        {"standard exception", [] { throw std::runtime_error("no frame today"); },
         "The window's refresh callback threw an exception: no frame today"},
        {"anything else", [] { throw 42; }, "The window's refresh callback threw an exception"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HWND pane = m_host.addPane(100, 0, 32, 32);
        paneProcedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countingProcedure)));
        paintsForwarded = 0;
        {
            RenderWindow window(pane);
            window.setRefreshCallback(c.callback);
            m_errors.clear();
            InvalidateRect(pane, nullptr, FALSE);
            UpdateWindow(pane);
            EXPECT_EQ(paintsForwarded, 1);
            EXPECT_EQ(m_errors.lines(), std::vector<std::string>{c.line});

            // The guard was released: the next paint runs the callback again.
            m_errors.clear();
            InvalidateRect(pane, nullptr, FALSE);
            UpdateWindow(pane);
            EXPECT_EQ(m_errors.lines(), std::vector<std::string>{c.line});
        }
        DestroyWindow(pane);
    }
}

// A callback that repaints its own window synchronously, and one that
// removes itself, each run once per paint.
TEST_F(RefreshTest, ReentrantCallsAreSkippedAndTheCallbackMayRemoveItself)
{
    int calls = 0;
    m_window->setRefreshCallback([this, &calls] {
        ++calls;
        repaint();
    });
    repaint();
    EXPECT_EQ(calls, 1);
    repaint();
    EXPECT_EQ(calls, 2);

    m_window->setRefreshCallback([this, &calls] {
        ++calls;
        m_window->setRefreshCallback({});
        drawFrame();
    });
    repaint();
    repaint();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(m_frames, 1);
}
