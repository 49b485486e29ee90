// 100,000 random messages of every kind the library translates (random
// wParam and lParam, random UTF-16 units with many surrogates) sent to an
// adopted pane. Nothing crashes, every message reaches the pane's own
// procedure unchanged with its result handed back, and the events agree
// with a model of the translation's state: entering and leaving alternate,
// a lone high surrogate gives nothing, a low one pairs with the waiting one.

#include "robustness/RobustnessSupport.hpp"
#include "robustness/corpus/Corpus.hpp"
#include "support/ErrCapture.hpp"

#include "window/win32/WindowImplWin32.hpp"

#include <qova/window/Event.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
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

std::int16_t low(std::uint64_t value)
{
    return static_cast<std::int16_t>(value & 0xFFFF);
}

std::int16_t high(std::uint64_t value)
{
    return static_cast<std::int16_t>((value >> 16) & 0xFFFF);
}

// The translation's state as the model keeps it.
struct Model
{
    bool mouseInside = false;
    bool resizing = false;
    bool keyRepeat = true;
    std::uint16_t pendingHigh = 0;
    qv::Vector2u lastSize;
};

std::string describe(const qv::Event& e)
{
    std::ostringstream text;
    text << "type " << e.type;
    switch (e.type)
    {
        case qv::Event::Resized: text << " " << e.size.width << "x" << e.size.height; break;
        case qv::Event::TextEntered: text << " U+" << std::hex << e.text.unicode; break;
        case qv::Event::MouseMoved: text << " " << e.mouseMove.x << "," << e.mouseMove.y; break;
        case qv::Event::MouseButtonPressed:
        case qv::Event::MouseButtonReleased:
            text << " button " << static_cast<int>(e.mouseButton.button) << " " << e.mouseButton.x << ","
                 << e.mouseButton.y;
            break;
        case qv::Event::MouseWheelMoved: text << " delta " << e.mouseWheel.delta; break;
        case qv::Event::MouseWheelScrolled:
            text << " wheel " << static_cast<int>(e.mouseWheelScroll.wheel) << " delta " << e.mouseWheelScroll.delta;
            break;
        default: break;
    }
    return text.str();
}

qv::Event event(qv::Event::EventType type)
{
    qv::Event e;
    e.type = type;
    return e;
}

// The events a message must give, advancing the model.
std::vector<qv::Event> expect(Model& model, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool repeatDropped = !model.keyRepeat && (lParam & (LPARAM(1) << 30));
    const qv::Vector2u size(PaneWidth, PaneHeight);
    std::vector<qv::Event> out;
    auto resized = [&] {
        qv::Event e = event(qv::Event::Resized);
        e.size.width = size.x;
        e.size.height = size.y;
        model.lastSize = size;
        out.push_back(e);
    };
    auto button = [&](qv::Event::EventType type, qv::MouseButton which) {
        qv::Event e = event(type);
        e.mouseButton.button = which;
        e.mouseButton.x = low(static_cast<std::uint64_t>(lParam));
        e.mouseButton.y = high(static_cast<std::uint64_t>(lParam));
        out.push_back(e);
    };
    switch (message)
    {
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED && !model.resizing && model.lastSize != size)
                resized();
            break;
        case WM_EXITSIZEMOVE:
            model.resizing = false;
            if (model.lastSize != size)
                resized();
            break;
        case WM_ENTERSIZEMOVE: model.resizing = true; break;
        case WM_SETFOCUS: out.push_back(event(qv::Event::GainedFocus)); break;
        case WM_KILLFOCUS: out.push_back(event(qv::Event::LostFocus)); break;
        case WM_CLOSE: out.push_back(event(qv::Event::Closed)); break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (!repeatDropped)
                out.push_back(event(qv::Event::KeyPressed));
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP: out.push_back(event(qv::Event::KeyReleased)); break;
        case WM_CHAR:
        {
            if (repeatDropped)
                break;
            const std::uint16_t c = static_cast<std::uint16_t>(wParam);
            if (c >= 0xD800 && c <= 0xDBFF)
            {
                model.pendingHigh = c;
                break;
            }
            qv::Event e = event(qv::Event::TextEntered);
            if (c >= 0xDC00 && c <= 0xDFFF)
            {
                e.text.unicode = model.pendingHigh ? ((model.pendingHigh - 0xD800u) << 10) + (c - 0xDC00u) + 0x10000u : 0;
                model.pendingHigh = 0;
            }
            else
            {
                e.text.unicode = c;
            }
            out.push_back(e);
            break;
        }
        case WM_MOUSEMOVE:
        {
            const int x = low(static_cast<std::uint64_t>(lParam)), y = high(static_cast<std::uint64_t>(lParam));
            const bool outside = x < 0 || x > PaneWidth || y < 0 || y > PaneHeight;
            if (outside && model.mouseInside)
            {
                model.mouseInside = false;
                out.push_back(event(qv::Event::MouseLeft));
            }
            else if (!outside && !model.mouseInside)
            {
                model.mouseInside = true;
                out.push_back(event(qv::Event::MouseEntered));
            }
            qv::Event e = event(qv::Event::MouseMoved);
            e.mouseMove.x = x;
            e.mouseMove.y = y;
            out.push_back(e);
            break;
        }
        case WM_LBUTTONDOWN: button(qv::Event::MouseButtonPressed, qv::MouseButton::Left); break;
        case WM_LBUTTONUP: button(qv::Event::MouseButtonReleased, qv::MouseButton::Left); break;
        case WM_RBUTTONDOWN: button(qv::Event::MouseButtonPressed, qv::MouseButton::Right); break;
        case WM_RBUTTONUP: button(qv::Event::MouseButtonReleased, qv::MouseButton::Right); break;
        case WM_MBUTTONDOWN: button(qv::Event::MouseButtonPressed, qv::MouseButton::Middle); break;
        case WM_MBUTTONUP: button(qv::Event::MouseButtonReleased, qv::MouseButton::Middle); break;
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP:
            button(message == WM_XBUTTONDOWN ? qv::Event::MouseButtonPressed : qv::Event::MouseButtonReleased,
                   static_cast<std::uint16_t>(wParam >> 16) == XBUTTON1 ? qv::MouseButton::XButton1
                                                                         : qv::MouseButton::XButton2);
            break;
        case WM_MOUSEWHEEL:
        {
            const int d = high(static_cast<std::uint64_t>(wParam));
            qv::Event moved = event(qv::Event::MouseWheelMoved);
            moved.mouseWheel.delta = d / 120;
            qv::Event scrolled = event(qv::Event::MouseWheelScrolled);
            scrolled.mouseWheelScroll.wheel = qv::MouseWheel::VerticalWheel;
            scrolled.mouseWheelScroll.delta = d / 120.0f;
            out.push_back(moved);
            out.push_back(scrolled);
            break;
        }
        case WM_MOUSEHWHEEL:
        {
            qv::Event scrolled = event(qv::Event::MouseWheelScrolled);
            scrolled.mouseWheelScroll.wheel = qv::MouseWheel::HorizontalWheel;
            scrolled.mouseWheelScroll.delta = high(static_cast<std::uint64_t>(wParam)) / -120.0f;
            out.push_back(scrolled);
            break;
        }
        case WM_MOUSELEAVE:
            if (model.mouseInside)
            {
                model.mouseInside = false;
                out.push_back(event(qv::Event::MouseLeft));
            }
            break;
        default: break; // WM_SETCURSOR, WM_GETMINMAXINFO, WM_DESTROY and the untranslated ones
    }
    return out;
}

// Whether two events agree on what the model can know (wheel positions come
// from ScreenToClient and key codes from a table tested elsewhere).
bool agree(const qv::Event& a, const qv::Event& b)
{
    if (a.type != b.type)
        return false;
    switch (a.type)
    {
        case qv::Event::Resized: return a.size.width == b.size.width && a.size.height == b.size.height;
        case qv::Event::TextEntered: return a.text.unicode == b.text.unicode;
        case qv::Event::MouseMoved: return a.mouseMove.x == b.mouseMove.x && a.mouseMove.y == b.mouseMove.y;
        case qv::Event::MouseButtonPressed:
        case qv::Event::MouseButtonReleased:
            return a.mouseButton.button == b.mouseButton.button && a.mouseButton.x == b.mouseButton.x &&
                   a.mouseButton.y == b.mouseButton.y;
        case qv::Event::MouseWheelMoved: return a.mouseWheel.delta == b.mouseWheel.delta;
        case qv::Event::MouseWheelScrolled:
            return a.mouseWheelScroll.wheel == b.mouseWheelScroll.wheel &&
                   a.mouseWheelScroll.delta == b.mouseWheelScroll.delta;
        default: return true;
    }
}

const UINT translated[] = {WM_SIZE,        WM_SETFOCUS,     WM_KILLFOCUS,   WM_CLOSE,       WM_SETCURSOR,
                           WM_GETMINMAXINFO, WM_KEYDOWN,    WM_SYSKEYDOWN,  WM_KEYUP,       WM_SYSKEYUP,
                           WM_CHAR,        WM_MOUSEMOVE,    WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_RBUTTONDOWN,
                           WM_RBUTTONUP,   WM_MBUTTONDOWN,  WM_MBUTTONUP,   WM_XBUTTONDOWN, WM_XBUTTONUP,
                           WM_MOUSEWHEEL,  WM_MOUSEHWHEEL,  WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE, WM_MOUSELEAVE,
                           WM_DESTROY,     WM_LBUTTONDBLCLK, WM_NULL,       WM_USER + 7};

class MessageTorture : public ::testing::TestWithParam<bool>
{
};

// With an ANSI pane, Windows converts a character message for the pane's
// procedure into its code page (CallWindowProcW from the library's Unicode
// procedure), so there its wParam is not compared.
TEST_P(MessageTorture, RandomMessagesKeepTheInvariantsAndReachThePanesProcedure)
{
    const bool unicode = GetParam();
    seen = Seen();
    qv::test::Watchdog watchdog(std::chrono::seconds(100), "the message torture");
    qv::test::Host host(200, 100);
    ASSERT_TRUE(moveBeyondTheScreens(host.handle()));
    HWND pane = makePane(host.handle(), unicode);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(IsWindowUnicode(pane) != FALSE, unicode);
    ASSERT_TRUE(IsWindowVisible(pane));
    qv::test::ErrCapture capture;
    qv::priv::WindowImplWin32 window(pane);
    qv::test::Host::pump();
    while (window.getEventCount() > 0)
    {
        qv::Event discarded;
        window.popEvent(discarded);
    }

    qv::test::Random random(0x70E7E5ull);
    Model model;
    std::map<UINT, int> sent;
    std::vector<std::string> mismatches;
    std::vector<qv::Event::EventType> crossings;
    int highSurrogates = 0, lowSurrogates = 0, events = 0;
    seen.recording = true;
    for (int i = 0; i < MessageCount; ++i)
    {
        if (i % 10000 == 5000)
        {
            model.keyRepeat = !model.keyRepeat;
            window.setKeyRepeatEnabled(model.keyRepeat);
        }
        const UINT message = translated[random.below(sizeof translated / sizeof translated[0])];
        WPARAM wParam = static_cast<WPARAM>(random.next());
        LPARAM lParam = static_cast<LPARAM>(random.next());
        MINMAXINFO limits = {};
        if (message == WM_CHAR)
        {
            // Mostly surrogates; the unit is all of wParam.
            const std::uint64_t pick = random.below(10);
            wParam = pick < 4 ? 0xD800 + random.below(0x400) : pick < 7 ? 0xDC00 + random.below(0x400) : random.below(0x10000);
            highSurrogates += pick < 4;
            lowSurrogates += pick >= 4 && pick < 7;
        }
        else if (message == WM_MOUSEMOVE || (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONDBLCLK) ||
                 message == WM_XBUTTONDOWN || message == WM_XBUTTONUP)
        {
            // Half of the points inside the pane, so that it is often entered and left.
            if (random.below(2) == 0)
                lParam = static_cast<LPARAM>(MAKELPARAM(random.below(PaneWidth + 1), random.below(PaneHeight + 1)));
            if (random.below(4) != 0)
                wParam &= ~WPARAM(0x73); // mostly no button held: no capture
        }
        else if (message == WM_GETMINMAXINFO)
        {
            lParam = reinterpret_cast<LPARAM>(&limits);
        }
        else if (message == WM_SIZE && random.below(4) == 0)
        {
            wParam = SIZE_MINIMIZED;
        }

        const std::vector<qv::Event> expected = expect(model, message, wParam, lParam);
        const int countBefore = seen.counts[message];
        const LRESULT result = SendMessageW(pane, message, wParam, lParam);
        ++sent[message];

        const bool converted = !unicode && message == WM_CHAR;
        if (seen.counts[message] != countBefore + 1 || seen.message != message ||
            (!converted && seen.wParam != wParam) || seen.lParam != lParam || result != marker(message))
        {
            if (mismatches.size() < 20)
                mismatches.push_back("message " + std::to_string(i) + " (" + std::to_string(message) +
                                     ") did not reach the pane's procedure unchanged, or its result was not returned");
        }
        if (message == WM_GETMINMAXINFO && (limits.ptMaxTrackSize.x != 50000 || limits.ptMaxTrackSize.y != 50000))
            mismatches.push_back("WM_GETMINMAXINFO left the maximum tracking size at " +
                                 std::to_string(limits.ptMaxTrackSize.x));

        std::vector<qv::Event> actual;
        qv::Event e;
        while (window.popEvent(e))
        {
            actual.push_back(e);
            if (e.type == qv::Event::MouseEntered || e.type == qv::Event::MouseLeft)
                crossings.push_back(e.type);
        }
        events += static_cast<int>(actual.size());
        bool same = actual.size() == expected.size();
        for (std::size_t k = 0; same && k < actual.size(); ++k)
            same = agree(actual[k], expected[k]);
        if (!same && mismatches.size() < 20)
        {
            std::string text = "message " + std::to_string(i) + " (" + std::to_string(message) + ", wParam " +
                               std::to_string(wParam) + ", lParam " + std::to_string(lParam) + ") gave [";
            for (const qv::Event& a : actual)
                text += describe(a) + "; ";
            text += "], expected [";
            for (const qv::Event& x : expected)
                text += describe(x) + "; ";
            mismatches.push_back(text + "]");
        }
    }
    seen.recording = false;

    for (const std::string& m : mismatches)
        ADD_FAILURE() << m;
    for (std::size_t k = 0; k < crossings.size(); ++k)
    {
        const qv::Event::EventType expectedCrossing = k % 2 == 0 ? qv::Event::MouseEntered : qv::Event::MouseLeft;
        if (crossings[k] != expectedCrossing)
        {
            ADD_FAILURE() << "crossing " << k << " breaks the alternation of entering and leaving";
            break;
        }
    }
    for (const auto& s : sent)
        EXPECT_EQ(seen.counts[s.first], s.second) << "the pane's procedure missed messages 0x" << std::hex << s.first;
    EXPECT_EQ(capture.text(), "");
    EXPECT_TRUE(IsWindow(pane));
    std::printf("[torture] %s pane: %d messages of %zu kinds: %d events, %zu crossings of the pane's edge, %d high and %d low "
                "surrogates\n",
                unicode ? "Unicode" : "ANSI", MessageCount, sent.size(), events, crossings.size(), highSurrogates, lowSurrogates);
}
INSTANTIATE_TEST_SUITE_P(Panes, MessageTorture, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Unicode") : std::string("Ansi");
                         });
} // namespace
