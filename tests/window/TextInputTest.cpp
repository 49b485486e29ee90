#include "window/win32/WindowImplWin32.hpp"

#include "EventText.hpp"
#include "TestWindows.hpp"

#include "support/ImportSpy.hpp"

#include <gtest/gtest.h>

#include <imm.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// What the input method would hold: while serving, ImmGetCompositionStringW
// answers from here, as an input method answers for its context.
namespace
{
struct ServedComposition
{
    bool serving = false;
    std::wstring composition;
    std::wstring result;
    LONG cursor = 0;
    std::vector<DWORD> clauses;
    std::vector<BYTE> attributes;
};
ServedComposition served;

LONG serve(const void* data, std::size_t bytes, void* buffer, DWORD bufferBytes)
{
    if (bufferBytes == 0)
        return static_cast<LONG>(bytes);
    const std::size_t copied = bytes < bufferBytes ? bytes : bufferBytes;
    if (copied > 0)
        std::memcpy(buffer, data, copied);
    return static_cast<LONG>(copied);
}
} // namespace

// NOTE: <imm.h> declares the imm32 functions without dllimport, so the
// library calls them by name, not through __imp_ImmGetCompositionStringW:
// the spy is the function itself, which the link takes before the import
// library's thunk.
namespace
{
using GetCompositionString = LONG(WINAPI*)(HIMC, DWORD, LPVOID, DWORD);
const qv::test::RealExport<GetCompositionString> realGetCompositionString{"imm32.dll", "ImmGetCompositionStringW"};
} // namespace

extern "C" LONG WINAPI ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD bytes)
{
    if (!served.serving)
        return realGetCompositionString(context, index, buffer, bytes);
    switch (index)
    {
        case GCS_COMPSTR:
            return serve(served.composition.data(), served.composition.size() * sizeof(wchar_t), buffer, bytes);
        case GCS_RESULTSTR: return serve(served.result.data(), served.result.size() * sizeof(wchar_t), buffer, bytes);
        case GCS_CURSORPOS: return served.cursor;
        case GCS_COMPCLAUSE:
            return serve(served.clauses.data(), served.clauses.size() * sizeof(DWORD), buffer, bytes);
        case GCS_COMPATTR: return serve(served.attributes.data(), served.attributes.size(), buffer, bytes);
        default: return IMM_ERROR_GENERAL;
    }
}

namespace
{
using qv::IntRect;
using qv::priv::WindowImplWin32;
using qv::test::describe;
using Events = std::vector<std::string>;
using Offsets = std::vector<std::size_t>;

const LPARAM compositionChanges = GCS_COMPSTR | GCS_CURSORPOS | GCS_COMPATTR | GCS_COMPCLAUSE;

// A child window of 300 x 200 in a top-level window, adopted; the input
// method's answers are served for each case.
class TextInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        served = ServedComposition();
        parent = windows.createTopLevel(600, 400);
        pane = windows.createChild(parent, 20, 30, 300, 200);
        impl = std::make_unique<WindowImplWin32>(pane);
        windows.clearRecorded();
    }

    void TearDown() override { served = ServedComposition(); }

    Events events()
    {
        Events taken;
        qv::Event event;
        while (impl->popEvent(event))
            taken.push_back(describe(event));
        return taken;
    }

    // Sends what an input method sends while the user composes units with
    // its caret at cursor, in the given clauses.
    void compose(const std::wstring& units, LONG cursor, std::vector<DWORD> clauses)
    {
        served.serving = true;
        served.composition = units;
        served.cursor = cursor;
        served.clauses = std::move(clauses);
        served.attributes.assign(units.size(), ATTR_INPUT);
        SendMessageW(pane, WM_IME_COMPOSITION, 0, compositionChanges);
    }

    // Commits units as the input method does: the result, then, from
    // DefWindowProc's share of the message, one WM_IME_CHAR per unit.
    void commit(const std::wstring& units)
    {
        served.serving = true;
        served.composition.clear();
        served.result = units;
        SendMessageW(pane, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
        for (const wchar_t unit : units)
            SendMessageW(pane, WM_IME_CHAR, static_cast<WPARAM>(unit), 1);
        qv::test::TestWindows::pumpMessages();
    }

    qv::test::TestWindows windows;
    HWND parent = nullptr;
    HWND pane = nullptr;
    std::unique_ptr<WindowImplWin32> impl;
};

TEST_F(TextInput, PlacesTheCompositionAndCandidateWindowsAtTheCaret)
{
    const IntRect areas[] = {{40, 50, 2, 18}, {250, 170, 3, 24}};
    impl->setTextInput(true, areas[0]);
    for (const IntRect& area : areas)
    {
        impl->setTextInputArea(area);
        const HIMC context = ImmGetContext(pane);
        ASSERT_NE(context, nullptr);
        COMPOSITIONFORM composition{};
        ASSERT_TRUE(ImmGetCompositionWindow(context, &composition));
        CANDIDATEFORM candidate{};
        ASSERT_TRUE(ImmGetCandidateWindow(context, 0, &candidate));
        ImmReleaseContext(pane, context);

        const RECT expected = {area.left, area.top, area.left + area.width, area.top + area.height};
        EXPECT_EQ(composition.dwStyle, static_cast<DWORD>(CFS_RECT));
        EXPECT_TRUE(EqualRect(&composition.rcArea, &expected)) << area.left;
        EXPECT_EQ(composition.ptCurrentPos.x, area.left);
        EXPECT_EQ(composition.ptCurrentPos.y, area.top);
        EXPECT_EQ(candidate.dwStyle, static_cast<DWORD>(CFS_EXCLUDE));
        EXPECT_TRUE(EqualRect(&candidate.rcArea, &expected)) << area.left;
        EXPECT_EQ(candidate.ptCurrentPos.x, area.left);
        EXPECT_EQ(candidate.ptCurrentPos.y, area.top + area.height);
    }
}

TEST_F(TextInput, ReportsTheCompositionAndCommitsItsResultOnce)
{
    impl->setTextInput(true, IntRect(10, 10, 2, 16));
    SendMessageW(pane, WM_IME_STARTCOMPOSITION, 0, 0);
    // "nihongo" in two clauses, the caret after the first: two kana of three
    // bytes each, then two more.
    compose(L"\u306B\u307B\u3093\u3054", 2, {0, 2, 4});
    EXPECT_EQ(events(), (Events{"TextComposition caret 0 clauses 0", "TextComposition caret 6 clauses 2"}));
    EXPECT_EQ(impl->getCompositionString(), "\xE3\x81\xAB\xE3\x81\xBB\xE3\x82\x93\xE3\x81\x94");
    EXPECT_EQ(impl->getCompositionClauses(), (Offsets{0, 6, 12}));

    // Two ideographs and a character beyond the basic plane (U+1F600).
    commit(L"\u65E5\u672C\xD83D\xDE00");
    SendMessageW(pane, WM_IME_ENDCOMPOSITION, 0, 0);
    qv::test::TestWindows::pumpMessages();
    EXPECT_EQ(events(), (Events{"TextEntered U+65E5", "TextEntered U+672C", "TextEntered U+1F600",
                                "TextComposition caret 0 clauses 0", "TextComposition caret 0 clauses 0"}));
    EXPECT_EQ(impl->getCompositionString(), "");
    EXPECT_TRUE(impl->getCompositionClauses().empty());
    EXPECT_TRUE(windows.messagesFor(pane, WM_IME_CHAR).empty()) << "delivered characters stay away from DefWindowProc";
}

TEST_F(TextInput, TurningTextInputOffEndsTheComposition)
{
    impl->setTextInput(true, IntRect());
    compose(L"\u304B", 1, {0, 1});
    impl->setTextInput(false, IntRect());
    EXPECT_EQ(events(), (Events{"TextComposition caret 3 clauses 1", "TextComposition caret 0 clauses 0"}));
    EXPECT_EQ(impl->getCompositionString(), "");
}

TEST_F(TextInput, ACharacterThatCameThroughNoResultArrivesThroughWmChar)
{
    impl->setTextInput(true, IntRect());
    // Some input methods send characters without any composition.
    SendMessageW(pane, WM_IME_CHAR, L'\u3042', 1);
    qv::test::TestWindows::pumpMessages();
    EXPECT_EQ(events(), (Events{"TextEntered U+3042"}));
    EXPECT_EQ(windows.messagesFor(pane, WM_IME_CHAR).size(), 1u);
}

TEST_F(TextInput, ACompositionHasNoLengthLimit)
{
    impl->setTextInput(true, IntRect());
    const std::wstring units(5000, L'\u304B');
    compose(units, 5000, {0, 5000});
    EXPECT_EQ(events(), (Events{"TextComposition caret 15000 clauses 1"}));
    EXPECT_EQ(impl->getCompositionString().size(), 15000u);
}

// The input method's clauses when they make sense, else where the attribute
// changes; offsets inside a surrogate pair go to its start.
TEST_F(TextInput, ClauseBoundariesComeFromTheClausesOrTheAttributes)
{
    struct Case
    {
        const char* name;
        std::wstring units;
        std::vector<DWORD> clauses;
        std::vector<BYTE> attributes;
        Offsets expected;
    };
    // clang-format off
    const Case cases[] = {
        {"clauses", L"abcd", {0, 1, 4}, {}, {0, 1, 4}},
        {"no clauses, attributes", L"abcd", {}, {ATTR_TARGET_CONVERTED, ATTR_TARGET_CONVERTED, ATTR_CONVERTED,
                                                 ATTR_CONVERTED}, {0, 2, 4}},
        {"clauses past the end", L"abcd", {0, 9}, {ATTR_INPUT, ATTR_INPUT, ATTR_INPUT, ATTR_INPUT}, {0, 4}},
        {"clauses out of order", L"abcd", {0, 3, 2, 4}, {}, {0, 4}},
        {"a boundary inside a pair", L"a\xD83D\xDE00" L"b", {0, 2, 4}, {}, {0, 1, 6}},
        {"nothing at all", L"ab", {}, {}, {0, 2}},
    };
    // clang-format on
    impl->setTextInput(true, IntRect());
    for (const Case& c : cases)
    {
        served.serving = true;
        served.composition = c.units;
        served.cursor = 0;
        served.clauses = c.clauses;
        served.attributes = c.attributes;
        SendMessageW(pane, WM_IME_COMPOSITION, 0, compositionChanges);
        EXPECT_EQ(impl->getCompositionClauses(), c.expected) << c.name;
    }
}

// Off, the messages are the host's and the system's, as before text input
// existed; a key that the input method takes is a key like any other then.
TEST_F(TextInput, WithTextInputOffNothingChanges)
{
    struct Case
    {
        bool enabled;
        Events expected;
    };
    const Case cases[] = {
        {true, {}},
        {false, {"KeyPressed code -1 alt 0 control 0 shift 0 system 0",
                 "KeyReleased code -1 alt 0 control 0 shift 0 system 0"}},
    };
    for (const Case& c : cases)
    {
        impl->setTextInput(c.enabled, IntRect());
        SendMessageW(pane, WM_KEYDOWN, VK_PROCESSKEY, 0x001E0001);
        SendMessageW(pane, WM_KEYUP, VK_PROCESSKEY, static_cast<LPARAM>(0xC01E0001));
        EXPECT_EQ(events(), c.expected) << "text input " << c.enabled;
    }

    compose(L"ka", 2, {0, 2});
    commit(L"\u304B");
    EXPECT_EQ(events(), (Events{"TextEntered U+304B"})) << "once, through DefWindowProc's WM_CHAR";
    EXPECT_EQ(impl->getCompositionString(), "");
}

// WM_IME_SETCONTEXT as the host's procedure gets it.
TEST_F(TextInput, HidesTheSystemsCompositionWindowWhenTheProgramDrawsIt)
{
    struct Case
    {
        bool textInput;
        bool draws;
        WPARAM active;
        LPARAM forwarded;
    };
    const LPARAM all = static_cast<LPARAM>(ISC_SHOWUIALL);
    const LPARAM withoutComposition = all & ~static_cast<LPARAM>(ISC_SHOWUICOMPOSITIONWINDOW);
    const Case cases[] = {
        {true, true, TRUE, withoutComposition},
        {true, false, TRUE, all},
        {false, true, TRUE, all},
        {true, true, FALSE, all},
    };
    for (const Case& c : cases)
    {
        impl->setTextInput(c.textInput, IntRect());
        impl->setDrawsComposition(c.draws);
        windows.clearRecorded();
        SendMessageW(pane, WM_IME_SETCONTEXT, c.active, all);
        const auto received = windows.messagesFor(pane, WM_IME_SETCONTEXT);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].lParam, c.forwarded) << c.textInput << c.draws << c.active;
    }
}

// A pane that the host left without an input context gets one while text
// input is on; either way, off leaves the host's context in place.
TEST_F(TextInput, LeavesThePanesInputContextAsTheHostSetIt)
{
    const HIMC hostContext = ImmGetContext(pane);
    ImmReleaseContext(pane, hostContext);
    ASSERT_NE(hostContext, nullptr) << "a window has the thread's default context";
    const HIMC hostChoices[] = {hostContext, nullptr};
    for (const HIMC host : hostChoices)
    {
        ImmAssociateContext(pane, host);
        impl->setTextInput(true, IntRect(5, 5, 2, 10));
        const HIMC during = ImmGetContext(pane);
        ImmReleaseContext(pane, during);
        EXPECT_NE(during, nullptr);
        if (host)
        {
            EXPECT_EQ(during, host) << "a context the host gave is used as it is";
        }

        impl->setTextInput(false, IntRect());
        const HIMC after = ImmGetContext(pane);
        ImmReleaseContext(pane, after);
        EXPECT_EQ(after, host);
    }
    ImmAssociateContext(pane, hostContext);
}
// Wine's own input method answers ImmSetCompositionStringW and
// ImmNotifyIME on the pane's context with the messages an input method
// sends, so the whole path runs without a served string. It sends them to
// the thread's focus, or to the context's window when the thread has no
// focus: so the pane here is the thread's only window, a hidden top-level
// one, which no activation by another process's window ever reaches.
TEST(SystemInputMethod, ComposesAndCommits)
{
    struct Case
    {
        bool textInput;
        Events expected;
    };
    const Case cases[] = {
        {true, {"TextComposition caret 0 clauses 0", "TextComposition caret 3 clauses 1",
                "TextComposition caret 0 clauses 0", "TextEntered U+61", "TextEntered U+62", "TextEntered U+63",
                "TextComposition caret 0 clauses 0"}},
        {false, {"TextEntered U+61", "TextEntered U+62", "TextEntered U+63"}},
    };
    const qv::test::TestWindows windows; // registers the class
    const HWND pane = CreateWindowExW(0, L"QOVA_TestWindow", L"", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(pane, nullptr);
    auto impl = std::make_unique<WindowImplWin32>(pane);
    for (const Case& c : cases)
    {
        impl->setTextInput(c.textInput, IntRect(5, 5, 2, 10));
        const HIMC context = ImmGetContext(pane);
        ASSERT_NE(context, nullptr);
        ImmSetOpenStatus(context, TRUE);
        wchar_t composition[] = L"abc";
        ASSERT_TRUE(ImmSetCompositionStringW(context, SCS_SETSTR, composition, sizeof(composition) - sizeof(wchar_t),
                                             nullptr, 0));
        qv::test::TestWindows::pumpMessages();
        EXPECT_EQ(impl->getCompositionString(), c.textInput ? "abc" : "");
        ASSERT_TRUE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
        qv::test::TestWindows::pumpMessages();
        ImmReleaseContext(pane, context);

        // The text events only, without the focus and activation that other
        // processes' windows may take meanwhile.
        Events typing;
        qv::Event event;
        while (impl->popEvent(event))
        {
            if (event.type == qv::Event::TextEntered || event.type == qv::Event::TextComposition)
                typing.push_back(describe(event));
        }
        EXPECT_EQ(typing, c.expected) << "text input " << c.textInput;
    }
    impl.reset();
    DestroyWindow(pane);
}
} // namespace
