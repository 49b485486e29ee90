// Adoption seen from the application: windows of the application's own class
// whose procedure keeps the application's object in GWLP_USERDATA, subclass
// chains, icons, the cursor, and adoptions that cannot happen.

#include "window/win32/AdoptionRecord.hpp"
#include "window/win32/WindowImplWin32.hpp"

#include "EventText.hpp"

#include "support/ErrCapture.hpp"
#include "support/ImportSpy.hpp"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Spies on four user32 calls the library makes; each records and forwards.
namespace
{
// For each ClipCursor call: whether it freed the cursor (a null rectangle).
std::vector<bool> clipCursorCalls;
// SetUp empties this, and tests that judge one stretch of code clear it again just before that
// stretch.
std::vector<HWND> destroyWindowCalls;

// For each CreateIcon call while iconWatched is set: whether the icon that
// window showed at that moment was still a valid icon.
HWND iconWatched = nullptr;
// A window that showed no icon at that moment counts as true, because there was nothing that could
// have been destroyed too early.
std::vector<bool> shownIconValidAtCreation;

// GetIconInfo serves as the probe: it fails for a handle whose icon has been destroyed. A null
// icon counts as not valid.
bool isValidIcon(HICON icon)
{
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return false;
    // GetIconInfo hands out fresh copies of both bitmaps, which the caller has to delete, or each
    // check would leak two GDI objects.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return true;
}

// A chain of procedures that calls itself is cut off at a depth that no real
// chain reaches, so that it fails the test instead of overflowing the stack.
int forwardingDepth = 0;
// Stays set once the limit was hit, so TearDown can still report it after the chain has unwound.
bool runawayChain = false;
} // namespace

QOVA_IMPORT_SPY("user32.dll", BOOL, ClipCursor, (const RECT* rect))
{
    clipCursorCalls.push_back(rect == nullptr);
    return real(rect);
}

QOVA_IMPORT_SPY("user32.dll", BOOL, DestroyWindow, (HWND window))
{
    destroyWindowCalls.push_back(window);
    return real(window);
}

// The shown icon is checked before the call is forwarded, so the entry describes the moment when
// the new icon does not exist yet. If the old icon had been destroyed first, the window would
// still name its handle and the entry would be false.
QOVA_IMPORT_SPY("user32.dll", HICON, CreateIcon,
                (HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPerPixel, const BYTE* mask,
                 const BYTE* pixels))
{
    if (iconWatched)
    {
        const auto shown = reinterpret_cast<HICON>(SendMessageW(iconWatched, WM_GETICON, ICON_BIG, 0));
        shownIconValidAtCreation.push_back(!shown || isValidIcon(shown));
    }
    return real(instance, width, height, planes, bitsPerPixel, mask, pixels);
}

QOVA_IMPORT_SPY("user32.dll", LRESULT, CallWindowProcW,
                (WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam))
{
    // The depth counts nested calls only, since it is lowered again after each return. Depths 0 to
    // 63 are forwarded; the next nested call returns 0 without forwarding, and the whole chain
    // unwinds.
    if (forwardingDepth >= 64)
    {
        runawayChain = true;
        return 0;
    }
    ++forwardingDepth;
    const LRESULT result = real(procedure, window, message, wParam, lParam);
    --forwardingDepth;
    return result;
}

namespace
{
using qv::priv::WindowImplWin32;
using Events = std::vector<std::string>;

// Empties the queue, so a later call returns only what arrived since this one.
Events takeEvents(qv::priv::WindowImpl& impl)
{
    Events events;
    qv::Event event;
    while (impl.popEvent(event))
        events.push_back(qv::test::describe(event));
    return events;
}

// The application's own object for one window, which its procedure finds in
// GWLP_USERDATA, as in the classic Win32 pattern.
struct AppWindowState
{
    // Reading with [] gives 0 for a message that never came, so tests can also compare against
    // zero.
    std::map<UINT, int> received;
};

// The procedure looks its user data up here before it follows the pointer. A foreign value is
// therefore counted and never dereferenced.
std::set<const AppWindowState*> liveStates;
// Messages for which the application's procedure found something else than
// one of its objects in its user data.
int foreignUserData = 0;

constexpr LRESULT AppAnswer = 0xA990;
const wchar_t* const appClassName = L"QOVA_AppWindow";

LRESULT CALLBACK appProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The object's address arrives with WM_NCCREATE. Messages that Windows sends before it, such
    // as WM_GETMINMAXINFO, find null user data and are counted nowhere.
    if (message == WM_NCCREATE)
    {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* const state = reinterpret_cast<AppWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state && liveStates.count(state))
        ++state->received[message];
    else if (state)
        ++foreignUserData;

    // The message is already counted at this point. The unusual answer shows the sender that the
    // message went all the way down to this procedure and that the result came back unchanged.
    if (message == WM_APP)
        return AppAnswer;
    // Closing and the keyboard menu stay out of the tests.
    if (message == WM_CLOSE || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR)
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

// A subclass that the application installs over whatever the window has.
WNDPROC subclassed = nullptr;
// Shared by both subclass procedures below. It counts messages of any kind, so tests either reset
// it or compare it right after a known number of messages.
int subclassReceived = 0;

// Needs subclassed to hold the procedure that SetWindowLongPtrW returned when this one was
// installed. The forwarding goes through CallWindowProcW, so the spy sees its depth as well.
LRESULT CALLBACK appSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    ++subclassReceived;
    return CallWindowProcW(subclassed, window, message, wParam, lParam);
}

// comctl32 keeps the subclasses it installs behind one procedure of its own,
// and when the last one is removed it puts back the procedure it had found,
// whatever the window's procedure is at that moment.
LRESULT CALLBACK commonControlsSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR)
{
    ++subclassReceived;
    return DefSubclassProc(window, message, wParam, lParam);
}

// TRUE keeps the enumeration going, so the counter ends at the number of properties.
BOOL CALLBACK countProperty(HWND, LPWSTR, HANDLE, ULONG_PTR counter)
{
    ++*reinterpret_cast<int*>(counter);
    return TRUE;
}

// A window without properties never reaches the callback and gives 0. Tests take this count before
// an adoption and expect the same number after the release.
int countProperties(HWND window)
{
    int count = 0;
    EnumPropsExW(window, &countProperty, reinterpret_cast<LPARAM>(&count));
    return count;
}

LONG_PTR procedureOf(HWND window)
{
    return GetWindowLongPtrW(window, GWLP_WNDPROC);
}

// Windows of the application's class, with a cross as the class cursor. The
// real cursor is parked in the screen's bottom-right corner, away from them.
// (Not a HostWindow: the class procedure reads its own state from GWLP_USERDATA.)
class AppWindows : public ::testing::Test
{
protected:
    // The counters are globals that outlive a test, so each test starts by clearing them. The
    // class is registered anew each time too, which fails if an earlier test left it registered.
    void SetUp() override
    {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &appProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32515));
        windowClass.lpszClassName = appClassName;
        ASSERT_NE(RegisterClassW(&windowClass), 0);
        SetCursorPos(1900, 1060);
        foreignUserData = 0;
        runawayChain = false;
        subclassReceived = 0;
        clipCursorCalls.clear();
        destroyWindowCalls.clear();
        shownIconValidAtCreation.clear();
    }

    // The order matters: windows go first, then the class, then the addresses of the states.
    // Windows still send messages while they are destroyed, and with the addresses already gone
    // these would count as foreign user data.
    void TearDown() override
    {
        iconWatched = nullptr;
        // Newest first destroys a child before its parent. IsWindow passes over windows that a
        // test has already destroyed itself.
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        {
            if (IsWindow(*it))
                DestroyWindow(*it);
        }
        pump();
        // A class cannot be unregistered while one of its windows exists, so this has to follow
        // the loop above.
        UnregisterClassW(appClassName, GetModuleHandleW(nullptr));
        for (const AppWindowState& state : states)
            liveStates.erase(&state);
        EXPECT_EQ(foreignUserData, 0) << "the application's procedure always found its own object";
        EXPECT_FALSE(runawayChain) << "a window procedure forwarded to itself without end";
    }

    HWND create(DWORD style, int x, int y, int width, int height, HWND parent = nullptr)
    {
        // The state must be in liveStates before CreateWindowExW, because the procedure already
        // receives messages during that call and looks its object up there.
        states.emplace_back();
        liveStates.insert(&states.back());
        const HWND window = CreateWindowExW(0, appClassName, L"QOVA app", style, x, y, width, height, parent, nullptr,
                                            GetModuleHandleW(nullptr), &states.back());
        windows.push_back(window);
        // Messages posted during creation are handled here, so they do not turn up later among the
        // ones a test counts.
        pump();
        return window;
    }

    HWND createTopLevel() { return create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200); }

    // The parent is listed before the pane, which lets TearDown remove the pane first. Only the
    // pane is returned.
    HWND createPane()
    {
        const HWND parent = createTopLevel();
        return create(WS_CHILD | WS_VISIBLE, 10, 10, 120, 90, parent);
    }

    // Works only for an existing window made by create, whose user data still holds the
    // application's object; the pointer is not checked.
    static AppWindowState& stateOf(HWND window)
    {
        return *reinterpret_cast<AppWindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }

    // Does not wait: it returns as soon as the thread's queue is empty. The null window filter
    // takes messages for all windows of this thread.
    static void pump()
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    // A list keeps its elements in place as it grows. The windows hold the addresses of these
    // states, which a vector would invalidate when it reallocates.
    std::list<AppWindowState> states;
    std::vector<HWND> windows;
};

TEST_F(AppWindows, TheApplicationKeepsItsUserData)
{
    const HWND pane = createPane();
    AppWindowState* const own = &stateOf(pane);
    const LONG_PTR procedure = procedureOf(pane);
    // The procedure and the property count are read before the adoption, as the values that the
    // release has to bring back.
    const int properties = countProperties(pane);
    {
        WindowImplWin32 impl(pane);
        EXPECT_EQ(GetWindowLongPtrW(pane, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(own));

        // The low word is a repeat count of 1 and the next byte is the scan code 0x1E. The message
        // is sent directly and skips TranslateMessage, so no WM_CHAR follows and exactly one event
        // is expected.
        SendMessageW(pane, WM_KEYDOWN, 'A', 0x001E0001);
        EXPECT_EQ(takeEvents(impl), Events{qv::test::keyText("KeyPressed", qv::Key::A)});
        EXPECT_EQ(own->received[WM_KEYDOWN], 1);
        EXPECT_EQ(SendMessageW(pane, WM_APP, 0, 0), AppAnswer);
    }
    EXPECT_EQ(GetWindowLongPtrW(pane, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(own));
    EXPECT_EQ(procedureOf(pane), procedure);
    EXPECT_EQ(countProperties(pane), properties) << "the library leaves no property behind";
    EXPECT_EQ(SendMessageW(pane, WM_APP, 0, 0), AppAnswer);
    // One WM_APP was sent during the adoption and one after it.
    EXPECT_EQ(own->received[WM_APP], 2);
}

TEST_F(AppWindows, TwoAdoptionsOfOnePaneBothWorkAndReleaseInEitherOrder)
{
    for (const bool newerFirst : {false, true})
    {
        SCOPED_TRACE(newerFirst ? "the newer adoption released first" : "the older adoption released first");
        const HWND pane = createPane();
        AppWindowState& own = stateOf(pane);
        const LONG_PTR procedure = procedureOf(pane);
        const int properties = countProperties(pane);

        auto older = std::make_unique<WindowImplWin32>(pane);
        auto newer = std::make_unique<WindowImplWin32>(pane);
        // One message has to give an event in both queues and still reach the application only
        // once.
        SendMessageW(pane, WM_CHAR, 'a', 1);
        ASSERT_FALSE(runawayChain);
        EXPECT_EQ(takeEvents(*older), Events{"TextEntered U+61"});
        EXPECT_EQ(takeEvents(*newer), Events{"TextEntered U+61"});
        EXPECT_EQ(own.received[WM_CHAR], 1) << "the application's procedure gets the message once";

        // The references choose the order: with newerFirst, first is newer and second is older.
        // The remaining steps are then the same for both rounds.
        std::unique_ptr<WindowImplWin32>& first = newerFirst ? newer : older;
        std::unique_ptr<WindowImplWin32>& second = newerFirst ? older : newer;
        first.reset();
        // The implementation that is left must still get its events, whether the one released was
        // above or below it.
        SendMessageW(pane, WM_CHAR, 'b', 1);
        EXPECT_EQ(takeEvents(*second), Events{"TextEntered U+62"});
        EXPECT_EQ(own.received[WM_CHAR], 2);

        second.reset();
        EXPECT_EQ(procedureOf(pane), procedure) << "the pane's own procedure is back";
        EXPECT_EQ(countProperties(pane), properties);
        EXPECT_EQ(SendMessageW(pane, WM_APP, 0, 0), AppAnswer);
    }
}

TEST_F(AppWindows, APaneCarriesEightAdoptionsAndRefusesANinth)
{
    const HWND pane = createPane();
    AppWindowState& own = stateOf(pane);
    const LONG_PTR procedure = procedureOf(pane);
    const int properties = countProperties(pane);
    // Filled up to AdoptionSlotCount, so the next adoption is the first one that finds no room.
    std::vector<std::unique_ptr<WindowImplWin32>> adoptions;
    for (unsigned int i = 0; i < qv::priv::AdoptionSlotCount; ++i)
        adoptions.push_back(std::make_unique<WindowImplWin32>(pane));
    {
        qv::test::ErrCapture capture;
        destroyWindowCalls.clear();
        // The constructor does not throw when the adoption is refused. The object exists, but the
        // character sent below gives it no events.
        WindowImplWin32 ninth(pane);
        EXPECT_EQ(capture.lines(),
                  std::vector<std::string>{"Failed to adopt the window: it carries 8 adoptions already"});
        SendMessageW(pane, WM_CHAR, 'c', 1);
        EXPECT_EQ(takeEvents(ninth), Events{});
    }
    // Read after the ninth object is gone, so a DestroyWindow from its destructor would show here.
    EXPECT_EQ(destroyWindowCalls, std::vector<HWND>{});
    // The refused adoption must not disturb the others: each of the eight holds the character
    // exactly once.
    for (const auto& adoption : adoptions)
        EXPECT_EQ(takeEvents(*adoption), Events{"TextEntered U+63"});
    EXPECT_EQ(own.received[WM_CHAR], 1);

    // Released from the middle outwards.
    for (const std::size_t index : {3, 4, 2, 5, 1, 6, 0, 7})
        adoptions[index].reset();
    // After releases in a mixed order, the pane's own procedure and its former property count must
    // both be back.
    EXPECT_EQ(procedureOf(pane), procedure);
    EXPECT_EQ(countProperties(pane), properties);
    EXPECT_EQ(SendMessageW(pane, WM_APP, 0, 0), AppAnswer);
}

// The application subclasses the pane while it is adopted and releases the
// library before it removes its own subclass, or destroys the pane.
TEST_F(AppWindows, ASubclassInstalledAfterAdoptionKeepsReceivingAfterRelease)
{
    struct Case
    {
        const char* name;
        bool destroyThePane;
    };
    const Case cases[] = {{"the application removes its subclass", false}, {"the pane is destroyed", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HWND pane = createPane();
        AppWindowState& own = stateOf(pane);
        const LONG_PTR procedure = procedureOf(pane);
        const int properties = countProperties(pane);

        auto impl = std::make_unique<WindowImplWin32>(pane);
        // The call returns the library's procedure, which the adoption has just installed, so the
        // subclass forwards to the library and the library to the application.
        subclassed = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&appSubclassProc)));
        // The library is no longer at the top of the chain. Putting the old procedure back now
        // would cut the application's subclass off.
        impl.reset();
        EXPECT_EQ(procedureOf(pane), reinterpret_cast<LONG_PTR>(&appSubclassProc)) << "the subclass stays";

        // Earlier messages may already have been counted, so the count restarts and the WM_APP
        // below has to be the only one.
        subclassReceived = 0;
        EXPECT_EQ(SendMessageW(pane, WM_APP, 0, 0), AppAnswer);
        EXPECT_EQ(subclassReceived, 1);
        EXPECT_EQ(own.received[WM_APP], 1) << "the library's procedure passes the message on";

        if (c.destroyThePane)
        {
            DestroyWindow(pane);
            // One message was the WM_APP above; whatever exceeds it came from the destruction.
            EXPECT_GT(subclassReceived, 1) << "the subclass saw the pane go";
            continue;
        }
        // The application puts back what it found, which is the library's procedure although its
        // implementation is gone. The next message passes through that procedure and lets it
        // remove itself, so the procedure can be compared only after the WM_APP.
        SetWindowLongPtrW(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassed));
        EXPECT_EQ(SendMessageW(pane, WM_APP, 0, 0), AppAnswer);
        EXPECT_EQ(own.received[WM_APP], 2);
        EXPECT_EQ(procedureOf(pane), procedure) << "the library's procedure stepped out at the next message";
        EXPECT_EQ(countProperties(pane), properties);
    }
}

// The chain is: the newer adoption, the application's subclass, the older
// adoption, the pane's own procedure. The older one goes first.
TEST_F(AppWindows, ASubclassBetweenTwoAdoptions)
{
    const HWND pane = createPane();
    AppWindowState& own = stateOf(pane);
    const LONG_PTR procedure = procedureOf(pane);
    const int properties = countProperties(pane);

    // The order of these three installations builds the chain, each new procedure going on top of
    // the one before.
    auto older = std::make_unique<WindowImplWin32>(pane);
    subclassed =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&appSubclassProc)));
    auto newer = std::make_unique<WindowImplWin32>(pane);

    SendMessageW(pane, WM_CHAR, 'a', 1);
    EXPECT_EQ(takeEvents(*older), Events{"TextEntered U+61"});
    EXPECT_EQ(takeEvents(*newer), Events{"TextEntered U+61"});
    EXPECT_EQ(subclassReceived, 1);
    EXPECT_EQ(own.received[WM_CHAR], 1);

    // The older adoption lies under the subclass and cannot be taken out of the chain here. The
    // subclass count goes from 1 for the character to 2 for the WM_NULL, then to 3 for the next
    // character.
    older.reset();
    EXPECT_EQ(subclassReceived, 2) << "the release sent one WM_NULL down the chain, to see if it is still there";
    EXPECT_EQ(own.received[WM_NULL], 1);
    SendMessageW(pane, WM_CHAR, 'b', 1);
    EXPECT_EQ(takeEvents(*newer), Events{"TextEntered U+62"});
    EXPECT_EQ(subclassReceived, 3);
    EXPECT_EQ(own.received[WM_CHAR], 2);

    // The newer adoption is at the top, so its release can put the subclass back directly. The
    // count rises only from 3 to 4, by the WM_APP below, so this release sends nothing through the
    // subclass.
    newer.reset();
    EXPECT_EQ(procedureOf(pane), reinterpret_cast<LONG_PTR>(&appSubclassProc));
    EXPECT_EQ(SendMessageW(pane, WM_APP, 0, 0), AppAnswer);
    EXPECT_EQ(subclassReceived, 4);
    EXPECT_EQ(own.received[WM_APP], 1);

    // This uncovers the procedure of the older adoption, released long before. It still forwards
    // the next message, which is why the application counts a second WM_APP, and is gone
    // afterwards.
    SetWindowLongPtrW(pane, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassed));
    EXPECT_EQ(SendMessageW(pane, WM_APP, 0, 0), AppAnswer);
    EXPECT_EQ(own.received[WM_APP], 2);
    EXPECT_EQ(procedureOf(pane), procedure);
    EXPECT_EQ(countProperties(pane), properties);
}

// Twenty rounds on one pane, each adopted and released, with a comctl32
// subclass added and removed around the adoption.
TEST_F(AppWindows, CommonControlsSubclassesLeaveNoAdoptionBehind)
{
    struct Case
    {
        const char* name;
        bool subclassFirst;
    };
    // In the first case, removing the subclass puts back the application's procedure and cuts the
    // living adoption out of the chain. In the second, it puts back the library's procedure after
    // the release.
    const Case cases[] = {
        {"subclassed before the adoption, the subclass removed while it lives", true},
        {"subclassed after the adoption, the subclass removed after its release", false},
    };
    // comctl32 finds a subclass by its procedure and this number together, so adding and removing
    // must use the same pair.
    const UINT_PTR subclassId = 7;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HWND pane = createPane();
        AppWindowState& own = stateOf(pane);
        const LONG_PTR procedure = procedureOf(pane);
        const int properties = countProperties(pane);
        qv::test::ErrCapture capture;
        // Twenty rounds are more than the eight adoptions a pane can carry. If each round left its
        // record behind, the ninth would be refused and the capture would hold a line.
        for (int round = 0; round < 20; ++round)
        {
            SCOPED_TRACE("round " + std::to_string(round));
            if (c.subclassFirst)
            {
                ASSERT_TRUE(SetWindowSubclass(pane, &commonControlsSubclassProc, subclassId, 0));
            }
            auto impl = std::make_unique<WindowImplWin32>(pane);
            if (!c.subclassFirst)
            {
                ASSERT_TRUE(SetWindowSubclass(pane, &commonControlsSubclassProc, subclassId, 0));
            }
            SendMessageW(pane, WM_CHAR, 'a', 1);
            EXPECT_EQ(takeEvents(*impl), Events{"TextEntered U+61"});

            if (c.subclassFirst)
            {
                ASSERT_TRUE(RemoveWindowSubclass(pane, &commonControlsSubclassProc, subclassId));
            }
            // In the first case the library's procedure is no longer in the chain at this point,
            // and the release still has to clear its record.
            impl.reset();
            if (!c.subclassFirst)
            {
                ASSERT_TRUE(RemoveWindowSubclass(pane, &commonControlsSubclassProc, subclassId));
            }

            // Sent before the procedure is compared, since in the second case the library's
            // procedure is back in place and needs one message to step out.
            EXPECT_EQ(SendMessageW(pane, WM_APP, 0, 0), AppAnswer);
            EXPECT_EQ(procedureOf(pane), procedure);
            EXPECT_EQ(countProperties(pane), properties) << "no record stays behind";
        }
        EXPECT_EQ(capture.lines(), std::vector<std::string>{}) << "every round adopted the pane";
        EXPECT_EQ(own.received[WM_CHAR], 20);
    }
}

TEST_F(AppWindows, IconsAreReplacedInOrderAndGivenBackAtRelease)
{
    struct Case
    {
        const char* name;
        bool ownIcons;
    };
    const Case cases[] = {{"a window with icons of its own", true}, {"a window without icons", false}};
    // The same four bytes are red here and blue for CreateIcon below, because 32-bit icon pixels
    // start with the blue channel.
    const std::uint8_t red[] = {255, 0, 0, 255};
    const BYTE blue[] = {255, 0, 0, 255};
    const BYTE green[] = {0, 255, 0, 255};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const HWND window = createTopLevel();
        const HICON big = c.ownIcons ? CreateIcon(nullptr, 1, 1, 1, 32, nullptr, blue) : nullptr;
        const HICON small = c.ownIcons ? CreateIcon(nullptr, 1, 1, 1, 32, nullptr, green) : nullptr;
        // A null icon is sent as well, so the second case starts with a window that has neither
        // icon set.
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));

        HICON libraryIcon = nullptr;
        {
            WindowImplWin32 impl(window);
            // Watched only around the two setIcon calls, so the icons created above add no
            // entries.
            iconWatched = window;
            shownIconValidAtCreation.clear();
            impl.setIcon(1, 1, red);
            // The first call replaces what the window showed before. The second replaces an icon
            // that the library made itself, which is the one it has to destroy.
            impl.setIcon(1, 1, red);
            iconWatched = nullptr;
            // Exactly two entries also mean that each setIcon creates one icon.
            EXPECT_EQ(shownIconValidAtCreation, (std::vector<bool>{true, true}))
                << "the shown icon is destroyed only once its successor exists";
            // Read while the implementation lives, so the handle can be probed after the release.
            libraryIcon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0));
            EXPECT_TRUE(isValidIcon(libraryIcon));
            EXPECT_NE(libraryIcon, big);
        }
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0)), big);
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0)), small);
        EXPECT_FALSE(isValidIcon(libraryIcon)) << "the library's icon is gone with it";
        if (c.ownIcons)
        {
            EXPECT_TRUE(isValidIcon(big));
            // These icons belong to the application, which destroys them itself once the release
            // has left them intact.
            DestroyIcon(big);
            DestroyIcon(small);
        }
    }
}

// The pane is hidden and sits where the real cursor is parked, so that
// confining the cursor to it moves nothing on the shared screen.
TEST_F(AppWindows, ReleaseFreesTheCursorOnlyWhenItWasConfined)
{
    struct Case
    {
        const char* name;
        bool grab;
        bool destroyTheWindowFirst;
        // The ClipCursor calls expected from the release alone, in order; an empty list means that
        // there must be none.
        std::vector<bool> releaseCalls;
    };
    const Case cases[] = {
        {"confined, implementation released", true, false, {true}},
        {"confined, window destroyed first", true, true, {true}},
        {"never confined", false, false, {}},
        {"never confined, window destroyed first", false, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Covers 1880 to 1919 across and 1040 to 1079 down, which includes the parked cursor at
        // 1900, 1060. WS_VISIBLE is left out, so nothing appears.
        const HWND window = create(WS_POPUP, 1880, 1040, 40, 40);
        auto impl = std::make_unique<WindowImplWin32>(window);
        if (c.grab)
            impl->setMouseCursorGrabbed(true);
        // Drops the call that confined the cursor, so only what the release does is left to
        // compare.
        clipCursorCalls.clear();
        if (c.destroyTheWindowFirst)
            DestroyWindow(window);
        impl.reset();
        // Compared as a whole list, so freeing the cursor twice, once with the window and once
        // with the implementation, would fail too.
        EXPECT_EQ(clipCursorCalls, c.releaseCalls) << "true: a ClipCursor(NULL)";
    }
}

// The class cursor is a cross, which DefWindowProcW sets on WM_SETCURSOR
// over the client area.
TEST_F(AppWindows, AnswersSetCursorOverTheClientAreaWhileTheCursorIsHidden)
{
    const HWND window = createTopLevel();
    AppWindowState& own = stateOf(window);
    WindowImplWin32 impl(window);
    // System cursors are shared, so loading one again gives the same handle. They can be compared
    // with GetCursor and need no cleanup.
    const HCURSOR arrow = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    const HCURSOR cross = LoadCursorW(nullptr, MAKEINTRESOURCEW(32515));
    struct Case
    {
        const char* name;
        bool visible;
        WORD hitTest;
        HCURSOR expected;
        int reachesTheApplication;
    };
    // The expected cursor changes from cross to none to arrow, so no case can pass on what the
    // previous one left behind. The arrow comes from DefWindowProcW, which sets it outside the
    // client area.
    const Case cases[] = {
        {"visible over the client area: the application's class cursor", true, HTCLIENT, cross, 1},
        {"hidden over the client area", false, HTCLIENT, nullptr, 0},
        {"hidden over the caption", false, HTCAPTION, arrow, 1},
    };
    for (const Case& c : cases)
    {
        impl.setMouseCursorVisible(c.visible);
        // Cleared after the visibility change, so messages caused by that change are not counted.
        own.received.clear();
        // The low word holds the hit test and the high word the mouse message that led to the
        // question.
        SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(c.hitTest, WM_MOUSEMOVE));
        EXPECT_EQ(GetCursor(), c.expected) << c.name;
        // Zero means that the library answered by itself. Over the caption it passes the message
        // on although the cursor is hidden.
        EXPECT_EQ(own.received[WM_SETCURSOR], c.reachesTheApplication) << c.name;
    }
}

// Adoption fails for a window of another thread (the desktop's, of another
// process) and for a window that no longer exists: the implementation then
// never destroys the window and says so once.
TEST_F(AppWindows, AFailedAdoptionLeavesTheWindowAlone)
{
    // Stays in the fixture's list although it is destroyed at once; TearDown passes over it.
    const HWND gone = create(WS_POPUP, 0, 0, 10, 10);
    DestroyWindow(gone);
    struct Case
    {
        const char* name;
        HWND window;
        std::vector<std::string> lines;
    };
    // A null handle asks for no adoption, so it fails silently, unlike the two handles above it.
    const Case cases[] = {
        {"the desktop window", GetDesktopWindow(), {"Failed to adopt the window: it belongs to another thread"}},
        {"a destroyed window", gone, {"Failed to adopt the window: the handle is not a window"}},
        {"no window", nullptr, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const LONG_PTR procedure = c.window ? procedureOf(c.window) : 0;
        qv::test::ErrCapture capture;
        destroyWindowCalls.clear();
        {
            WindowImplWin32 impl(c.window);
            // The handle is reported as it was given, even when the window was not adopted.
            EXPECT_EQ(impl.getNativeHandle(), c.window);
        }
        // Checked after the inner block, so the destructor has run as well.
        EXPECT_EQ(destroyWindowCalls, std::vector<HWND>{});
        if (c.window)
        {
            // For the destroyed window both reads fail and give 0, so the comparison matters for
            // the desktop window.
            EXPECT_EQ(procedureOf(c.window), procedure);
        }
        EXPECT_EQ(capture.lines(), c.lines);
    }
}
} // namespace
