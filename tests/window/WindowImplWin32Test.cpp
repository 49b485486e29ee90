/*
 * Runs the Win32 window implementation against real native windows and checks both sides of an
 * adoption: the events that the library queues and the messages that the window's previous
 * procedure still receives. A message reaches the library's procedure first, which may queue
 * events and then passes it on to the recording procedure of TestWindows. Sent messages arrive at
 * once, while posted ones wait until the test dispatches them. Events are compared as text, and
 * reading them empties the queue, so each check covers what happened since the last one. Cursor,
 * capture, foreground and clipping are shared outside the window, so the order of steps around
 * them matters.
 */
#include "window/win32/WindowImplWin32.hpp"

#include "EventText.hpp"
#include "TestWindows.hpp"

#include "support/ErrCapture.hpp"
#include "support/HostWindow.hpp"
#include "support/ImportSpy.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Records what the library hands CreateIcon and forwards to user32.
namespace
{
// One call of CreateIcon. The pixels are copied, because the caller's buffer need not outlive the
// call.
struct IconRequest
{
    int width;
    int height;
    BYTE planes;
    BYTE bitsPerPixel;
    bool hasMask;
    std::vector<BYTE> pixels;
};
// Nothing in these tests clears this list, so the icon test's expected size of 1 relies on no
// earlier icon in the same process.
std::vector<IconRequest> iconRequests;
} // namespace

QOVA_IMPORT_SPY("user32.dll", HICON, CreateIcon,
                (HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPerPixel, const BYTE* mask,
                 const BYTE* pixels))
{
    // Counts four bytes per pixel, so a 2 x 1 icon gives 8. The sign check comes first because a
    // negative dimension would turn into a huge size when converted.
    const std::size_t size = width > 0 && height > 0 ? static_cast<std::size_t>(width) * height * 4 : 0;
    iconRequests.push_back({width, height, planes, bitsPerPixel, mask != nullptr,
                            pixels ? std::vector<BYTE>(pixels, pixels + size) : std::vector<BYTE>()});
    return real(instance, width, height, planes, bitsPerPixel, mask, pixels);
}

namespace
{
using qv::Key;
using qv::priv::WindowImplWin32;
using qv::test::describe;
using qv::test::keyText;
using Events = std::vector<std::string>;

// Takes events until the queue is empty and gives them as text in the order they were queued.
// Whatever is not compared by the caller is lost.
std::vector<std::string> takeEvents(qv::priv::WindowImpl& impl)
{
    std::vector<std::string> events;
    qv::Event event;
    while (impl.popEvent(event))
        events.push_back(describe(event));
    return events;
}

// The Resized events among the queued ones; activation and focus events that
// the window manager's share of a real minimise brings are left out.
Events resizedEvents(qv::priv::WindowImpl& impl)
{
    Events resized;
    for (const std::string& event : takeEvents(impl))
    {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (event.rfind("Resized", 0) == 0)
            resized.push_back(event);
    }
    return resized;
}

// Dispatches what is posted to the thread without TranslateMessage, so that
// posted key messages produce no WM_CHAR of their own.
void dispatchPosted()
{
    MSG message;
    // The null window handle takes messages for all windows of this thread, not just the one under
    // test.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

// A child window of 200 x 150 at (30, 40) in a top-level window, adopted by
// the implementation. The real cursor is parked far from both, so that the
// moves the tests send are the only pointer input the windows see.
class AdoptedWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pointer is moved away before the windows exist, so that their appearance does not
        // bring them real mouse messages.
        SetCursorPos(1900, 1060);
        parent = windows.createTopLevel(600, 400);
        child = windows.createChild(parent, 30, 40, 200, 150);
        // Adoption replaces the child's procedure, so the child must have been created first. Its
        // creation messages therefore never pass through the library.
        impl = std::make_unique<WindowImplWin32>(child);
        windows.clearRecorded();
    }

    Events events() { return takeEvents(*impl); }

    // Converts client to screen coordinates, the form in which wheel messages carry their
    // position.
    POINT toScreen(int x, int y) const
    {
        POINT point = {x, y};
        ClientToScreen(child, &point);
        return point;
    }

    qv::test::TestWindows windows;
    HWND parent = nullptr;
    HWND child = nullptr;
    // Declared after the windows so that it is destroyed before them, which puts the previous
    // procedure back while the child still exists.
    std::unique_ptr<WindowImplWin32> impl;
};

TEST_F(AdoptedWindow, InstallsItselfAndForwardsEveryMessageUnchanged)
{
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_USERDATA), 0) << "the application's user data is left alone";
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&WindowImplWin32::windowProc));
    EXPECT_EQ(impl->getNativeHandle(), child);

    struct Sent
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // clang-format off
    const Sent sent[] = {
        {WM_KEYDOWN, 'A', 0x001E0001},          {WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001)},
        {WM_CHAR, 'a', 0x001E0001},             {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6)},
        {WM_LBUTTONUP, 0, MAKELPARAM(5, 6)},    {WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(100, 100)},
        {WM_CLOSE, 0, 0},                       {WM_SETFOCUS, 0, 0},
        {WM_KILLFOCUS, 0, 0},                   {WM_ENTERSIZEMOVE, 0, 0},
        {WM_EXITSIZEMOVE, 0, 0},                {WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(1, 2)},
        {WM_USER + 7, 0x1234, 0x5678},
    };
    // clang-format on
    for (const Sent& message : sent)
    {
        windows.clearRecorded();
        SendMessageW(child, message.message, message.wParam, message.lParam);
        const auto received = windows.messagesFor(child, message.message);
        // Exactly one copy: none would mean that the library swallowed the message, two that it
        // forwarded it twice.
        ASSERT_EQ(received.size(), 1u) << "message 0x" << std::hex << message.message;
        EXPECT_EQ(received[0].wParam, message.wParam) << "message 0x" << std::hex << message.message;
        EXPECT_EQ(received[0].lParam, message.lParam) << "message 0x" << std::hex << message.message;
    }

    EXPECT_EQ(SendMessageW(child, WM_APP, 0, 0), qv::test::TestWindows::RecordingResult)
        << "the previous procedure's result is the window's answer";
    EXPECT_TRUE(IsWindow(child)) << "WM_CLOSE only records the request";
}

TEST_F(AdoptedWindow, DestructionPutsThePreviousProcedureBack)
{
    // Destroying the implementation releases the window but must not destroy it, since an adopted
    // window belongs to the application.
    impl.reset();
    EXPECT_TRUE(IsWindow(child));
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_WNDPROC),
              reinterpret_cast<LONG_PTR>(qv::test::TestWindows::recordingProcedure()));

    windows.clearRecorded();
    EXPECT_EQ(SendMessageW(child, WM_APP, 0, 0), qv::test::TestWindows::RecordingResult);
    EXPECT_EQ(windows.messagesFor(child, WM_APP).size(), 1u) << "the window keeps working for the application";
}

TEST_F(AdoptedWindow, PostedMessagesAreTranslatedThroughDispatch)
{
    // The character is posted by hand because dispatchPosted does not translate key messages. The
    // three events must come out in the order of posting.
    PostMessageW(child, WM_KEYDOWN, 'Q', 0x00100001);
    PostMessageW(child, WM_CHAR, 'q', 0x00100001);
    PostMessageW(child, WM_CLOSE, 0, 0);
    dispatchPosted();
    EXPECT_EQ(events(), (Events{keyText("KeyPressed", Key::Q), "TextEntered U+71", "Closed"}));
    EXPECT_EQ(windows.messagesFor(child, WM_CLOSE).size(), 1u);
}

// One message and the events it must produce. An empty list means that the message is ignored by
// the translation.
struct MessageCase
{
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    Events expected;
};

// Messages whose translation depends on nothing but the message itself. No
// key is really held while they are sent, so every modifier reads false.
std::vector<MessageCase> singleMessageCases()
{
    // Flag bits of a key message's lParam: bit 30 says the key was down before, bit 24 marks an
    // extended key and bit 29 that Alt is held. A release carries bits 30 and 31 together. The
    // scan code sits at bit 16, so 0x002A0001 is scan code 0x2A with a repeat count of 1.
    const LPARAM repeatBit = 1 << 30;
    const LPARAM extendedBit = 1 << 24;
    const LPARAM releasedBits = static_cast<LPARAM>(0xC0000000u);
    const LPARAM altContext = 1 << 29;
    // clang-format off
    return {
        {"key down", WM_KEYDOWN, 'A', 0x001E0001, {keyText("KeyPressed", Key::A)}},
        {"key up", WM_KEYUP, 'A', releasedBits | 0x001E0001, {keyText("KeyReleased", Key::A)}},
        {"key repeat while repeat is on", WM_KEYDOWN, 'A', repeatBit | 0x001E0001, {keyText("KeyPressed", Key::A)}},
        {"left shift", WM_KEYDOWN, VK_SHIFT, 0x002A0001, {keyText("KeyPressed", Key::LShift)}},
        {"right shift", WM_KEYDOWN, VK_SHIFT, 0x00360001, {keyText("KeyPressed", Key::RShift)}},
        {"left control", WM_KEYDOWN, VK_CONTROL, 0x001D0001, {keyText("KeyPressed", Key::LControl)}},
        {"right control", WM_KEYDOWN, VK_CONTROL, extendedBit | 0x001D0001, {keyText("KeyPressed", Key::RControl)}},
        {"left alt", WM_SYSKEYDOWN, VK_MENU, altContext | 0x00380001, {keyText("KeyPressed", Key::LAlt)}},
        {"right alt", WM_SYSKEYDOWN, VK_MENU, altContext | extendedBit | 0x00380001, {keyText("KeyPressed", Key::RAlt)}},
        {"system key up", WM_SYSKEYUP, VK_MENU, releasedBits | 0x00380001, {keyText("KeyReleased", Key::LAlt)}},
        {"F4 as system key", WM_SYSKEYDOWN, VK_F4, altContext | 0x003E0001, {keyText("KeyPressed", Key::F4)}},
        {"extended arrow", WM_KEYDOWN, VK_LEFT, extendedBit | 0x004B0001, {keyText("KeyPressed", Key::Left)}},
        {"unknown key", WM_KEYDOWN, VK_CAPITAL, 0x003A0001, {keyText("KeyPressed", Key::Unknown)}},
        {"character", WM_CHAR, 'a', 0x001E0001, {"TextEntered U+61"}},
        {"repeated character while repeat is on", WM_CHAR, 'a', repeatBit | 0x001E0001, {"TextEntered U+61"}},
        {"left button down", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20), {"MouseButtonPressed button 0 at 10,20"}},
        {"left button up", WM_LBUTTONUP, 0, MAKELPARAM(10, 20), {"MouseButtonReleased button 0 at 10,20"}},
        {"right button down", WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 2), {"MouseButtonPressed button 1 at 1,2"}},
        {"right button up", WM_RBUTTONUP, 0, MAKELPARAM(1, 2), {"MouseButtonReleased button 1 at 1,2"}},
        {"middle button down", WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(3, 4), {"MouseButtonPressed button 2 at 3,4"}},
        {"middle button up", WM_MBUTTONUP, 0, MAKELPARAM(3, 4), {"MouseButtonReleased button 2 at 3,4"}},
        {"first x button down", WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON1, XBUTTON1), MAKELPARAM(5, 6),
         {"MouseButtonPressed button 3 at 5,6"}},
        {"first x button up", WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), MAKELPARAM(5, 6),
         {"MouseButtonReleased button 3 at 5,6"}},
        {"second x button down", WM_XBUTTONDOWN, MAKEWPARAM(MK_XBUTTON2, XBUTTON2), MAKELPARAM(7, 8),
         {"MouseButtonPressed button 4 at 7,8"}},
        {"second x button up", WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON2), MAKELPARAM(7, 8),
         {"MouseButtonReleased button 4 at 7,8"}},
        {"button released outside, left and above", WM_LBUTTONUP, 0, MAKELPARAM(-5, -7),
         {"MouseButtonReleased button 0 at -5,-7"}},
        {"gained focus", WM_SETFOCUS, 0, 0, {"GainedFocus"}},
        {"lost focus", WM_KILLFOCUS, 0, 0, {"LostFocus"}},
        {"close", WM_CLOSE, 0, 0, {"Closed"}},
        {"double click is ignored", WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(1, 1), {}},
        {"unrelated message is ignored", WM_USER + 1, 0, 0, {}},
        // clang-format on
    };
}

// Each row runs twice because the two routes differ: a sent message goes straight to the window
// procedure, a posted one passes through the thread's queue. Both must give the same events. The
// rows share one window, so a row must not leave a state behind that changes the next.
TEST_F(AdoptedWindow, TranslatesSingleMessages)
{
    for (const MessageCase& c : singleMessageCases())
    {
        SendMessageW(child, c.message, c.wParam, c.lParam);
        EXPECT_EQ(events(), c.expected) << c.name << " (sent)";

        PostMessageW(child, c.message, c.wParam, c.lParam);
        // Without this the posted message would still wait in the queue, and the check would find
        // no events.
        dispatchPosted();
        EXPECT_EQ(events(), c.expected) << c.name << " (posted)";
    }
}

// A vertical wheel message gives two events, one with whole notches and one with the exact amount.
// Half a notch still produces the first, with a delta of 0. A horizontal message gives only the
// second, with its sign turned round, so 120 is reported as -1.
TEST_F(AdoptedWindow, WheelsWithWholeAndFractionalDeltas)
{
    struct Case
    {
        const char* name;
        UINT message;
        short delta;
        Events expected;
    };
    // The point is sent in screen coordinates and reported in client ones.
    // clang-format off
    const Case cases[] = {
        {"one notch", WM_MOUSEWHEEL, 120, {"MouseWheelMoved delta 1 at 10,20", "MouseWheelScrolled wheel 0 delta 1 at 10,20"}},
        {"two notches", WM_MOUSEWHEEL, 240, {"MouseWheelMoved delta 2 at 10,20", "MouseWheelScrolled wheel 0 delta 2 at 10,20"}},
        {"half a notch back", WM_MOUSEWHEEL, -60,
         {"MouseWheelMoved delta 0 at 10,20", "MouseWheelScrolled wheel 0 delta -0.5 at 10,20"}},
        {"one and a half notches", WM_MOUSEWHEEL, 180,
         {"MouseWheelMoved delta 1 at 10,20", "MouseWheelScrolled wheel 0 delta 1.5 at 10,20"}},
        {"horizontal notch right", WM_MOUSEHWHEEL, 120, {"MouseWheelScrolled wheel 1 delta -1 at 10,20"}},
        {"horizontal half notch left", WM_MOUSEHWHEEL, -60, {"MouseWheelScrolled wheel 1 delta 0.5 at 10,20"}},
    };
    // clang-format on
    const POINT screen = toScreen(10, 20);
    for (const Case& c : cases)
    {
        // The delta travels as the high word of wParam, so a negative one is converted to its
        // 16-bit pattern: -60 becomes 0xFFC4 and has to be read back as signed.
        SendMessageW(child, c.message, MAKEWPARAM(0, static_cast<WORD>(c.delta)), MAKELPARAM(screen.x, screen.y));
        EXPECT_EQ(events(), c.expected) << c.name;
    }
}

TEST_F(AdoptedWindow, KeyRepeatDisabledDropsRepeatedKeysAndCharacters)
{
    impl->setKeyRepeatEnabled(false);
    const LPARAM first = 0x001E0001;
    // Bit 30 says that the key was already down, and it alone separates the repeated messages from
    // the first.
    const LPARAM repeat = first | (1 << 30);
    SendMessageW(child, WM_KEYDOWN, 'A', first);
    SendMessageW(child, WM_CHAR, 'a', first);
    for (int i = 0; i < 3; ++i)
    {
        SendMessageW(child, WM_KEYDOWN, 'A', repeat);
        SendMessageW(child, WM_CHAR, 'a', repeat);
    }
    // The release also has bit 30 set, yet it has to be reported: the filter applies to presses
    // and characters only.
    SendMessageW(child, WM_KEYUP, 'A', static_cast<LPARAM>(0xC01E0001));
    EXPECT_EQ(events(), (Events{keyText("KeyPressed", Key::A), "TextEntered U+61", keyText("KeyReleased", Key::A)}));

    impl->setKeyRepeatEnabled(true);
    // No new first press is needed after switching back, since the setting is consulted for each
    // message as it arrives.
    SendMessageW(child, WM_KEYDOWN, 'A', repeat);
    SendMessageW(child, WM_CHAR, 'a', repeat);
    EXPECT_EQ(events(), (Events{keyText("KeyPressed", Key::A), "TextEntered U+61"}));
}

TEST_F(AdoptedWindow, CharactersWithSurrogates)
{
    struct Case
    {
        const char* name;
        std::vector<WPARAM> units;
        Events expected;
    };
    // Each WM_CHAR carries one UTF-16 unit, so a character beyond U+FFFF takes two messages and
    // the implementation has to keep the first half between them. In the row with 'a' in the
    // middle, the 'a' first gives up the waiting half as U+FFFD, and the low half that follows
    // then stands alone.
    const Case cases[] = {
        {"high surrogate alone gives nothing", {0xD83D}, {}},
        {"pair gives one code point", {0xD83D, 0xDE00}, {"TextEntered U+1F600"}},
        {"lone low surrogate gives the replacement character", {0xDE00}, {"TextEntered U+FFFD"}},
        {"a character between the halves leaves both unpaired",
         {0xD83D, 'a', 0xDE00},
         {"TextEntered U+FFFD", "TextEntered U+61", "TextEntered U+FFFD"}},
        {"a high surrogate after a high surrogate",
         {0xD83D, 0xD83D, 0xDE00},
         {"TextEntered U+FFFD", "TextEntered U+1F600"}},
        {"NUL gives nothing", {0}, {}},
        {"two pairs in a row", {0xD83D, 0xDE00, 0xD800, 0xDC00}, {"TextEntered U+1F600", "TextEntered U+10000"}},
    };
    for (const Case& c : cases)
    {
        for (WPARAM unit : c.units)
            SendMessageW(child, WM_CHAR, unit, 1);
        EXPECT_EQ(events(), c.expected) << c.name;
        // The first row, for instance, leaves 0xD83D waiting. This low half completes the pair,
        // and the resulting event is thrown away, so the next row starts with nothing pending.
        SendMessageW(child, WM_CHAR, 0xDC00, 1); // consume whatever still waits
        events();
    }
}

TEST_F(AdoptedWindow, MouseEntersAndLeavesOnceByMoves)
{
    SendMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    SendMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(200, 150)); // right and bottom edges are inside
    // The first point outside the 200 x 150 client area. The held button stands for a drag, during
    // which moves outside the window keep arriving.
    SendMessageW(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(201, 20));
    SendMessageW(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(250, 30));
    SendMessageW(child, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-3, 30));
    // The button comes up outside, which ends the capture before anything is
    // read: the window that holds the capture also gets the real pointer's
    // moves, and other processes' windows coming and going make some.
    SendMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(-3, 31));
    // Leaving is reported once, before the move that crossed the edge. The moves after it are
    // still reported but bring no second MouseLeft.
    EXPECT_EQ(events(), (Events{"MouseEntered", "MouseMoved 10,10", "MouseMoved 200,150", "MouseLeft",
                                "MouseMoved 201,20", "MouseMoved 250,30", "MouseMoved -3,30", "MouseMoved -3,31"}));

    // Leave tracking may have posted WM_MOUSELEAVE meanwhile; the window is
    // already outside, so it adds nothing.
    dispatchPosted();
    SendMessageW(child, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(events(), Events{});

    // Coming back inside must give MouseEntered again, which shows that the leave messages above
    // did not confuse the inside state.
    SendMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(0, 0));
    EXPECT_EQ(events(), (Events{"MouseEntered", "MouseMoved 0,0"}));
}

TEST_F(AdoptedWindow, MouseLeavesOnceByLeaveMessage)
{
    SendMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(50, 60));
    EXPECT_EQ(events(), (Events{"MouseEntered", "MouseMoved 50,60"}));

    // The real cursor is not over the window: Windows posts WM_MOUSELEAVE for
    // the tracking that the move requested at once, Wine does not. Dispatching
    // what is posted and then sending one gives a single MouseLeft either way.
    dispatchPosted();
    SendMessageW(child, WM_MOUSELEAVE, 0, 0);
    // A move outside after the leave message must not count as leaving again: both ways of
    // noticing the exit share one inside state.
    SendMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(-1, 60));
    EXPECT_EQ(events(), (Events{"MouseLeft", "MouseMoved -1,60"}));
}

// Capture follows the button flags in each mouse move, not the button messages. A move with a
// button held takes the capture, and the next move without one gives it up.
TEST_F(AdoptedWindow, DragCapturesTheMouseUntilTheButtonsAreUp)
{
    for (WPARAM held : {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON, MK_XBUTTON1, MK_XBUTTON2})
    {
        SendMessageW(child, WM_MOUSEMOVE, held, MAKELPARAM(10, 10));
        EXPECT_EQ(GetCapture(), child) << "flag 0x" << std::hex << held;
        SendMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
        EXPECT_EQ(GetCapture(), nullptr) << "flag 0x" << std::hex << held;
    }

    // Someone else's capture is left alone when no button is held.
    SetCapture(parent);
    SendMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(GetCapture(), parent);
    // The test took this capture itself and has to give it back, or it would outlast the check.
    ReleaseCapture();
}

TEST_F(AdoptedWindow, ResizedOnlyForNewSizesOutsideMinimisingAndDragging)
{
    // Before any report the last known size is (0, 0), so a plain comparison of sizes would report
    // the minimised window. The minimised state has to be checked first.
    SendMessageW(child, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(events(), Events{}) << "minimised, although the size differs from the last one (0, 0)";

    SendMessageW(child, WM_SIZE, SIZE_RESTORED, MAKELPARAM(1, 1));
    EXPECT_EQ(events(), Events{"Resized 200x150"}) << "the size is the real client size, not the message's";
    SendMessageW(child, WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 150));
    EXPECT_EQ(events(), Events{}) << "same size as last reported";

    // SetWindowPos sends WM_SIZE before it returns, so no dispatching is needed. The child has no
    // border, so its client area equals the size given here.
    SetWindowPos(child, nullptr, 0, 0, 220, 160, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(events(), Events{"Resized 220x160"});

    // These two messages frame a drag of the window's border. Between them the sizes change
    // without a report, and the final size is compared with the last reported one at the end.
    SendMessageW(child, WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(child, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(child, nullptr, 0, 0, 310, 210, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(events(), Events{}) << "nothing while dragging";
    SendMessageW(child, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(events(), Events{"Resized 310x210"}) << "one event when the drag ends";

    // The size is still 310 x 210 as reported before, so the end of the drag alone is no reason
    // for an event.
    SendMessageW(child, WM_ENTERSIZEMOVE, 0, 0);
    SendMessageW(child, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(events(), Events{}) << "a drag that ends at the same size";
}

TEST(AdoptedTopLevelWindow, MinimisingAndRestoringGiveNoResized)
{
    qv::test::TestWindows windows;
    const HWND window = windows.createTopLevel(400, 300);
    WindowImplWin32 impl(window);
    // Makes the implementation report the current size once. Without this the restore below would
    // find a size it had never reported and queue an event.
    SendMessageW(window, WM_SIZE, SIZE_RESTORED, 0);
    const qv::Vector2u size = impl.getSize();
    EXPECT_EQ(takeEvents(impl), Events{"Resized " + std::to_string(size.x) + "x" + std::to_string(size.y)});

    ShowWindow(window, SW_MINIMIZE);
    qv::test::TestWindows::pumpMessages();
    ASSERT_FALSE(windows.messagesFor(window, WM_SIZE).empty());
    // Confirms that Windows really sent the minimising message; otherwise the missing event would
    // prove nothing.
    EXPECT_EQ(windows.messagesFor(window, WM_SIZE).back().wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
    EXPECT_EQ(resizedEvents(impl), Events{});

    ShowWindow(window, SW_RESTORE);
    qv::test::TestWindows::pumpMessages();
    // The unchanged size is a precondition for the next check: a restore to another size would be
    // a reason to report.
    EXPECT_EQ(impl.getSize(), size);
    EXPECT_EQ(resizedEvents(impl), Events{}) << "restored to the size already reported";
}

TEST_F(AdoptedWindow, LimitsTheTrackingSize)
{
    // Windows passes this structure by address and reads the limits back from it. The sample
    // values differ from the expected ones, so a field that is left alone can be told from one
    // that is written. The maximum is raised to 50000 in both directions, which allows windows
    // larger than the screen, and the minimum stays as it was.
    MINMAXINFO info{};
    info.ptMaxTrackSize = POINT{1000, 800};
    info.ptMinTrackSize = POINT{12, 34};
    SendMessageW(child, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMaxTrackSize.x, 50000);
    EXPECT_EQ(info.ptMaxTrackSize.y, 50000);
    EXPECT_EQ(info.ptMinTrackSize.x, 12);
    EXPECT_EQ(info.ptMinTrackSize.y, 34);
    EXPECT_EQ(events(), Events{});
}

TEST_F(AdoptedWindow, SetsItsCursorOnlyOverTheClientArea)
{
    // Loading the same system cursor again gives the same shared handle, which is why handles can
    // be compared directly here.
    const HCURSOR arrow = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    const HCURSOR cross = LoadCursorW(nullptr, MAKEINTRESOURCEW(32515));

    impl->setMouseCursorVisible(false);
    EXPECT_EQ(GetCursor(), nullptr) << "hidden at once";

    struct Case
    {
        const char* name;
        WORD hitTest;
        HCURSOR expected;
    };
    const Case cases[] = {
        {"client area", HTCLIENT, nullptr},
        {"border", HTBORDER, cross},
        {"caption", HTCAPTION, cross},
    };
    for (const Case& c : cases)
    {
        // Gives every row a known cursor that the library does not use. If it is still there after
        // the message, the library left the cursor alone; over the client area it must be replaced
        // by the hidden one, a null handle.
        SetCursor(cross);
        // The low word of lParam holds the hit-test result and decides the case; the high word
        // names the mouse message that caused it.
        SendMessageW(child, WM_SETCURSOR, reinterpret_cast<WPARAM>(child), MAKELPARAM(c.hitTest, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), c.expected) << c.name;
    }

    impl->setMouseCursorVisible(true);
    EXPECT_EQ(GetCursor(), arrow);
    // Another cursor is set first, so the arrow can only come back through the message and not
    // remain from the call above.
    SetCursor(cross);
    SendMessageW(child, WM_SETCURSOR, reinterpret_cast<WPARAM>(child), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), arrow);
}

TEST_F(AdoptedWindow, DestroyingTheNativeWindowFirstGivesTheCursorBack)
{
    // Hides the cursor and takes the capture, so that the window dies while it holds both. A
    // hidden cursor would otherwise stay hidden for the whole thread with no window left to show
    // it again.
    impl->setMouseCursorVisible(false);
    SetCapture(child);
    DestroyWindow(child);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
    EXPECT_EQ(GetCapture(), nullptr);
    impl.reset(); // restoring the procedure of a dead window fails quietly
}

// NOTE: the foreground window and the cursor clipping are shared by every
// process on the desktop, and test processes running beside this one take the
// foreground when they open their windows (Wine then drops the clipping). A
// check that depends on them is therefore retried a bounded number of times.
bool eventually(const std::function<bool()>& attempt)
{
    // With 20 ms between tries this gives up after about one second plus the time of the attempts.
    // The attempt runs anew each time, so it has to set up its own conditions and tolerate being
    // repeated.
    for (int tries = 0; tries < 50; ++tries)
    {
        if (attempt())
            return true;
        Sleep(20);
    }
    return false;
}

bool sameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Confining moves the real cursor into the window, so these windows sit in a
// corner of the screen where no other test puts one.
TEST(AdoptedWindowInACorner, ConfinesTheCursorToTheClientArea)
{
    qv::test::TestWindows windows;
    const HWND parent = windows.createTopLevel(400, 300, WS_OVERLAPPEDWINDOW, 1400, 650);
    const HWND child = windows.createChild(parent, 30, 40, 200, 150);
    const auto impl = std::make_unique<WindowImplWin32>(child);
    // This test has no fixture, so it brings its own conversion to screen coordinates.
    const auto toScreen = [child](int x, int y) {
        POINT point = {x, y};
        ClientToScreen(child, &point);
        return point;
    };

    RECT screen{};
    // Read before anything is confined, so this is the rectangle that every unconfined step must
    // return to.
    GetClipCursor(&screen);
    // Computed anew at each call, because the step that moves the window also moves the rectangle
    // expected of it.
    const auto clientOnScreen = [&toScreen] {
        const POINT topLeft = toScreen(0, 0);
        return RECT{topLeft.x, topLeft.y, topLeft.x + 200, topLeft.y + 150};
    };

    struct Step
    {
        const char* name;
        std::function<void()> action;
        bool confined;
    };
    // The steps build on each other and must stay in this order. The grab made in the first stays
    // requested while focus is lost, so regaining focus confines the cursor again without a new
    // request.
    const Step steps[] = {
        {"grabbed", [&] { impl->setMouseCursorGrabbed(true); }, true},
        {"focus lost", [&] { SendMessageW(child, WM_KILLFOCUS, 0, 0); }, false},
        {"focus gained", [&] { SendMessageW(child, WM_SETFOCUS, 0, 0); }, true},
        {"moved: the confinement follows", [&] { impl->setPosition(qv::Vector2i(50, 60)); }, true},
        {"released", [&] { impl->setMouseCursorGrabbed(false); }, false},
    };
    for (const Step& step : steps)
    {
        RECT clip{};
        const bool matched = eventually([&] {
            // The foreground is taken and the resulting messages are handled before the action.
            // Focus messages that arrived after it could otherwise undo the state that the step is
            // about to check.
            SetForegroundWindow(parent);
            qv::test::TestWindows::pumpMessages();
            step.action();
            GetClipCursor(&clip);
            return sameRect(clip, step.confined ? clientOnScreen() : screen);
        });
        EXPECT_TRUE(matched) << step.name << ": clip is " << clip.left << "," << clip.top << " - " << clip.right << ","
                             << clip.bottom;
    }
    takeEvents(*impl);
}

TEST_F(AdoptedWindow, PositionSizeAndTitle)
{
    // A child is positioned relative to its parent, so 15, 25 comes back as the parent's client
    // origin on the screen plus 15, 25.
    impl->setPosition(qv::Vector2i(15, 25));
    POINT parentOrigin = {0, 0};
    ClientToScreen(parent, &parentOrigin);
    EXPECT_EQ(impl->getPosition(), qv::Vector2i(parentOrigin.x + 15, parentOrigin.y + 25))
        << "set in the parent's client coordinates, read in screen coordinates";

    EXPECT_EQ(impl->getSize(), qv::Vector2u(200, 150));
    impl->setTitle(qv::UnicodeString(L"Pane \x00E9"));
    wchar_t title[32] = {};
    GetWindowTextW(child, title, 32);
    EXPECT_EQ(std::wstring(title), L"Pane \x00E9");
}

TEST(AdoptedTopLevelWindow, SetIconSwapsRedAndBlueAndSetsBothSizes)
{
    qv::test::TestWindows windows;
    const HWND window = windows.createTopLevel(100, 100);
    WindowImplWin32 impl(window);
    windows.clearRecorded();

    // Two pixels given as red, green, blue and alpha. CreateIcon wants blue first, so {10, 20, 30,
    // 40} has to arrive as {30, 20, 10, 40}, with alpha in place.
    const std::uint8_t pixels[] = {255, 0, 0, 255, 10, 20, 30, 40};
    impl.setIcon(2, 1, pixels);
    // The count is asserted because the lines below index the first entry.
    ASSERT_EQ(iconRequests.size(), 1u);
    EXPECT_EQ(iconRequests[0].width, 2);
    EXPECT_EQ(iconRequests[0].height, 1);
    EXPECT_EQ(iconRequests[0].planes, 1);
    EXPECT_EQ(iconRequests[0].bitsPerPixel, 32);
    EXPECT_FALSE(iconRequests[0].hasMask);
    EXPECT_EQ(iconRequests[0].pixels, (std::vector<BYTE>{0, 0, 255, 255, 30, 20, 10, 40}));

    const auto setIcons = windows.messagesFor(window, WM_SETICON);
    ASSERT_EQ(setIcons.size(), 2u);
    EXPECT_EQ(setIcons[0].wParam, static_cast<WPARAM>(ICON_BIG));
    EXPECT_EQ(setIcons[1].wParam, static_cast<WPARAM>(ICON_SMALL));
    EXPECT_NE(setIcons[0].lParam, 0);
    // One icon handle serves both sizes, so the library owns a single handle and has only one to
    // destroy later.
    EXPECT_EQ(setIcons[0].lParam, setIcons[1].lParam);
    const HICON first = reinterpret_cast<HICON>(setIcons[0].lParam);

    // The new icon replaces the old one, which must then be freed. GetIconInfo fails for a handle
    // that no longer exists, and the test uses that as its proof.
    impl.setIcon(2, 1, pixels);
    ICONINFO info{};
    EXPECT_FALSE(GetIconInfo(first, &info)) << "the previous icon was destroyed";
}

TEST(AdoptedTopLevelWindow, SetSizeGivesThatClientArea)
{
    qv::test::TestWindows windows;
    const HWND window = windows.createTopLevel(300, 200);
    WindowImplWin32 impl(window);
    // A top-level window is larger than its client area by frame and caption, so setSize has to
    // enlarge the window accordingly for 640 x 480 to be left inside.
    impl.setSize(qv::Vector2u(640, 480));
    EXPECT_EQ(impl.getSize(), qv::Vector2u(640, 480));
}

TEST(AdoptedTopLevelWindow, RequestFocusTakesTheForegroundFromItsOwnThread)
{
    qv::test::TestWindows windows;
    // A second window of the same thread holds the foreground first, so that the request has
    // something to take it from.
    const HWND other = windows.createTopLevel(100, 100);
    const HWND window = windows.createTopLevel(100, 100);
    WindowImplWin32 impl(window);

    // The foreground must be this thread's before the request (see eventually).
    const bool tookFocus = eventually([&] {
        SetForegroundWindow(other);
        qv::test::TestWindows::pumpMessages();
        // If the starting position was not reached, the attempt is abandoned before the request.
        // Success then needs a change from unfocused to focused after requestFocus.
        if (GetForegroundWindow() != other || impl.hasFocus())
            return false;
        impl.requestFocus();
        qv::test::TestWindows::pumpMessages();
        return impl.hasFocus();
    });
    EXPECT_TRUE(tookFocus);
}

// The application's pane may be an ANSI window (a "STATIC" made with
// CreateWindowExA): the library's procedure is installed as a Unicode one and
// Windows converts what it forwards to the previous, ANSI procedure.
TEST(AdoptedAnsiWindow, ReceivesUnicodeAndForwardsConvertedText)
{
    qv::test::HostWindow host(300, 200);
    const HWND pane = host.addPane(0, 0, 100, 80, qv::test::HostWindow::Ansi);
    ASSERT_NE(pane, nullptr);
    // Read with the ANSI function and later compared with a value from the same function, because
    // the Unicode variant may return a different handle for the same procedure.
    const LONG_PTR ansiProcedure = GetWindowLongPtrA(pane, GWLP_WNDPROC);
    {
        WindowImplWin32 impl(pane);
        // Windows treats a window as Unicode or ANSI according to the call that last installed its
        // procedure. As a result the code points above 0xFF sent below arrive unconverted.
        EXPECT_TRUE(IsWindowUnicode(pane));

        SendMessageW(pane, WM_CHAR, 0x00E9, 1);
        SendMessageW(pane, WM_CHAR, 0xD83D, 1);
        SendMessageW(pane, WM_CHAR, 0xDE00, 1);
        EXPECT_EQ(takeEvents(impl), (Events{"TextEntered U+E9", "TextEntered U+1F600"}));

        // The text is converted to ANSI on its way to the pane's procedure and back when it is
        // read, so it can use only characters that the ANSI code page contains.
        SendMessageW(pane, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"caf\x00E9"));
        wchar_t text[16] = {};
        GetWindowTextW(pane, text, 16);
        EXPECT_EQ(std::wstring(text), L"caf\x00E9") << "the STATIC procedure stored the text";
    }
    // The inner block has ended by now, so the implementation is gone and the pane must work as an
    // ANSI window again.
    EXPECT_EQ(GetWindowLongPtrA(pane, GWLP_WNDPROC), ansiProcedure) << "the pane's own procedure is back";
    SendMessageA(pane, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("back"));
    char text[16] = {};
    GetWindowTextA(pane, text, 16);
    EXPECT_EQ(std::string(text), "back");
}

// With a null handle there is no window to adopt, so the existing window must keep its procedure.
// Processing events then still dispatches whatever waits for the thread, but queues no events of
// its own.
TEST(NullWindowImpl, InstallsNothingAndPumpsTheThreadsMessages)
{
    qv::test::TestWindows windows;
    const HWND window = windows.createTopLevel(100, 100);
    windows.clearRecorded();
    WindowImplWin32 impl(nullptr);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC),
              reinterpret_cast<LONG_PTR>(qv::test::TestWindows::recordingProcedure()));

    PostMessageW(window, WM_APP, 1, 2);
    impl.processEvents();
    EXPECT_EQ(windows.messagesFor(window, WM_APP).size(), 1u);
    EXPECT_EQ(takeEvents(impl), Events{});
}

TEST_F(AdoptedWindow, ProcessEventsLeavesAnAdoptedWindowsMessagesToTheApplication)
{
    PostMessageW(child, WM_CLOSE, 0, 0);
    // Unlike the null window, an adopted one leaves the message loop to the application. The
    // posted WM_CLOSE stays in the thread's queue and becomes an event only when the test
    // dispatches it.
    impl->processEvents();
    EXPECT_EQ(events(), Events{});
    dispatchPosted();
    EXPECT_EQ(events(), Events{"Closed"});
}

TEST(WindowImplWin32Construction, SecondConstructionWritesNothingAboutDpiAwareness)
{
    qv::test::TestWindows windows;
    const HWND window = windows.createTopLevel(100, 100);
    // Started before the first construction, so neither the first nor the second may write
    // anything.
    qv::test::ErrCapture capture;
    {
        // Each implementation has a block of its own, so the first has put the window's procedure
        // back before the second replaces it.
        WindowImplWin32 first(window);
    }
    {
        WindowImplWin32 second(window);
    }
    EXPECT_EQ(capture.text(), "");
}

TEST(WindowImplWin32Construction, WindowProcOnAWindowWithoutImplementation)
{
    qv::test::TestWindows windows;
    const HWND window = windows.createTopLevel(100, 100);
    // Makes sure that the user data holds nothing that could be taken for an implementation, as
    // the procedure is called directly for a window that was never adopted.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    EXPECT_EQ(WindowImplWin32::windowProc(window, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(window)) << "WM_CLOSE is not handed to DefWindowProcW";
    // The keyboard menu command is answered with 0 and not passed on, because the default
    // procedure would enter the menu's own message loop.
    EXPECT_EQ(WindowImplWin32::windowProc(window, WM_SYSCOMMAND, SC_KEYMENU, 0), 0);
    // Other messages go to the default procedure, so calling that directly must give the same
    // answer.
    EXPECT_EQ(WindowImplWin32::windowProc(window, WM_NCHITTEST, 0, 0), DefWindowProcW(window, WM_NCHITTEST, 0, 0));
}
} // namespace
