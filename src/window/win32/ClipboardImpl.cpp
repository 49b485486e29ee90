#include "window/win32/ClipboardImpl.hpp"

#include "window/win32/WideText.hpp"

#include <qova/system/Err.hpp>

#include <windows.h>

#include <cstring>
#include <cwchar>

namespace qv
{
namespace priv
{
namespace
{
// Another program that holds the clipboard open usually lets it go within
// a few milliseconds.
const int openAttempts = 20;
const DWORD attemptPause = 10; // milliseconds

// Windows' text for the calling thread's last error, without the line break it ends with.
std::string lastErrorText()
{
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring units = length > 0 ? std::wstring(text, length) : std::wstring(L"Unknown error.");
    if (text)
        LocalFree(text);
    while (!units.empty() && (units.back() == L'\n' || units.back() == L'\r'))
        units.pop_back();
    return utf16ToUtf8(units);
}

// The clipboard, open for the length of one call, with an owner window of
// its own. NOTE: "STATIC" is registered in every process by user32, so the
// library registers no class for it.
class OpenClipboardScope
{
public:
    OpenClipboardScope()
        : m_owner(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                                  nullptr))
    {
        if (!m_owner)
        {
            m_problem = lastErrorText();
            return;
        }
        for (int attempt = 0; attempt < openAttempts && !m_open; ++attempt)
        {
            if (attempt > 0)
                Sleep(attemptPause);
            m_open = OpenClipboard(m_owner) != FALSE;
        }
        if (!m_open)
            m_problem = "another program keeps it open";
    }
    ~OpenClipboardScope()
    {
        if (m_open)
            CloseClipboard();
        if (m_owner)
            DestroyWindow(m_owner);
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;

    bool isOpen() const { return m_open; }
    const std::string& problem() const { return m_problem; }

private:
    HWND m_owner;
    bool m_open = false;
    std::string m_problem;
};

// The text of a CF_UNICODETEXT block, up to its NUL or, when another program
// left none, up to the block's end.
std::wstring readTextBlock(HANDLE block)
{
    const auto units = static_cast<const wchar_t*>(GlobalLock(block));
    if (!units)
        return std::wstring();
    const std::size_t capacity = GlobalSize(block) / sizeof(wchar_t);
    std::size_t length = 0;
    while (length < capacity && units[length] != L'\0')
        ++length;
    std::wstring text(units, length);
    GlobalUnlock(block);
    return text;
}

HGLOBAL makeTextBlock(const std::wstring& units)
{
    const std::size_t bytes = (units.size() + 1) * sizeof(wchar_t);
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block)
        return nullptr;
    if (void* const data = GlobalLock(block))
    {
        std::memcpy(data, units.c_str(), bytes);
        GlobalUnlock(block);
        return block;
    }
    GlobalFree(block);
    return nullptr;
}
} // namespace

std::string ClipboardImpl::getString()
{
    const OpenClipboardScope clipboard;
    if (!clipboard.isOpen())
    {
        err() << "Failed to read the clipboard: " << clipboard.problem() << std::endl;
        return std::string();
    }
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT))
        return std::string();
    const HANDLE block = GetClipboardData(CF_UNICODETEXT);
    return block ? utf16ToUtf8(readTextBlock(block)) : std::string();
}

bool ClipboardImpl::setString(const std::string& text)
{
    std::wstring units = utf8ToUtf16(text);
    units.resize(std::wcslen(units.c_str()));

    const OpenClipboardScope clipboard;
    if (!clipboard.isOpen())
    {
        err() << "Failed to write to the clipboard: " << clipboard.problem() << std::endl;
        return false;
    }
    const HGLOBAL block = makeTextBlock(units);
    if (!block || !EmptyClipboard() || !SetClipboardData(CF_UNICODETEXT, block))
    {
        // NOTE: the block is the clipboard's only once SetClipboardData took it.
        err() << "Failed to write to the clipboard: " << lastErrorText() << std::endl;
        if (block)
            GlobalFree(block);
        return false;
    }
    return true;
}
} // namespace priv
} // namespace qv
