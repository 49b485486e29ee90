#pragma once

#include <qova/graphics/Rect.hpp>

#include <windows.h>

#include <imm.h>

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace qv
{
namespace priv
{
class WindowImpl;

// A pane's side of the input method, for as long as the program takes text
// from it: the input context it needs, the composition and candidate windows
// placed at the program's caret, and the composition turned into events.
//
// While it is off nothing is changed and no message is read: the pane's
// input context is the one the host gave it, and the system composes in its
// own window, handing the result on as WM_CHAR.
class InputMethod
{
public:
    InputMethod(HWND window, WindowImpl& events);
    // Gives the host's input context back.
    ~InputMethod();

    InputMethod(const InputMethod&) = delete;
    InputMethod& operator=(const InputMethod&) = delete;

    void setEnabled(bool enabled, const IntRect& caretArea);
    void setCaretArea(const IntRect& caretArea);
    void setDrawsComposition(bool draws);
    bool isEnabled() const { return m_enabled; }

    const std::string& getComposition() const { return m_composition; }
    const std::vector<std::size_t>& getClauses() const { return m_clauses; }

    // The WM_IME_SETCONTEXT flags to hand on: without the system's
    // composition window while the program draws the composition.
    LPARAM contextFlags(WPARAM active, LPARAM flags) const;

    void onStartComposition();
    void onComposition(LPARAM changes);
    void onEndComposition();
    // True when the unit of a WM_IME_CHAR was delivered already, from the
    // result string: the message then must not reach DefWindowProc, whose
    // WM_CHAR would deliver it a second time.
    bool takeDeliveredUnit(WPARAM unit);

private:
    void takeContext();
    void giveBackContext();
    void place() const;
    void resendContextFlags() const;
    void deliverResult(HIMC context);
    void readComposition(HIMC context, LPARAM changes);
    void setComposition(const std::wstring& units, std::size_t caret, std::vector<std::size_t> unitClauses);
    void clearComposition();
    void pushComposition();

    HWND m_window;
    WindowImpl& m_events;
    bool m_enabled = false;
    bool m_drawsComposition = false;
    IntRect m_caretArea;
    HIMC m_ownContext = nullptr;  // made for a pane that the host left without one
    HIMC m_hostContext = nullptr; // what the pane had before m_ownContext
    std::string m_composition;    // UTF-8
    std::size_t m_caret = 0;      // a byte offset into m_composition
    std::vector<std::size_t> m_clauses;
    std::deque<wchar_t> m_deliveredUnits; // of the last result string, not yet met as WM_IME_CHAR
};
} // namespace priv
} // namespace qv
