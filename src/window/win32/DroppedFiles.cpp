/*
 * Turns the handle of a file drop into UTF-8 paths and a drop point, and reads or changes a
 * window's willingness to take drops. The handle is spent by takeDroppedFiles, so each message can
 * be read through it once. The accept flag lives in the window's extended style alone; nothing is
 * stored here.
 */
#include "window/win32/DroppedFiles.hpp"

#include <shellapi.h>

namespace qv
{
namespace priv
{
namespace
{
template <typename Function>
Function lookUp(HMODULE module, const char* name)
{
    // NOTE: the detour through void(*)() keeps -Wcast-function-type quiet for
    // the one cast that GetProcAddress requires.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

using DragQueryFileFunction = UINT(WINAPI*)(HDROP, UINT, LPWSTR, UINT);
using DragQueryPointFunction = BOOL(WINAPI*)(HDROP, POINT*);
using DragFinishFunction = void(WINAPI*)(HDROP);

// An unpaired surrogate makes the measuring call return 0, and so gives an empty string. The
// explicit length keeps a terminator out of the count.
std::string toUtf8(const std::wstring& wide)
{
    const int length = static_cast<int>(wide.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::string();
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, &narrow[0], bytes, nullptr, nullptr);
    return narrow;
}

std::vector<std::string> queryPaths(DragQueryFileFunction queryFile, HDROP drop)
{
    std::vector<std::string> paths;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = queryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT index = 0; index < count; ++index)
    {
        const UINT length = queryFile(drop, index, nullptr, 0);
        if (length == 0)
            continue;
        // The length leaves out the terminating NUL, which the query still writes: "a.txt" gives
        // 5, needs 6 units and is cut back to 5.
        std::wstring name(length + 1, L'\0');
        const UINT copied = queryFile(drop, index, &name[0], length + 1);
        name.resize(copied);
        std::string path = toUtf8(name);
        if (!path.empty())
            paths.push_back(std::move(path));
    }
    return paths;
}
} // namespace

DroppedFiles takeDroppedFiles(WPARAM wParam)
{
    DroppedFiles files{{}, POINT{0, 0}};
    const auto drop = reinterpret_cast<HDROP>(wParam);
    const HMODULE shell32 = LoadLibraryW(L"shell32.dll");
    if (!shell32)
        return files;
    const auto queryFile = lookUp<DragQueryFileFunction>(shell32, "DragQueryFileW");
    const auto queryPoint = lookUp<DragQueryPointFunction>(shell32, "DragQueryPoint");
    const auto finish = lookUp<DragFinishFunction>(shell32, "DragFinish");
    if (queryFile)
        files.paths = queryPaths(queryFile, drop);
    if (queryPoint)
        queryPoint(drop, &files.point);
    // Must follow both queries, since it frees the memory they read, and precede FreeLibrary,
    // which may unload its code.
    if (finish)
        finish(drop);
    FreeLibrary(shell32);
    return files;
}

bool acceptsDroppedFiles(HWND window)
{
    return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
}

void setAcceptsDroppedFiles(HWND window, bool accepts)
{
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    const LONG_PTR wanted = accepts ? (style | WS_EX_ACCEPTFILES) : (style & ~LONG_PTR(WS_EX_ACCEPTFILES));
    // An unchanged style is not written back, which spares the window the style-change messages.
    if (wanted != style)
        SetWindowLongPtrW(window, GWL_EXSTYLE, wanted);
}
} // namespace priv
} // namespace qv
