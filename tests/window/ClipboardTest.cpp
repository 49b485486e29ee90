#include <qova/window/Clipboard.hpp>

#include "support/ErrCapture.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace
{
// The clipboard's CF_UNICODETEXT as another program reads it.
std::wstring clipboardUnits()
{
    if (!OpenClipboard(nullptr))
        return L"(not open)";
    std::wstring units = L"(no text)";
    if (const HANDLE block = GetClipboardData(CF_UNICODETEXT))
    {
        units = static_cast<const wchar_t*>(GlobalLock(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return units;
}

// Puts bytes on the clipboard as CF_UNICODETEXT, as another program might.
void putClipboardBytes(const void* bytes, std::size_t size)
{
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

TEST(Clipboard, TextMakesTheRoundTripAsUnicodeText)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        std::wstring units;
    };
    // clang-format off
    const Case cases[] = {
        {"Latin", "Grüße, café", L"Gr\u00FC\u00DFe, caf\u00E9"},
        {"CJK", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xED\x95\x9C\xEA\xB8\x80", L"\u65E5\u672C\u8A9E \uD55C\uAE00"},
        {"an emoji", "ok \xF0\x9F\x98\x80", L"ok \xD83D\xDE00"},
        {"empty", "", L""},
        {"lines", "one\r\ntwo\r\n", L"one\r\ntwo\r\n"},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        ASSERT_TRUE(qv::Clipboard::setString(c.utf8)) << c.name;
        EXPECT_EQ(clipboardUnits(), c.units) << c.name;
        EXPECT_EQ(qv::Clipboard::getString(), c.utf8) << c.name;
    }
}

// Another program's block is read no further than its end, also without a
// terminating NUL; malformed UTF-16 becomes U+FFFD.
TEST(Clipboard, ReadsAnotherProgramsTextWithinItsBlock)
{
    const wchar_t unterminated[] = {L'a', L'b', L'c'};
    putClipboardBytes(unterminated, sizeof(unterminated));
    // NOTE: Wine ends a block that has no NUL with one of its own, over its last unit.
    const std::string read = qv::Clipboard::getString();
    EXPECT_TRUE(read == "abc" || read == "ab") << read;

    const wchar_t loneSurrogate[] = {L'x', 0xD800, L'y', 0};
    putClipboardBytes(loneSurrogate, sizeof(loneSurrogate));
    EXPECT_EQ(qv::Clipboard::getString(), "x\xEF\xBF\xBDy");

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(qv::Clipboard::getString(), "") << "a clipboard without text";
}

// Another thread stands for another program: the clipboard is open for one
// window at a time.
TEST(Clipboard, WaitsForAnotherHolderForABoundedTime)
{
    struct Case
    {
        std::chrono::milliseconds held;
        bool written;
    };
    const Case cases[] = {{std::chrono::milliseconds(50), true}, {std::chrono::milliseconds(1500), false}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(qv::Clipboard::setString("before"));
        HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread holder([&] {
            OpenClipboard(nullptr);
            SetEvent(opened);
            std::this_thread::sleep_for(c.held);
            CloseClipboard();
        });
        WaitForSingleObject(opened, INFINITE);
        qv::test::ErrCapture capture;
        EXPECT_EQ(qv::Clipboard::setString("after"), c.written);
        holder.join();
        CloseHandle(opened);
        if (c.written)
        {
            EXPECT_TRUE(capture.lines().empty());
            EXPECT_EQ(qv::Clipboard::getString(), "after");
        }
        else
        {
            EXPECT_EQ(capture.lines(),
                      std::vector<std::string>{"Failed to write to the clipboard: another program keeps it open"});
            EXPECT_EQ(qv::Clipboard::getString(), "before");
        }
    }
}
} // namespace
