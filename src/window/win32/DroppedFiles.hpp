#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qv
{
namespace priv
{
// The files of a WM_DROPFILES message.
struct DroppedFiles
{
    std::vector<std::string> paths; // UTF-8, in the order of the drop
    POINT point;                    // where they were dropped, in client coordinates
};

// Reads the drop through shell32's DragQueryFileW and DragQueryPoint, then
// frees it with DragFinish. The functions are looked up at run time, so that
// a program that takes no drops does not load shell32. A name that is not
// valid UTF-16 is left out.
DroppedFiles takeDroppedFiles(WPARAM drop);

// Whether the window takes files dropped on it (WS_EX_ACCEPTFILES, which is
// all that shell32's DragAcceptFiles sets).
bool acceptsDroppedFiles(HWND window);
void setAcceptsDroppedFiles(HWND window, bool accepts);
} // namespace priv
} // namespace qv
