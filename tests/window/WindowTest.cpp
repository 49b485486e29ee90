/*
 * Drives qv::Window and its Windows implementation against real panes and checks contexts,
 * vertical sync, event order, activation errors and frame pacing. Import spies stand between the
 * library and opengl32, so that every successful context creation or deletion and every swap
 * interval set through the wrapped entry point ends up in file-level records. Most tests use a
 * fixture that supplies a hidden child pane, let a window adopt it, send it Win32 messages and
 * compare the polled events as text. The context counters run on from test to test, so tests
 * compare values taken before and after a step and do not expect absolute numbers.
 */
#include <qova/window/DisplayMode.hpp>
#include <qova/window/Window.hpp>

#include "window/JoystickManager.hpp"
#include "window/WindowImpl.hpp"
#include "window/win32/WindowImplWin32.hpp"

#include "EventText.hpp"
#include "TestWindows.hpp"

#include "support/ErrCapture.hpp"
#include "support/ImportSpy.hpp"

#include <qova/system/Clock.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Spies on the context calls that show what a window did with its context;
// each counts and forwards to opengl32.
namespace
{
// Counts both creation routes, wglCreateContext and the attribs extension. It is never reset, so
// only differences between two readings mean something.
int contextsCreated = 0;
int contextsDeleted = 0;
// Holds the requested intervals in call order. Tests clear it just before the step they examine,
// since create() adds entries too.
std::vector<int> swapIntervals;

using CreateContextAttribsFunction = HGLRC(WINAPI*)(HDC, HGLRC, const int*);
using SwapIntervalFunction = BOOL(WINAPI*)(int);

// Filled by the wglGetProcAddress spy before it hands out the matching wrapper, so a wrapper
// obtained that way has a real function to forward to.
CreateContextAttribsFunction realCreateContextAttribs = nullptr;
SwapIntervalFunction realSwapInterval = nullptr;

HGLRC WINAPI spyCreateContextAttribs(HDC deviceContext, HGLRC shared, const int* attributes)
{
    const HGLRC context = realCreateContextAttribs(deviceContext, shared, attributes);
    // A failed creation returns null and is left out; counting it would raise liveContexts() with
    // nothing to delete later.
    if (context)
        ++contextsCreated;
    return context;
}

BOOL WINAPI spySwapInterval(int interval)
{
    // Recorded before forwarding, so a request the driver refuses is still seen.
    swapIntervals.push_back(interval);
    return realSwapInterval(interval);
}
} // namespace

QOVA_IMPORT_SPY("opengl32.dll", HGLRC, wglCreateContext, (HDC deviceContext))
{
    const HGLRC context = real(deviceContext);
    if (context)
        ++contextsCreated;
    return context;
}

QOVA_IMPORT_SPY("opengl32.dll", BOOL, wglDeleteContext, (HGLRC context))
{
    const BOOL deleted = real(context);
    if (deleted)
        ++contextsDeleted;
    return deleted;
}

// The two extension entry points are handed out wrapped in their spies.
QOVA_IMPORT_SPY("opengl32.dll", PROC, wglGetProcAddress, (LPCSTR name))
{
    const PROC address = real(name);
    // A null address is passed on unwrapped, so the caller still sees a missing extension as
    // missing.
    if (address && std::strcmp(name, "wglCreateContextAttribsARB") == 0)
    {
        // The intermediate void (*)() serves as a neutral function pointer type, which GCC's
        // -Wcast-function-type accepts without a warning.
        realCreateContextAttribs =
            reinterpret_cast<CreateContextAttribsFunction>(reinterpret_cast<void (*)()>(address));
        return reinterpret_cast<PROC>(reinterpret_cast<void (*)()>(&spyCreateContextAttribs));
    }
    if (address && std::strcmp(name, "wglSwapIntervalEXT") == 0)
    {
        realSwapInterval = reinterpret_cast<SwapIntervalFunction>(reinterpret_cast<void (*)()>(address));
        return reinterpret_cast<PROC>(reinterpret_cast<void (*)()>(&spySwapInterval));
    }
    return address;
}

namespace
{
using Events = std::vector<std::string>;

int liveContexts()
{
    return contextsCreated - contextsDeleted;
}

// A window that counts its initialisations.
class CountingWindow : public qv::Window
{
public:
    int created = 0;

protected:
    void onCreate() override { ++created; }
};

// Empties the queue, so a second call returns only what arrived in between. Turning events into
// text lets a test compare a whole sequence, and a stray extra event fails it.
Events pollAll(qv::Window& window)
{
    Events events;
    qv::Event event;
    while (window.pollEvent(event))
        events.push_back(qv::test::describe(event));
    return events;
}

// The window's own line; the context may add lines of its own about the
// platform call that failed.
int activationFailures(const qv::test::ErrCapture& capture)
{
    int count = 0;
    for (const std::string& line : capture.lines())
        count += line == "Failed to activate the window's context" ? 1 : 0;
    return count;
}

// A hidden child pane of 120 x 90 in a visible top-level window.
class WindowOverPane : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host = windows.createTopLevel(400, 300);
        pane = windows.createChild(host, 10, 10, 120, 90, 0);
    }

    // A fixture member outlives the locals of the test body, so a window adopted in a test is
    // destroyed before these panes' owner is.
    qv::test::TestWindows windows;
    HWND host = nullptr;
    HWND pane = nullptr;
};

TEST(EmptyWindow, HasNothingToActivateOrPoll)
{
    qv::test::ErrCapture capture;
    qv::Window window;
    EXPECT_FALSE(window.isOpen());
    EXPECT_EQ(window.getSize(), qv::Vector2u(0, 0));
    EXPECT_FALSE(window.setActive(true));
    EXPECT_FALSE(window.setActive(false));
    qv::Event event;
    EXPECT_FALSE(window.pollEvent(event));
    window.display();
    window.setVerticalSyncEnabled(true);
    EXPECT_EQ(capture.text(), "") << "an empty window writes nothing";
}

TEST_F(WindowOverPane, CreatePreparesTheWindowAndItsContext)
{
    ASSERT_FALSE(IsWindowVisible(pane));
    // Clears the cursor so that the arrow found later must have been set by create().
    SetCursor(nullptr);
    swapIntervals.clear();

    qv::test::ErrCapture capture;
    CountingWindow window;
    window.create(pane);

    EXPECT_TRUE(IsWindowVisible(pane)) << "shown";
    // System cursors are shared, so loading the same one again gives an equal handle to compare
    // with.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32512))) << "arrow cursor set";
    ASSERT_FALSE(swapIntervals.empty());
    EXPECT_EQ(swapIntervals.back(), 0) << "vertical sync off";
    EXPECT_NE(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(WindowFromDC(wglGetCurrentDC()), pane) << "the pane's context is current";
    EXPECT_EQ(window.getSize(), qv::Vector2u(120, 90));
    EXPECT_EQ(window.created, 1);
    EXPECT_TRUE(window.isOpen());
    for (const std::string& line : capture.lines())
        EXPECT_NE(line, "Failed to activate the window's context");

    // Key repeat is on: a repeated key still arrives.
    SendMessageW(pane, WM_KEYDOWN, 'A', 0x401E0001);
    // Bit 30 is set in 0x401E0001, which marks the key as already down. SendMessageW skips
    // TranslateMessage, so no text event accompanies the key. The exact match also shows that
    // create() left no events queued.
    EXPECT_EQ(pollAll(window), Events{qv::test::keyText("KeyPressed", qv::Key::A)});

    SetWindowPos(pane, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(window.getSize(), qv::Vector2u(120, 90)) << "the size is the one read at creation";
}

TEST_F(WindowOverPane, CreateTwiceKeepsOneImplementationAndOneContext)
{
    CountingWindow window;
    window.create(pane);
    const int afterFirst = liveContexts();
    window.create(pane);
    EXPECT_EQ(liveContexts(), afterFirst) << "the first context was deleted";
    EXPECT_EQ(window.created, 2);

    SendMessageW(pane, WM_CLOSE, 0, 0);
    EXPECT_EQ(pollAll(window), Events{"Closed"}) << "one implementation translates the pane's messages";
    EXPECT_EQ(windows.messagesFor(pane, WM_CLOSE).size(), 1u);

    // Ending the first implementation must not take the second one's procedure off the pane.
    EXPECT_EQ(GetWindowLongPtrW(pane, GWLP_WNDPROC),
              reinterpret_cast<LONG_PTR>(&qv::priv::WindowImplWin32::windowProc));
}

TEST_F(WindowOverPane, DestructionGivesThePaneBack)
{
    const int before = liveContexts();
    {
        qv::Window window;
        // Creating twice tests the order of the handover: a second implementation set up while the
        // first one's procedure was still installed would save that procedure as the one to
        // restore.
        window.create(pane);
        window.create(pane);
        EXPECT_GT(liveContexts(), before);
    }
    EXPECT_EQ(liveContexts(), before) << "the window's context and the shared one are gone";
    EXPECT_TRUE(IsWindow(pane));
    EXPECT_EQ(GetWindowLongPtrW(pane, GWLP_WNDPROC),
              reinterpret_cast<LONG_PTR>(qv::test::TestWindows::recordingProcedure()))
        << "the second implementation put back the application's procedure, not the library's";
}

TEST_F(WindowOverPane, PollEventTakesEventsOldestFirst)
{
    qv::Window window;
    window.create(pane);
    pollAll(window);

    SendMessageW(pane, WM_SETFOCUS, 0, 0);
    SendMessageW(pane, WM_CHAR, 'x', 1);
    SendMessageW(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 5));
    SendMessageW(pane, WM_CLOSE, 0, 0);
    // The character 'x' is 120, or 78 in hexadecimal, and MAKELPARAM(4, 5) packs the position 4,5.
    EXPECT_EQ(pollAll(window),
              (Events{"GainedFocus", "TextEntered U+78", "MouseButtonPressed button 0 at 4,5", "Closed"}));
    qv::Event event;
    EXPECT_FALSE(window.pollEvent(event));

    // The application's loop delivers the posted messages; pollEvent pumps
    // nothing for an adopted window.
    PostMessageW(pane, WM_CLOSE, 0, 0);
    EXPECT_FALSE(window.pollEvent(event));
    qv::test::TestWindows::pumpMessages();
    EXPECT_EQ(pollAll(window), Events{"Closed"});
}

TEST_F(WindowOverPane, VerticalSyncAndActivation)
{
    qv::Window window;
    window.create(pane);
    // Drops the interval set by create(), so only the two calls below are compared: true gives 1,
    // false gives 0.
    swapIntervals.clear();
    window.setVerticalSyncEnabled(true);
    window.setVerticalSyncEnabled(false);
    EXPECT_EQ(swapIntervals, (std::vector<int>{1, 0}));

    EXPECT_TRUE(window.setActive(false));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    // The swap interval applies to the current context, and there is none at this point, so the
    // window has to activate its own first.
    window.setVerticalSyncEnabled(true);
    EXPECT_EQ(WindowFromDC(wglGetCurrentDC()), pane) << "activated before forwarding";
    EXPECT_TRUE(window.setActive(true));
}

TEST_F(WindowOverPane, ActivationFailuresAreWrittenWhereTheyHappen)
{
    qv::Window window;
    window.create(pane);
    // Releases the context first, so that the later setActive(true) really has to make it current
    // on the destroyed pane.
    ASSERT_TRUE(window.setActive(false));

    // The application destroys its pane first: the context can no longer be
    // made current on it.
    DestroyWindow(pane);
    qv::test::ErrCapture capture;
    EXPECT_FALSE(window.setActive(true));
    EXPECT_EQ(activationFailures(capture), 1) << capture.text();

    capture.clear();
    window.display();
    EXPECT_EQ(activationFailures(capture), 0) << "the failure goes on and was said already; " << capture.text();
}

TEST_F(WindowOverPane, FramerateLimitSpacesTheFrames)
{
    qv::Window window;
    window.create(pane);

    // The first display ends the frame that began at create(); the two after
    // it are whole frames. The clock starts before the first, so a pause
    // between that frame's end and the clock's start cannot shorten them.
    window.setFramerateLimit(20); // 50 ms per frame
    const qv::Clock clock;
    window.display();
    window.display();
    window.display();
    // At 20 frames per second a frame is 1000 / 20 = 50 ms, so two take 100 ms. The bound of 90
    // leaves 10 ms for timer granularity, and there is no upper bound because a busy machine may
    // take longer.
    EXPECT_GE(clock.getElapsedTime().asMilliseconds(), 90) << "two whole frames of 50 ms";
}

TEST(DisplayMode, DesktopModeIsTheScreens)
{
    // The expected values are fixed, so this passes only on a desktop set to 1920 x 1080 at 32
    // bits.
    const qv::DisplayMode mode = qv::DisplayMode::getDesktopMode();
    EXPECT_EQ(mode.width, 1920u);
    EXPECT_EQ(mode.height, 1080u);
    EXPECT_EQ(mode.bitsPerPixel, 32u);
}

TEST_F(WindowOverPane, ImplementationQueueAndJoystickBaseline)
{
    // Works below qv::Window, so the test can push events into the queue directly.
    std::unique_ptr<qv::priv::WindowImpl> impl(qv::priv::WindowImpl::create(pane));
    EXPECT_EQ(impl->getNativeHandle(), pane);
    EXPECT_EQ(impl->getEventCount(), 0u);
    EXPECT_FLOAT_EQ(impl->getJoystickThreshold(), 0.1f);

    const qv::priv::JoystickManager& joysticks = qv::priv::JoystickManager::getInstance();
    for (unsigned int index = 0; index < qv::JoystickCount; ++index)
    {
        const qv::JoystickState& baseline = impl->getJoystickBaseline(index);
        const qv::JoystickState& current = joysticks.getState(index);
        EXPECT_FALSE(baseline.connected) << "nothing is attached; slot " << index;
        // Compares raw bytes, padding included, so equal members alone are not enough if
        // JoystickState has padding.
        EXPECT_EQ(std::memcmp(&baseline, &current, sizeof(baseline)), 0) << "slot " << index;
    }

    // Events other than mouse moves are neither merged nor dropped below the
    // queue's limit.
    const unsigned int count = 5000;
    // Each event carries its own index as its character, so a lost, repeated or reordered event
    // shows up as a mismatch at that position.
    for (unsigned int i = 0; i < count; ++i)
    {
        qv::Event event;
        event.type = qv::Event::TextEntered;
        event.text.unicode = i;
        impl->pushEvent(event);
    }
    qv::Event event;
    for (unsigned int i = 0; i < count; ++i)
    {
        // ASSERT stops at the first wrong event; one lost event would otherwise report a failure
        // for each one after it.
        ASSERT_TRUE(impl->popEvent(event));
        ASSERT_EQ(event.type, qv::Event::TextEntered);
        ASSERT_EQ(event.text.unicode, i);
    }
    EXPECT_FALSE(impl->popEvent(event));
}
} // namespace
