#include "window/win32/InputMethod.hpp"

#include "window/WindowImpl.hpp"
#include "window/win32/WideText.hpp"

#include <qova/system/Err.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace qv
{
namespace priv
{
namespace
{
// The pane's input context for the length of one message.
class ContextScope
{
public:
    explicit ContextScope(HWND window) : m_window(window), m_context(ImmGetContext(window)) {}
    ~ContextScope()
    {
        if (m_context)
            ImmReleaseContext(m_window, m_context);
    }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

    HIMC get() const { return m_context; }

private:
    HWND m_window;
    HIMC m_context;
};

// One of the context's composition strings (or arrays) as elements of T;
// empty when there is none. The input method belongs to another party, so a
// size it reports is trusted only as far as it is a whole number of elements.
template <typename T>
std::vector<T> readCompositionData(HIMC context, DWORD index)
{
    const LONG bytes = ImmGetCompositionStringW(context, index, nullptr, 0);
    if (bytes <= 0)
        return {};
    std::vector<T> data(static_cast<std::size_t>(bytes) / sizeof(T) + 1);
    const LONG read = ImmGetCompositionStringW(context, index, data.data(), static_cast<DWORD>(data.size() * sizeof(T)));
    data.resize(read > 0 ? std::min(data.size(), static_cast<std::size_t>(read) / sizeof(T)) : 0);
    return data;
}

std::wstring readCompositionText(HIMC context, DWORD index)
{
    const std::vector<wchar_t> units = readCompositionData<wchar_t>(context, index);
    return std::wstring(units.begin(), units.end());
}

// Clause boundaries, in units, from 0 to length: the input method's own when
// they are usable, else where the attribute changes, else one clause.
std::vector<std::size_t> clauseBoundaries(const std::vector<DWORD>& clauses, const std::vector<BYTE>& attributes,
                                          std::size_t length)
{
    if (length == 0)
        return {};
    const bool usable = clauses.size() >= 2 && clauses.front() == 0 && clauses.back() == length &&
                        std::adjacent_find(clauses.begin(), clauses.end(), std::greater_equal<DWORD>()) == clauses.end();
    if (usable)
        return std::vector<std::size_t>(clauses.begin(), clauses.end());
    std::vector<std::size_t> boundaries = {0};
    if (attributes.size() == length)
    {
        for (std::size_t i = 1; i < length; ++i)
        {
            if (attributes[i] != attributes[i - 1])
                boundaries.push_back(i);
        }
    }
    boundaries.push_back(length);
    return boundaries;
}
} // namespace

InputMethod::InputMethod(HWND window, WindowImpl& events) : m_window(window), m_events(events)
{
}

// The host's procedure hears the flags of its own again.
InputMethod::~InputMethod()
{
    if (m_enabled && m_drawsComposition && IsWindow(m_window))
    {
        m_enabled = false;
        resendContextFlags();
    }
    giveBackContext();
}

void InputMethod::setEnabled(bool enabled, const IntRect& caretArea)
{
    m_caretArea = caretArea;
    if (enabled && !m_enabled)
    {
        takeContext();
        m_enabled = true;
        if (m_drawsComposition)
            resendContextFlags();
    }
    else if (!enabled && m_enabled)
    {
        m_enabled = false;
        if (!m_composition.empty())
        {
            // What the program shows of it goes too.
            clearComposition();
            pushComposition();
        }
        m_deliveredUnits.clear();
        if (m_drawsComposition)
            resendContextFlags();
        giveBackContext();
    }
    if (m_enabled)
        place();
}

void InputMethod::setCaretArea(const IntRect& caretArea)
{
    m_caretArea = caretArea;
    if (m_enabled)
        place();
}

void InputMethod::setDrawsComposition(bool draws)
{
    if (draws == m_drawsComposition)
        return;
    m_drawsComposition = draws;
    if (m_enabled)
        resendContextFlags();
}

LPARAM InputMethod::contextFlags(WPARAM active, LPARAM flags) const
{
    if (m_enabled && m_drawsComposition && active)
        return flags & ~static_cast<LPARAM>(ISC_SHOWUICOMPOSITIONWINDOW);
    return flags;
}

// A pane without a context (the host turned the input method off for it)
// gets one of the library's, which goes again when text input ends.
void InputMethod::takeContext()
{
    {
        const ContextScope current(m_window);
        if (current.get())
            return;
    }
    m_ownContext = ImmCreateContext();
    if (!m_ownContext)
    {
        err() << "Failed to turn text input on: the system made no input context for the window" << std::endl;
        return;
    }
    m_hostContext = ImmAssociateContext(m_window, m_ownContext);
}

// Only where the pane still has the library's context: one that the host
// associated since is its own business.
void InputMethod::giveBackContext()
{
    if (!m_ownContext)
        return;
    if (IsWindow(m_window))
    {
        const ContextScope current(m_window);
        if (current.get() == m_ownContext)
            ImmAssociateContext(m_window, m_hostContext);
    }
    ImmDestroyContext(m_ownContext);
    m_ownContext = nullptr;
    m_hostContext = nullptr;
}

// Both windows take client coordinates: the composition window inside the
// caret's rectangle, the candidate list below the caret and never over it.
void InputMethod::place() const
{
    const ContextScope context(m_window);
    if (!context.get())
        return;
    const RECT area = {m_caretArea.left, m_caretArea.top, m_caretArea.left + m_caretArea.width,
                       m_caretArea.top + m_caretArea.height};

    COMPOSITIONFORM composition{};
    composition.dwStyle = CFS_RECT;
    composition.ptCurrentPos = POINT{area.left, area.top};
    composition.rcArea = area;
    ImmSetCompositionWindow(context.get(), &composition);

    CANDIDATEFORM candidate{};
    candidate.dwIndex = 0;
    candidate.dwStyle = CFS_EXCLUDE;
    candidate.ptCurrentPos = POINT{area.left, area.bottom};
    candidate.rcArea = area;
    ImmSetCandidateWindow(context.get(), &candidate);
}

// The flags are read when the pane gains the focus; a change while it has
// the focus is told again, as Windows would at the next activation.
void InputMethod::resendContextFlags() const
{
    if (GetFocus() == m_window)
        SendMessageW(m_window, WM_IME_SETCONTEXT, TRUE, static_cast<LPARAM>(ISC_SHOWUIALL));
}

void InputMethod::onStartComposition()
{
    if (!m_enabled)
        return;
    // Some input methods put their windows back where they like at the start.
    place();
    clearComposition();
    pushComposition();
}

void InputMethod::onComposition(LPARAM changes)
{
    if (!m_enabled)
        return;
    const ContextScope context(m_window);
    if (context.get() && (changes & GCS_RESULTSTR))
        deliverResult(context.get());
    if (context.get() && (changes & GCS_COMPSTR))
    {
        readComposition(context.get(), changes);
        pushComposition();
    }
    else if (!m_composition.empty())
    {
        // A result without a new composition, or a cancelled one (no flags).
        clearComposition();
        pushComposition();
    }
}

void InputMethod::onEndComposition()
{
    if (!m_enabled)
        return;
    clearComposition();
    pushComposition();
}

bool InputMethod::takeDeliveredUnit(WPARAM unit)
{
    if (!m_enabled || m_deliveredUnits.empty())
        return false;
    if (static_cast<WPARAM>(static_cast<std::uint16_t>(m_deliveredUnits.front())) != unit)
    {
        // The host's procedure took the result's characters itself.
        m_deliveredUnits.clear();
        return false;
    }
    m_deliveredUnits.pop_front();
    return true;
}

void InputMethod::deliverResult(HIMC context)
{
    const std::wstring result = readCompositionText(context, GCS_RESULTSTR);
    m_deliveredUnits.assign(result.begin(), result.end());
    for (const char32_t codePoint : utf16ToUtf32(result))
    {
        if (codePoint == 0)
            continue;
        Event event;
        event.type = Event::TextEntered;
        event.text.unicode = codePoint;
        m_events.pushEvent(event);
    }
}

void InputMethod::readComposition(HIMC context, LPARAM changes)
{
    const std::wstring units = readCompositionText(context, GCS_COMPSTR);
    std::size_t caret = units.size();
    if (changes & GCS_CURSORPOS)
    {
        const LONG position = ImmGetCompositionStringW(context, GCS_CURSORPOS, nullptr, 0);
        caret = position >= 0 ? std::min(units.size(), static_cast<std::size_t>(position)) : units.size();
    }
    const auto clauses =
        (changes & GCS_COMPCLAUSE) ? readCompositionData<DWORD>(context, GCS_COMPCLAUSE) : std::vector<DWORD>();
    const auto attributes =
        (changes & GCS_COMPATTR) ? readCompositionData<BYTE>(context, GCS_COMPATTR) : std::vector<BYTE>();
    setComposition(units, caret, clauseBoundaries(clauses, attributes, units.size()));
}

// Offsets in units become offsets in the UTF-8 text; a boundary inside a
// surrogate pair moves to the pair's start.
void InputMethod::setComposition(const std::wstring& units, std::size_t caret, std::vector<std::size_t> unitClauses)
{
    std::vector<std::size_t> offsets;
    m_composition = utf16ToUtf8(units, &offsets);
    m_caret = offsets[caret];
    m_clauses.clear();
    for (const std::size_t boundary : unitClauses)
    {
        if (m_clauses.empty() || offsets[boundary] != m_clauses.back())
            m_clauses.push_back(offsets[boundary]);
    }
    if (m_clauses.size() < 2)
        m_clauses.clear();
}

void InputMethod::clearComposition()
{
    m_composition.clear();
    m_caret = 0;
    m_clauses.clear();
}

void InputMethod::pushComposition()
{
    Event event;
    event.type = Event::TextComposition;
    event.textComposition.caret = static_cast<std::uint32_t>(m_caret);
    event.textComposition.clauseCount = m_clauses.empty() ? 0 : static_cast<std::uint32_t>(m_clauses.size() - 1);
    m_events.pushEvent(event);
}
} // namespace priv
} // namespace qv
