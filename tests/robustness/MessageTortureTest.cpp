// 100,000 random messages of every kind the library translates (random
// wParam and lParam, random UTF-16 units with many surrogates) sent to an
// adopted pane. Nothing crashes, every message reaches the pane's own
// procedure unchanged with its result handed back, and the translation's
// state holds up over any order of messages (see Invariants).

#include "robustness/RobustnessSupport.hpp"
#include "robustness/corpus/Corpus.hpp"
#include "support/ErrCapture.hpp"
#include "window/EventText.hpp"

#include "window/win32/WindowImplWin32.hpp"

#include <qova/window/Event.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int PaneWidth = 64;
constexpr int PaneHeight = 48;
constexpr int MessageCount = 100000;

// What the pane's own procedure saw.
struct Seen
{
    std::map<UINT, int> counts;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool recording = false;
} seen;

LRESULT marker(UINT message)
{
    return static_cast<LRESULT>(0x600D0000 | (message & 0xFFFF));
}

LRESULT CALLBACK paneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!seen.recording)
        return IsWindowUnicode(window) ? DefWindowProcW(window, message, wParam, lParam)
                                       : DefWindowProcA(window, message, wParam, lParam);
    ++seen.counts[message];
    seen.message = message;
    seen.wParam = wParam;
    seen.lParam = lParam;
    // The application's answer, never the default handling: no message of
    // the run may have side effects of its own (menus, closing).
    return marker(message);
}

// A pane of the application's own class, with a Unicode or an ANSI procedure.
HWND makePane(HWND parent, bool unicode)
{
    if (unicode)
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = paneProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QOVA Torture Pane W";
        RegisterClassW(&windowClass);
        return CreateWindowExW(0, L"QOVA Torture Pane W", L"", WS_CHILD | WS_VISIBLE, 0, 0, PaneWidth, PaneHeight,
                               parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = paneProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QOVA Torture Pane A";
    RegisterClassA(&windowClass);
    return CreateWindowExA(0, "QOVA Torture Pane A", "", WS_CHILD | WS_VISIBLE, 0, 0, PaneWidth, PaneHeight, parent,
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Puts a top-level window where no screen is, so the pointer can never be
// over it: the system then posts it no mouse messages of its own (moves,
// leave tracking), which would change the translation's state behind the
// model's back. False when the window is still on a screen.
bool moveBeyondTheScreens(HWND window)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN) - 2 * width;
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN) - 2 * height;
    SetWindowPos(window, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(window, &frame);
    const RECT screens = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                          GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                          GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    RECT overlap{};
    return !IntersectRect(&overlap, &frame, &screens);
}

// What must hold over any sequence of messages, whatever each one gives
// (that is for the translation's own tables): entering and leaving
// alternate, a high surrogate waits for its low one and pairs with it, a half
// without its partner gives U+FFFD, no text is 0 or a surrogate, no repeat
// gets through while key repeat is off, and the
// pane, whose size never changes, is reported resized once at most.
class Invariants
{
public:
    void setKeyRepeat(bool enabled) { keyRepeat = enabled; }

    // What the events one message gave break, or "" when they break nothing.
    std::string check(UINT message, WPARAM wParam, LPARAM lParam, const std::vector<qv::Event>& events)
    {
        const bool repeat = (lParam & (LPARAM(1) << 30)) != 0;
        const bool dropped =
            !keyRepeat && repeat && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_CHAR);
        if (dropped)
            return events.empty() ? "" : "a repeat got through while key repeat is off";
        for (const qv::Event& e : events)
        {
            if (e.type == qv::Event::MouseEntered || e.type == qv::Event::MouseLeft)
            {
                if ((e.type == qv::Event::MouseEntered) == inside)
                    return "entering and leaving do not alternate";
                inside = !inside;
                ++crossings;
            }
            else if (e.type == qv::Event::Resized &&
                     (e.size.width != PaneWidth || e.size.height != PaneHeight || ++resized > 1))
            {
                return "Resized for a size the pane does not have or has already reported";
            }
            else if (e.type == qv::Event::TextEntered &&
                     (e.text.unicode == 0 || (e.text.unicode >= 0xD800 && e.text.unicode <= 0xDFFF)))
            {
                return "0 or a surrogate given as text";
            }
        }
        return message == WM_CHAR ? checkUnit(static_cast<std::uint16_t>(wParam), events) : "";
    }

    std::size_t crossings = 0;

private:
    // A low surrogate after a waiting high one gives their pair, a lone low
    // one U+FFFD; anything else first gives U+FFFD for a high one left
    // waiting, then itself, unless it is a high one (which waits) or 0.
    std::string checkUnit(std::uint16_t unit, const std::vector<qv::Event>& events)
    {
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        std::vector<std::uint32_t> expected;
        if (low)
            expected.push_back(pendingHigh ? ((pendingHigh - 0xD800u) << 10) + (unit - 0xDC00u) + 0x10000u : 0xFFFDu);
        else if (pendingHigh)
            expected.push_back(0xFFFDu);
        if (!low && !high && unit != 0)
            expected.push_back(unit);
        pendingHigh = high ? unit : 0;

        std::vector<std::uint32_t> given;
        for (const qv::Event& e : events)
            given.push_back(e.type == qv::Event::TextEntered ? e.text.unicode : 0xFFFFFFFFu);
        if (given != expected)
            return "a unit gave other text than it stands for (U+FFFD for a half left unpaired)";
        return "";
    }

    bool keyRepeat = true;
    bool inside = false;
    std::uint16_t pendingHigh = 0;
    int resized = 0;
};

const UINT translated[] = {WM_SIZE,          WM_SETFOCUS,      WM_KILLFOCUS,     WM_CLOSE,        WM_SETCURSOR,
                           WM_GETMINMAXINFO, WM_KEYDOWN,       WM_SYSKEYDOWN,    WM_KEYUP,        WM_SYSKEYUP,
                           WM_CHAR,          WM_MOUSEMOVE,     WM_LBUTTONDOWN,   WM_LBUTTONUP,    WM_RBUTTONDOWN,
                           WM_RBUTTONUP,     WM_MBUTTONDOWN,   WM_MBUTTONUP,     WM_XBUTTONDOWN,  WM_XBUTTONUP,
                           WM_MOUSEWHEEL,    WM_MOUSEHWHEEL,   WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE, WM_MOUSELEAVE,
                           WM_DESTROY,       WM_LBUTTONDBLCLK, WM_NULL,          WM_USER + 7};

// One message of the run, with parameters drawn to reach the translation's
// interesting paths.
struct RandomMessage
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct SurrogateCount
{
    int high = 0, low = 0;
};

RandomMessage drawMessage(qv::test::Random& random, MINMAXINFO& limits, SurrogateCount& surrogates)
{
    RandomMessage m{translated[random.below(sizeof translated / sizeof translated[0])],
                    static_cast<WPARAM>(random.next()), static_cast<LPARAM>(random.next())};
    if (m.message == WM_CHAR)
    {
        // Mostly surrogates; the unit is all of wParam.
        const std::uint64_t pick = random.below(10);
        m.wParam = pick < 4   ? 0xD800 + random.below(0x400)
                   : pick < 7 ? 0xDC00 + random.below(0x400)
                              : random.below(0x10000);
        surrogates.high += pick < 4;
        surrogates.low += pick >= 4 && pick < 7;
    }
    else if (m.message == WM_MOUSEMOVE || (m.message >= WM_LBUTTONDOWN && m.message <= WM_MBUTTONDBLCLK) ||
             m.message == WM_XBUTTONDOWN || m.message == WM_XBUTTONUP)
    {
        // Half of the points inside the pane, so that it is often entered and left.
        if (random.below(2) == 0)
            m.lParam = static_cast<LPARAM>(MAKELPARAM(random.below(PaneWidth + 1), random.below(PaneHeight + 1)));
        if (random.below(4) != 0)
            m.wParam &= ~WPARAM(0x73); // mostly no button held: no capture
    }
    else if (m.message == WM_GETMINMAXINFO)
    {
        m.lParam = reinterpret_cast<LPARAM>(&limits);
    }
    else if (m.message == WM_SIZE && random.below(4) == 0)
    {
        m.wParam = SIZE_MINIMIZED;
    }
    return m;
}

std::string describe(int index, const RandomMessage& m)
{
    return "message " + std::to_string(index) + " (" + std::to_string(m.message) + ", wParam " +
           std::to_string(m.wParam) + ", lParam " + std::to_string(m.lParam) + ")";
}

// The pane's procedure saw the message once more, with its parameters, and
// its result came back. With an ANSI pane, Windows converts a character
// message for the pane's procedure into its code page (CallWindowProcW from
// the library's Unicode procedure), so there its wParam is not compared.
bool reachedThePaneUnchanged(const RandomMessage& m, int countBefore, LRESULT result, bool unicode)
{
    const bool converted = !unicode && m.message == WM_CHAR;
    return seen.counts[m.message] == countBefore + 1 && seen.message == m.message &&
           (converted || seen.wParam == m.wParam) && seen.lParam == m.lParam && result == marker(m.message);
}

std::vector<qv::Event> takeEvents(qv::priv::WindowImplWin32& window)
{
    std::vector<qv::Event> events;
    qv::Event e;
    while (window.popEvent(e))
        events.push_back(e);
    return events;
}

// A pane of the test's own class (Unicode or ANSI as the parameter says)
// beyond every screen, adopted by the Win32 window implementation, its first
// events taken.
class MessageTorture : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        seen = Seen();
        ASSERT_TRUE(moveBeyondTheScreens(m_host.handle()));
        m_pane = makePane(m_host.handle(), GetParam());
        ASSERT_NE(m_pane, nullptr);
        ASSERT_EQ(IsWindowUnicode(m_pane) != FALSE, GetParam());
        ASSERT_TRUE(IsWindowVisible(m_pane));
        m_capture = std::make_unique<qv::test::ErrCapture>();
        m_window = std::make_unique<qv::priv::WindowImplWin32>(m_pane);
        qv::test::HostWindow::pump();
        takeEvents(*m_window);
    }

    qv::test::Watchdog m_watchdog{std::chrono::seconds(100), "the message torture"};
    qv::test::HostWindow m_host{200, 100};
    HWND m_pane = nullptr;
    std::unique_ptr<qv::test::ErrCapture> m_capture;
    std::unique_ptr<qv::priv::WindowImplWin32> m_window;
};

TEST_P(MessageTorture, RandomMessagesKeepTheInvariantsAndReachThePanesProcedure)
{
    const bool unicode = GetParam();
    qv::test::Random random(0x70E7E5ull);
    Invariants invariants;
    std::map<UINT, int> sent;
    std::vector<std::string> failures;
    const auto fail = [&failures](const std::string& text) {
        if (failures.size() < 20)
            failures.push_back(text);
    };
    SurrogateCount surrogates;
    int events = 0;
    bool keyRepeat = true;
    seen.recording = true;
    for (int i = 0; i < MessageCount; ++i)
    {
        if (i % 10000 == 5000)
        {
            keyRepeat = !keyRepeat;
            m_window->setKeyRepeatEnabled(keyRepeat);
            invariants.setKeyRepeat(keyRepeat);
        }
        MINMAXINFO limits = {};
        const RandomMessage m = drawMessage(random, limits, surrogates);
        const int countBefore = seen.counts[m.message];
        const LRESULT result = SendMessageW(m_pane, m.message, m.wParam, m.lParam);
        ++sent[m.message];
        if (!reachedThePaneUnchanged(m, countBefore, result, unicode))
            fail(describe(i, m) + " did not reach the pane's procedure unchanged, or its result was not returned");

        const std::vector<qv::Event> given = takeEvents(*m_window);
        events += static_cast<int>(given.size());
        const std::string broken = invariants.check(m.message, m.wParam, m.lParam, given);
        if (!broken.empty())
        {
            std::string text = describe(i, m) + ": " + broken + "; it gave [";
            for (const qv::Event& g : given)
                text += qv::test::describe(g) + "; ";
            fail(text + "]");
        }
    }
    seen.recording = false;

    for (const std::string& f : failures)
        ADD_FAILURE() << f;
    for (const auto& s : sent)
        EXPECT_EQ(seen.counts[s.first], s.second) << "the pane's procedure missed messages 0x" << std::hex << s.first;
    EXPECT_EQ(m_capture->text(), "");
    EXPECT_TRUE(IsWindow(m_pane));
    std::printf(
        "[torture] %s pane: %d messages of %zu kinds: %d events, %zu crossings of the pane's edge, %d high and %d low "
        "surrogates\n",
        unicode ? "Unicode" : "ANSI", MessageCount, sent.size(), events, invariants.crossings, surrogates.high,
        surrogates.low);
}
INSTANTIATE_TEST_SUITE_P(Panes, MessageTorture, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Unicode") : std::string("Ansi");
                         });
} // namespace
