// What a pane inside someone else's window asks for and answers: the
// keyboard focus, the keys of a dialog, keys ahead of the host's
// accelerators, dropped files and DPI changes.

#include <qova/window/Window.hpp>

#include "EventText.hpp"
#include "TestWindows.hpp"

#include "support/ImportSpy.hpp"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// These counts run for the life of the process and nothing resets them.
// TheKeyHookGoesWithTheLastWindowThatUsesIt compares them as absolute numbers, so it needs both to
// be zero when it starts.
int hooksSet = 0;
int hooksRemoved = 0;
} // namespace

QOVA_IMPORT_SPY("user32.dll", HHOOK, SetWindowsHookExW, (int kind, HOOKPROC procedure, HINSTANCE module, DWORD thread))
{
    const HHOOK hook = real(kind, procedure, module, thread);
    // Only a hook that was really installed counts, and only the message hook; other kinds pass
    // through uncounted.
    if (hook && kind == WH_GETMESSAGE)
        ++hooksSet;
    return hook;
}

QOVA_IMPORT_SPY("user32.dll", BOOL, UnhookWindowsHookEx, (HHOOK hook))
{
    const BOOL removed = real(hook);
    // The handle does not tell the kind of hook, so successful removals of other kinds would count
    // here too.
    if (removed)
        ++hooksRemoved;
    return removed;
}

namespace
{
// Named here, since older headers name them only for newer Windows versions.
constexpr UINT dpiChangedMessage = 0x02E0;            // WM_DPICHANGED
constexpr UINT dpiChangedAfterParentMessage = 0x02E3; // WM_DPICHANGED_AFTERPARENT

using qv::test::describe;
using Events = std::vector<std::string>;

// Empties the window's queue. Tests also call it for that effect alone, to drop the events of
// their own preparation.
Events takeEvents(qv::Window& window)
{
    Events events;
    qv::Event event;
    while (window.pollEvent(event))
        events.push_back(describe(event));
    return events;
}

// The events of the given type only; focus and activation bring others.
Events eventsOfType(qv::Window& window, qv::Event::EventType type)
{
    Events selected;
    qv::Event event;
    while (window.pollEvent(event))
    {
        // Events of other types are lost here, not kept: a later call for another type sees only
        // what has arrived since.
        if (event.type == type)
            selected.push_back(describe(event));
    }
    return selected;
}

// A host loop as programs write it: the messages that its accelerator table
// or its dialog navigation takes never reach DispatchMessage.
void runHostLoop(HWND host, HACCEL accelerators, bool dialog)
{
    MSG message;
    // Returns as soon as the thread's queue is empty instead of waiting, so the messages under
    // test must be posted before the call.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        if (accelerators && TranslateAcceleratorW(host, accelerators, &message))
            continue;
        if (dialog && IsDialogMessageW(host, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void postKey(HWND window, UINT virtualKey)
{
    // The scan code goes into bits 16 to 23 and the repeat count of 1 into the low word. The
    // release also sets bits 30 and 31, for a key that was down and is going up. Scan code 0x0F
    // thus gives 0x000F0001 for the press and 0xC00F0001 for the release. Both are posted, not
    // sent, because accelerators and dialog navigation see only messages that come through the
    // loop.
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC)) << 16;
    PostMessageW(window, WM_KEYDOWN, virtualKey, scan | 1);
    PostMessageW(window, WM_KEYUP, virtualKey, scan | 1 | (LPARAM(3) << 30));
}

// A host window with a pane of 200 x 150 at (30, 40), and a button beside it;
// both take the focus by Tab.
class PaneInHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetCursorPos(1900, 1060);
        host = windows.createTopLevel(600, 400);
        pane = windows.createChild(host, 30, 40, 200, 150, WS_VISIBLE | WS_TABSTOP);
        button = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 300, 40, 80, 30, host,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        qv::test::TestWindows::pumpMessages();
    }

    // Adopts the pane and then removes the traces of doing so: pending messages are pumped first,
    // since they may still add events and records, and only then are both emptied. Tests call it
    // again to adopt the same pane with a changed setting. A failed assertion leaves only this
    // function, not the test that called it.
    void adopt()
    {
        window.create(pane);
        ASSERT_TRUE(window.isOpen());
        qv::test::TestWindows::pumpMessages();
        takeEvents(window);
        windows.clearRecorded();
    }

    // Members are destroyed in reverse order, so the library's window lets go of the pane before
    // the test windows go.
    qv::test::TestWindows windows;
    HWND host = nullptr;
    HWND pane = nullptr;
    HWND button = nullptr;
    qv::Window window;
};

TEST_F(PaneInHost, AClickGivesThePaneTheFocusOnlyWhenAsked)
{
    for (const bool focusOnClick : {false, true})
    {
        SCOPED_TRACE(focusOnClick ? "focus on click" : "no focus on click");
        window.setFocusOnClick(focusOnClick);
        adopt();
        // The focus starts on the button, so only the click can bring it to the pane.
        SetFocus(button);
        // The position is relative to the pane's client area, hence "at 20,30" in the event.
        // Windows sends no WM_MOUSEACTIVATE for a posted click, so the focus has to come from the
        // handling of the button message itself.
        PostMessageW(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 30));
        PostMessageW(pane, WM_LBUTTONUP, 0, MAKELPARAM(20, 30));
        runHostLoop(host, nullptr, false);
        EXPECT_EQ(GetFocus() == pane, focusOnClick);
        EXPECT_EQ(window.hasFocus(), focusOnClick);
        EXPECT_EQ(eventsOfType(window, qv::Event::MouseButtonPressed), Events{"MouseButtonPressed button 0 at 20,30"})
            << "the click reaches the program in either case";
    }
}

TEST_F(PaneInHost, RequestFocusGivesThePaneTheKeyboard)
{
    adopt();
    SetFocus(button);
    EXPECT_FALSE(window.hasFocus());
    window.requestFocus();
    qv::test::TestWindows::pumpMessages();
    EXPECT_EQ(GetFocus(), pane);
    EXPECT_TRUE(window.hasFocus());
    EXPECT_EQ(eventsOfType(window, qv::Event::GainedFocus), Events{"GainedFocus"});
}

// A pane class that eats clicks on an inactive window (as some panels do):
// with focus on click the click both activates and reaches the pane.
LRESULT CALLBACK eatingClicks(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEACTIVATE)
        return MA_NOACTIVATEANDEAT;
    // Everything else goes on to the recording procedure, so the pane otherwise behaves like the
    // other test panes.
    return CallWindowProcW(qv::test::TestWindows::recordingProcedure(), window, message, wParam, lParam);
}

TEST_F(PaneInHost, MouseActivateIsAnsweredSoThatTheClickReachesThePane)
{
    // Set before the adoption, so that this is the pane's own procedure when the library takes the
    // window over.
    SetWindowLongPtrW(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&eatingClicks));
    for (const bool focusOnClick : {false, true})
    {
        window.setFocusOnClick(focusOnClick);
        adopt();
        const LRESULT answer =
            SendMessageW(pane, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(host), MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
        // Without focus on click the pane's own answer stands; with it, the answer that would eat
        // the click is replaced by one that activates and lets it through.
        EXPECT_EQ(answer, focusOnClick ? MA_ACTIVATE : MA_NOACTIVATEANDEAT) << "focus on click " << focusOnClick;
    }
}

TEST_F(PaneInHost, WantedKeysAreAddedToTheDialogCode)
{
    struct Case
    {
        unsigned int keys;
        UINT key; // the key message the dialog asks about
        LRESULT expected;
    };
    // The pane's own answer is 0, as the first case shows, so each expected value is what the
    // wanted keys add. Enter has no flag of its own in the dialog code and is claimed per message:
    // asked about VK_RETURN the pane answers DLGC_WANTMESSAGE, asked about VK_TAB it answers 0.
    // DLGC_WANTALLKEYS in the last case is the same bit as DLGC_WANTMESSAGE.
    const Case cases[] = {
        {0, VK_TAB, 0},
        {qv::Window::WantArrows, VK_LEFT, DLGC_WANTARROWS},
        {qv::Window::WantTab, VK_TAB, DLGC_WANTTAB},
        {qv::Window::WantChars, 'A', DLGC_WANTCHARS},
        {qv::Window::WantEnter, VK_RETURN, DLGC_WANTMESSAGE},
        {qv::Window::WantEnter, VK_TAB, 0},
        {qv::Window::WantArrows | qv::Window::WantTab, VK_TAB, DLGC_WANTARROWS | DLGC_WANTTAB},
        {qv::Window::WantAll, VK_ESCAPE, DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS | DLGC_WANTALLKEYS},
    };
    adopt();
    for (const Case& c : cases)
    {
        window.setWantedKeys(c.keys);
        // The dialog manager passes the key in wParam and a pointer to the message it is about to
        // handle in lParam; the question is put the same way here.
        MSG asked = {pane, WM_KEYDOWN, c.key, 0, 0, {0, 0}};
        const LRESULT code = SendMessageW(pane, WM_GETDLGCODE, c.key, reinterpret_cast<LPARAM>(&asked));
        EXPECT_EQ(code, c.expected) << "keys " << c.keys << ", key " << c.key;
    }
    window.setWantedKeys(0);
    // The records were cleared in adopt(), so the count is one message per case.
    EXPECT_EQ(windows.messagesFor(pane, WM_GETDLGCODE).size(), std::size(cases))
        << "the pane's own procedure is asked every time";
}

TEST_F(PaneInHost, InADialogTabReachesThePaneOnlyWhenItWantsIt)
{
    for (const bool wantsTab : {false, true})
    {
        SCOPED_TRACE(wantsTab ? "wants Tab" : "wants nothing");
        window.setWantedKeys(wantsTab ? qv::Window::WantTab : 0u);
        adopt();
        SetFocus(pane);
        takeEvents(window);
        postKey(pane, VK_TAB);
        runHostLoop(host, nullptr, true);
        // IsDialogMessage asks the pane for its dialog code first. If Tab is not wanted, it moves
        // the focus to the button and the key is never dispatched, so no KeyPressed arrives.
        EXPECT_EQ(GetFocus(), wantsTab ? pane : button);
        EXPECT_EQ(eventsOfType(window, qv::Event::KeyPressed).size(), wantsTab ? 1u : 0u);
    }
}

TEST_F(PaneInHost, KeysBeforeHostGetPastTheHostsAccelerators)
{
    const WORD saveCommand = 4321;
    // FVIRTKEY without modifier flags matches a plain S, which is what postKey sends.
    ACCEL accelerator = {FVIRTKEY, 'S', saveCommand};
    const HACCEL accelerators = CreateAcceleratorTableW(&accelerator, 1);
    ASSERT_NE(accelerators, nullptr);
    for (const bool keysBeforeHost : {false, true})
    {
        SCOPED_TRACE(keysBeforeHost ? "keys before the host" : "keys after the host");
        window.setKeysBeforeHost(keysBeforeHost);
        adopt();
        SetFocus(pane);
        takeEvents(window);
        windows.clearRecorded();
        postKey(pane, 'S');
        runHostLoop(host, accelerators, false);

        std::size_t commands = 0;
        // The host may get other WM_COMMAND messages, so only those with the accelerator's
        // identifier in the low word count.
        for (const auto& command : windows.messagesFor(host, WM_COMMAND))
            commands += LOWORD(command.wParam) == saveCommand ? 1 : 0;
        // A message hook runs while PeekMessage takes the key from the queue, before the loop
        // reaches TranslateAccelerator. The key therefore goes either to the pane as an event or
        // to the host as a command, never to both.
        EXPECT_EQ(commands, keysBeforeHost ? 0u : 1u);
        EXPECT_EQ(eventsOfType(window, qv::Event::KeyPressed),
                  keysBeforeHost ? Events{qv::test::keyText("KeyPressed", qv::Key::S)} : Events{});
    }
    DestroyAcceleratorTable(accelerators);
}

TEST_F(PaneInHost, TheKeyHookGoesWithTheLastWindowThatUsesIt)
{
    const HWND second = windows.createChild(host, 250, 200, 100, 100);
    {
        window.setKeysBeforeHost(true);
        adopt();
        qv::Window other;
        other.setKeysBeforeHost(true);
        other.create(second);
        EXPECT_EQ(hooksSet, 1) << "one hook per thread";
        window.create(nullptr); // releases the first adoption; an error line is expected and not checked
        // The other window still needs the hook, so releasing the first must leave it in place; it
        // goes when the other is destroyed at the end of this block.
        EXPECT_EQ(hooksRemoved, 0);
    }
    EXPECT_EQ(hooksRemoved, 1);

    // A pane destroyed under its window takes the hook with it.
    window.create(second);
    // The setting outlived the released adoption, so adopting again installs a new hook without
    // another call to setKeysBeforeHost.
    EXPECT_EQ(hooksSet, 2);
    DestroyWindow(second);
    EXPECT_EQ(hooksRemoved, 2);
    window.setKeysBeforeHost(false);
    // The hook went with the pane, so switching the setting off now must not remove it a second
    // time.
    EXPECT_EQ(hooksRemoved, 2);
}

// A drop as the shell hands it over: a DROPFILES header, then the names,
// each ending in a null, and one more null.
HGLOBAL makeDrop(const std::vector<std::wstring>& names, POINT point)
{
    // Starts at 1 for the null that closes the list. The single name C:\a.png has 8 characters, so
    // it needs 8 + 1 + 1 = 10.
    std::size_t characters = 1;
    for (const std::wstring& name : names)
        characters += name.size() + 1;
    // GHND zeroes the block, which supplies that closing null; the loop below writes only the
    // names with their own nulls.
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + characters * sizeof(wchar_t));
    auto* const header = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset of the names from the start of the block, here directly behind the header.
    header->pFiles = sizeof(DROPFILES);
    header->pt = point;
    // The point is in client coordinates, so it can be compared with the event's position
    // unchanged.
    header->fNC = FALSE;
    header->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(header + 1);
    for (const std::wstring& name : names)
    {
        std::memcpy(text, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
        text += name.size() + 1;
    }
    GlobalUnlock(memory);
    // The block passes to the caller, and whoever handles WM_DROPFILES has to free it.
    return memory;
}

TEST_F(PaneInHost, DroppedFilesArriveAsUtf8WithTheirPosition)
{
    window.setAcceptsDroppedFiles(true);
    adopt();
    EXPECT_NE(GetWindowLongPtrW(pane, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);

    // 照片 Φωτογραφία.png, and a folder of Greek and Chinese.
    const std::wstring photo = L"C:\\\x7167\x7247 \x03A6\x03C9\x03C4\x03BF\x03B3\x03C1\x03B1\x03C6\x03AF\x03B1.png";
    const std::wstring other = L"C:\\\x03B1\x03B2\\\x4E2D\x6587.jpg";
    PostMessageW(pane, WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop({photo, other}, POINT{12, 34})), 0);
    runHostLoop(host, nullptr, false);

    EXPECT_EQ(windows.messagesFor(pane, WM_DROPFILES).size(), 0u) << "the drop was read and freed by the library";
    qv::Event event;
    // Polled without a filter: adopt() emptied the queue, so the drop must be the first event.
    ASSERT_TRUE(window.pollEvent(event));
    EXPECT_EQ(describe(event), "FilesDropped 2 at 12,34");
    // The same names in UTF-8; U+7167, for example, becomes E7 85 A7.
    const std::vector<std::string> expected = {
        "C:\\\xE7\x85\xA7\xE7\x89\x87 "
        "\xCE\xA6\xCF\x89\xCF\x84\xCE\xBF\xCE\xB3\xCF\x81\xCE\xB1\xCF\x86\xCE\xAF\xCE\xB1.png",
        "C:\\\xCE\xB1\xCE\xB2\\\xE4\xB8\xAD\xE6\x96\x87.jpg"};
    EXPECT_EQ(window.getDroppedFiles(), expected);

    window.create(nullptr);
    EXPECT_EQ(GetWindowLongPtrW(pane, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0) << "the style goes with the adoption";
}

TEST_F(PaneInHost, WithoutAcceptingFilesTheDropStaysTheProgramsOwn)
{
    adopt();
    const HGLOBAL drop = makeDrop({L"C:\\a.png"}, POINT{1, 2});
    PostMessageW(pane, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    runHostLoop(host, nullptr, false);
    EXPECT_EQ(windows.messagesFor(pane, WM_DROPFILES).size(), 1u);
    EXPECT_EQ(eventsOfType(window, qv::Event::FilesDropped), Events{});
    EXPECT_TRUE(window.getDroppedFiles().empty());
    // The recording procedure only notes the message, so the block is still the test's to free.
    GlobalFree(drop);
}

TEST_F(PaneInHost, ATopLevelWindowTakesTheSuggestedRectangleOfADpiChange)
{
    qv::Window top;
    top.create(host);
    ASSERT_TRUE(top.isOpen());
    takeEvents(top);
    RECT suggested = {120, 90, 120 + 900, 90 + 600};
    // Both halves of wParam carry the new DPI, and 144 / 96 gives the scale of 1.5 expected below.
    // SendMessage returns after the window has handled the change, so its rectangle can be read at
    // once.
    SendMessageW(host, dpiChangedMessage, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    GetWindowRect(host, &now);
    EXPECT_EQ(now.left, suggested.left);
    EXPECT_EQ(now.top, suggested.top);
    EXPECT_EQ(now.right, suggested.right);
    EXPECT_EQ(now.bottom, suggested.bottom);
    EXPECT_EQ(eventsOfType(top, qv::Event::DpiChanged), Events{"DpiChanged scale 1.5"});
    EXPECT_EQ(windows.messagesFor(host, dpiChangedMessage).size(), 1u) << "the program's procedure hears of it too";
}

TEST_F(PaneInHost, AChildPaneHearsOfADpiChangeAfterItsParent)
{
    adopt();
    // The message for a child carries no DPI, and the real one does not change here, so the event
    // must repeat the scale read beforehand.
    const float scale = window.getDpiScale();
    EXPECT_GT(scale, 0.f);
    SendMessageW(pane, dpiChangedAfterParentMessage, 0, 0);
    // Formatted through a stream as in describe(), so that both texts round the number alike.
    std::ostringstream expected;
    expected << "DpiChanged scale " << scale;
    EXPECT_EQ(eventsOfType(window, qv::Event::DpiChanged), Events{expected.str()});
}
} // namespace
