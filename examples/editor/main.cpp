// A multi-line text field in a pane: typing in any script, an input method's
// composition drawn inline and underlined with the candidate list at the
// caret, arrows and Home/End by caret stops (Ctrl: by words; Up and Down to
// the nearest stop on the next line), Shift and a mouse drag selecting,
// Backspace/Delete by whole clusters, Ctrl+C/X/V.
//   qova-editor [--self-test]
// With --self-test the program types into its own pane through window
// messages, prints its text after each step and checks its frame, which it
// saves as editor-composing.png.

#include "../common/InstalledFonts.hpp"

#include <qova/graphics/Font.hpp>
#include <qova/graphics/Image.hpp>
#include <qova/graphics/RenderWindow.hpp>
#include <qova/graphics/Text.hpp>
#include <qova/graphics/VertexArray.hpp>
#include <qova/window/Clipboard.hpp>
#include <qova/window/Event.hpp>

#include <windows.h>
#include <imm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// main registers, creates and unregisters the host's class under this one name, so the three calls
// have to agree on it.
const char* const hostClassName = "QOVA Editor Example";
// Null until main has created the pane. The host gets its first WM_SIZE while it is still being
// created, so the window procedure tests this before moving anything.
HWND g_pane = nullptr;

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Posting WM_QUIT and returning 0 keeps DefWindowProcA from destroying the host here. The pane
    // and its render window therefore stay alive until main has left the block that owns them.
    if (message == WM_CLOSE)
    {
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_SIZE && g_pane)
        MoveWindow(g_pane, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
    return DefWindowProcA(window, message, wParam, lParam);
}

// Picks the sequence length by the size of the code point, then fills it six bits at a time from
// the top. U+65E5 takes the three-byte branch: 0xE0 | 6, 0x80 | 0x17 and 0x80 | 0x25 give E6 97
// A5.
std::string toUtf8(const std::u32string& text)
{
    std::string utf8;
    for (char32_t c : text)
    {
        if (c < 0x80)
            utf8 += char(c);
        else if (c < 0x800)
            utf8 += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            utf8 += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        else
            utf8 += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                     char(0x80 | (c & 0x3F))};
    }
    return utf8;
}

// The characters of well-formed UTF-8 (the clipboard's and the input
// method's text, which QOVA converts from UTF-16).
std::u32string fromUtf8(const std::string& utf8)
{
    std::u32string text;
    for (std::size_t i = 0; i < utf8.size();)
    {
        // Plain char may be signed, in which case bytes from 0x80 up would compare as negative
        // below.
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The mask strips the length bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. E6 97 A5 starts with 6, becomes 0x197 after the second byte and 0x65E5
        // after the third.
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        // The second test stops a sequence cut off by the end of the string from being read past
        // it.
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        text += c;
        i += length;
    }
    return text;
}

// How many characters the first bytes of well-formed UTF-8 hold.
std::size_t charactersIn(const std::string& utf8, std::size_t bytes)
{
    std::size_t count = 0;
    // Continuation bytes have the form 10xxxxxx, and every other byte starts a character. With
    // three-byte characters, an offset of 6 gives 2. An offset beyond the string counts the whole
    // string.
    for (std::size_t i = 0; i < bytes && i < utf8.size(); ++i)
        count += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
    return count;
}

// Windows' own fonts first, then those a Linux desktop (and so Wine) has.
struct Fonts
{
    qv::Font main;
    std::vector<qv::Font> fallbacks;

    void load()
    {
        // A missing main font is reported but does not stop the program.
        if (!examples::loadFirstInstalled(main, {"Segoe UI", "Arial", "DejaVu Sans", "Noto Sans"}))
            std::fprintf(stderr, "qova-editor: no Latin font is installed\n");
        // One row per group of scripts, Arabic and then East Asian, each in order of preference. A
        // row with no installed family is passed over without a message.
        const std::vector<std::vector<const char*>> scripts = {
            {"Segoe UI", "Noto Sans Arabic", "DejaVu Sans"},
            {"Yu Gothic", "Microsoft YaHei", "Droid Sans Fallback", "Noto Sans CJK JP"},
        };
        // Sized once before the loop, so a font already handed to addFallback does not move while
        // the later ones are loaded.
        fallbacks.resize(scripts.size());
        for (std::size_t i = 0; i < scripts.size(); ++i)
            if (examples::loadFirstInstalled(fallbacks[i], scripts[i]))
                main.addFallback(fallbacks[i]);
    }
};

void addRect(qv::VertexArray& vertices, const qv::FloatRect& rect, const qv::Color& color)
{
    const qv::Vector2f corners[] = {{rect.left, rect.top},
                                    {rect.left + rect.width, rect.top},
                                    {rect.left + rect.width, rect.top + rect.height},
                                    {rect.left, rect.top + rect.height}};
    // Two triangles that share the diagonal from top left to bottom right, six vertices for each
    // rectangle.
    for (int corner : {0, 1, 2, 0, 2, 3})
        vertices.append(qv::Vertex(corners[corner], color, qv::Vector2f()));
}

// The self-test finds text and underline in a captured frame by these colours, accepting a
// difference below 40 per channel. Text and underline differ by 15, 35 and 165, so blue alone
// tells them apart; keep that distance when changing either.
const qv::Color textColor(235, 235, 225);
const qv::Color selectionColor(60, 90, 160);
const qv::Color underlineColor(250, 200, 60);
const qv::Color background(24, 28, 40);

// The field: its text, the caret and the selection's other end (anchor),
// character indices into text; and the input method's composition, shown at
// the caret but not yet part of the text.
class Editor
{
public:
    Editor(qv::RenderWindow& window, const qv::Font& font) : m_window(window), m_view("", font, 22)
    {
        // Set before caretArea is called below, because that goes through the view's transform.
        m_view.setPosition(12.f, 12.f);
        m_view.setColor(textColor);
        m_window.setTextInput(true, caretArea());
        m_window.setDrawsComposition(true);
    }

    const std::u32string& text() const { return m_text; }
    std::size_t caret() const { return m_caret; }
    const qv::Text& view() const { return m_view; }
    // The composition's character range within the view.
    std::size_t compositionEnd() const { return m_caret + m_composition.size(); }

    void handle(const qv::Event& event)
    {
        // Keys are dropped while a composition is open. The view then holds extra characters at
        // the caret, whereas press takes indices from the view and applies them to m_text, which
        // fits only when both hold the same string.
        if (event.type == qv::Event::TextEntered)
            type(event.text.unicode);
        else if (event.type == qv::Event::TextComposition)
            compose(event.textComposition);
        else if (event.type == qv::Event::KeyPressed && m_composition.empty())
            press(event.key);
        else if (event.type == qv::Event::MouseButtonPressed && event.mouseButton.button == qv::MouseButton::Left)
        {
            // The press collapses the selection at the clicked index. Moves that follow keep that
            // anchor and shift just the caret, until a button is released.
            m_dragging = true;
            moveTo(indexAt(event.mouseButton.x, event.mouseButton.y), false);
        }
        else if (event.type == qv::Event::MouseMoved && m_dragging)
            moveTo(indexAt(event.mouseMove.x, event.mouseMove.y), true);
        else if (event.type == qv::Event::MouseButtonReleased)
            m_dragging = false;
    }

    void draw(qv::RenderTarget& target)
    {
        // Selection, underlines and caret are gathered into one list in the view's local
        // coordinates and drawn before the text, so that the glyphs lie on top of them.
        qv::VertexArray marks(qv::Triangles);
        const std::size_t begin = std::min(m_caret, m_anchor), end = std::max(m_caret, m_anchor);
        if (begin != end)
            for (const qv::FloatRect& rect : m_view.getSelectionRects(begin, end))
                addRect(marks, rect, selectionColor);
        underlineComposition(marks);
        // During a composition the input method's caret stands inside it, so its offset is added
        // to the text caret.
        qv::FloatRect caretRect = m_view.getCaretRect(m_caret + m_compositionCaret);
        caretRect.width = 2.f;
        addRect(marks, caretRect, textColor);
        qv::RenderStates states;
        // The rectangles are local to the view, so they need its transform to line up with the
        // text.
        states.transform = m_view.getTransform();
        // The caret's six vertices have been appended by now even without a selection or
        // composition, so element 0 exists.
        target.draw(&marks[0], marks.getVertexCount(), qv::Triangles, states);
        target.draw(m_view);
    }

private:
    void type(std::uint32_t character)
    {
        // Enter arrives as a carriage return, while lineStart and lineEnd look for '\n'.
        if (character == '\r')
            character = '\n';
        if (character < 0x20 && character != '\n') // Ctrl+C and the like come as control characters too
            return;
        // Ctrl+Backspace produces this character. It lies above 0x20, so the test before it lets
        // it through.
        if (character == 0x7F)
            return;
        replaceSelection(std::u32string(1, char32_t(character)));
    }

    // Each clause underlined below its line, with a gap between clauses.
    void underlineComposition(qv::VertexArray& marks) const
    {
        // m_clauses holds boundaries, one more than there are clauses: {0, 3} is a single clause
        // of three characters. Writing k + 1 on the left avoids the wrap-around that size() - 1
        // would give for an empty list.
        for (std::size_t k = 0; k + 1 < m_clauses.size(); ++k)
        {
            const std::size_t from = m_caret + m_clauses[k], to = m_caret + m_clauses[k + 1];
            // Each bar is inset by one unit on both sides, which leaves a gap of two between
            // neighbouring clauses.
            for (const qv::FloatRect& rect : m_view.getSelectionRects(from, to))
                addRect(marks, qv::FloatRect(rect.left + 1.f, rect.top + rect.height - 2.f, rect.width - 2.f, 2.f),
                        underlineColor);
        }
    }

    void compose(const qv::Event::TextCompositionEvent& event)
    {
        const std::string utf8 = m_window.getCompositionString();
        // Tested against the old m_composition, so the selection is removed once, when a
        // composition starts, and not on its later updates.
        if (!utf8.empty() && m_composition.empty())
            replaceSelection(U""); // a composition replaces the selection, like typing
        m_composition = fromUtf8(utf8);
        // The event's caret and the clause boundaries are taken as byte offsets into the UTF-8
        // string, while the view is indexed by characters, so both are converted.
        m_compositionCaret = charactersIn(utf8, event.caret);
        m_clauses.clear();
        for (std::size_t bytes : m_window.getCompositionClauses())
            m_clauses.push_back(charactersIn(utf8, bytes));
        if (m_clauses.size() < 2 && !m_composition.empty()) // an input method that gives no clauses: one
            m_clauses = {0, m_composition.size()};
        // Comes last because it places the input method's area from the composition and caret set
        // above.
        refresh();
    }

    void press(const qv::Event::KeyEvent& key)
    {
        // Control turns single steps into word steps, and line ends into the ends of the text.
        const bool word = key.control;
        switch (key.code)
        {
            case qv::Key::Left:
                return moveTo(word ? m_view.getPreviousWordIndex(m_caret) : m_view.getPreviousCaretIndex(m_caret),
                              key.shift);
            case qv::Key::Right:
                return moveTo(word ? m_view.getNextWordIndex(m_caret) : m_view.getNextCaretIndex(m_caret), key.shift);
            case qv::Key::Up:
            case qv::Key::Down: return moveTo(lineAbove(key.code == qv::Key::Up), key.shift);
            case qv::Key::Home: return moveTo(word ? 0 : lineStart(m_caret), key.shift);
            case qv::Key::End: return moveTo(word ? m_text.size() : lineEnd(m_caret), key.shift);
            case qv::Key::Backspace:
                // Without a selection, one is made back to the previous caret stop, so that
                // replaceSelection can erase a whole cluster just as it erases a selection.
                if (m_caret == m_anchor)
                    m_anchor = m_view.getPreviousCaretIndex(m_caret);
                return replaceSelection(U"");
            case qv::Key::Delete:
                if (m_caret == m_anchor)
                    m_anchor = m_view.getNextCaretIndex(m_caret);
                return replaceSelection(U"");
            case qv::Key::C:
            case qv::Key::X:
                // Without Control nothing is done here; the letter itself comes in as a
                // TextEntered event.
                if (key.control && m_caret != m_anchor)
                {
                    const std::size_t begin = std::min(m_caret, m_anchor);
                    qv::Clipboard::setString(toUtf8(m_text.substr(begin, std::max(m_caret, m_anchor) - begin)));
                    if (key.code == qv::Key::X)
                        replaceSelection(U"");
                }
                return;
            case qv::Key::V:
                if (key.control)
                    replaceSelection(fromUtf8(qv::Clipboard::getString()));
                return;
            default: return;
        }
    }

    std::size_t lineStart(std::size_t index) const
    {
        // The search starts one before the caret, so a newline right at the caret counts as the
        // end of this line and not as its start. In "ab\ncd", index 2 gives 0 and index 3 gives 3.
        // Index 0 is handled apart because index - 1 would wrap and search the whole text.
        const std::size_t newline = index == 0 ? std::u32string::npos : m_text.rfind(U'\n', index - 1);
        return newline == std::u32string::npos ? 0 : newline + 1;
    }

    // On the last line find returns npos, which the minimum turns into the text's length.
    std::size_t lineEnd(std::size_t index) const { return std::min(m_text.find(U'\n', index), m_text.size()); }

    // The caret stop nearest to the caret on the line above or below (the
    // text's start or end past the first or last line).
    std::size_t lineAbove(bool above) const
    {
        const qv::Vector2f caret = m_view.getCaretPosition(m_caret);
        const float height = m_view.getCaretRect(m_caret).height;
        // Aims at the middle of the neighbouring line, taking it to be as high as this one. With
        // the caret's top at 100 and a height of 30, up probes y = 85 and down y = 145.
        const qv::Vector2f point(caret.x, above ? caret.y - height / 2.f : caret.y + height * 1.5f);
        if (point.y < m_view.getPosition().y)
            return 0;
        if (point.y > m_view.getGlobalBounds().top + m_view.getGlobalBounds().height)
            return m_text.size();
        return std::min(m_view.getIndexAt(point), m_text.size());
    }

    std::size_t indexAt(int x, int y) const
    {
        // The view can be longer than m_text while a composition is shown. The clamp keeps the
        // index within the range that erase and insert accept without throwing.
        return std::min(m_view.getIndexAt(qv::Vector2f(float(x), float(y))), m_text.size());
    }

    void moveTo(std::size_t index, bool select)
    {
        // The index must not exceed m_text's length, since replaceSelection passes it to erase
        // unchecked.
        m_caret = index;
        if (!select)
            m_anchor = index;
        // The string may be unchanged, but the input method's area has to follow the caret.
        refresh();
    }

    void replaceSelection(const std::u32string& replacement)
    {
        // Every change to m_text passes through here: an empty replacement deletes, and an empty
        // selection makes it a plain insertion. In "abcd" with caret 1 and anchor 3, "X" gives
        // "aXd" with both ends at 2.
        const std::size_t begin = std::min(m_caret, m_anchor), end = std::max(m_caret, m_anchor);
        m_text.erase(begin, end - begin);
        m_text.insert(begin, replacement);
        m_caret = m_anchor = begin + replacement.size();
        refresh();
    }

    // The view shows the text with the composition at the caret; the input
    // method's windows follow the caret within it.
    void refresh()
    {
        // Works on a copy, so a cancelled composition leaves no trace in m_text. Text "ab" with
        // the caret at 1 and composition "XY" is shown as "aXYb".
        std::u32string shown = m_text;
        shown.insert(m_caret, m_composition);
        m_view.setString(qv::UnicodeString(shown));
        // Must follow setString, because caretArea measures the caret in the view's current
        // string.
        m_window.setTextInputArea(caretArea());
    }

    qv::IntRect caretArea() const
    {
        const qv::FloatRect rect =
            m_view.getTransform().transformRect(m_view.getCaretRect(m_caret + m_compositionCaret));
        // The height is kept at 1 or more, so the area is not empty even if the caret rectangle
        // has no height.
        return qv::IntRect(int(rect.left), int(rect.top), 2, std::max(1, int(rect.height)));
    }

    // Held by reference, so the window has to outlive the editor.
    qv::RenderWindow& m_window;
    qv::Text m_view;
    std::u32string m_text;
    std::size_t m_caret = 0;
    // Equal to m_caret when nothing is selected; it may lie on either side of it.
    std::size_t m_anchor = 0;
    bool m_dragging = false;
    std::u32string m_composition;
    // Counted in characters from the start of the composition, not from the start of the text.
    std::size_t m_compositionCaret = 0;
    std::vector<std::size_t> m_clauses;
};

void pumpEvents(qv::RenderWindow& window, Editor& editor)
{
    MSG message;
    // Dispatching comes first because it is what brings the window its input; the events polled
    // below result from it.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    qv::Event event;
    while (window.pollEvent(event))
        editor.handle(event);
}

void frame(qv::RenderWindow& window, Editor& editor)
{
    window.clear(background);
    editor.draw(window);
    window.display();
}

int runInteractively(qv::RenderWindow& window, Editor& editor)
{
    MSG message = {};
    while (true)
    {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            // WM_QUIT belongs to no window, so dispatching it would have no effect; it has to be
            // caught here. Its wParam is the value given to PostQuitMessage.
            if (message.message == WM_QUIT)
                return static_cast<int>(message.wParam);
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        qv::Event event;
        while (window.pollEvent(event))
            editor.handle(event);
        frame(window, editor);
    }
}

// The self-test: typing, keys and a drag sent to the pane as the system
// would, and a composition through the pane's input context.
class SelfTest
{
public:
    SelfTest(qv::RenderWindow& window, Editor& editor) : m_window(window), m_editor(editor) {}

    int run()
    {
        // SendInput, used for the modifiers, goes to whichever window has the keyboard focus, so
        // the pane must have it.
        SetForegroundWindow(GetParent(g_pane));
        SetFocus(g_pane);
        // Fifteen characters: "Hello ", five Arabic letters, a line break at index 11, then e with
        // a combining accent at 12 and 13, and x. This gives the steps below right-to-left text
        // and a two-character cluster to cross.
        typeText(L"Hello \x0645\x0631\x062D\x0628\x0627\re\x0301x");
        print("typed");
        key(VK_LEFT);
        print("left");
        key(VK_LEFT);
        print("left over a combining mark");
        key(VK_DELETE);
        print("delete");
        key(VK_UP);
        print("up");
        key(VK_RIGHT, false, true);
        print("word right");
        key(VK_LEFT, false, true);
        print("word left");
        key(VK_DOWN);
        print("down");
        walkFirstLine();
        // Selects "Hello" with the mouse, copies it, and pastes it at the end of the text, where
        // Ctrl+End has dropped the selection.
        drag(0, 5);
        key('C', false, true);
        key(VK_END, false, true);
        key('V', false, true);
        print("pasted");
        // Selects from the caret back to the start of the last line, so that the cut followed by a
        // paste should restore the text.
        key(VK_HOME, true);
        key('X', false, true);
        print("cut");
        std::printf("clipboard: %s\n", qv::Clipboard::getString().c_str());
        key('V', false, true);
        print("pasted again");
        const bool composed = compose(L"\x65E5\x672C\x8A9E");
        print("committed");
        std::fflush(stdout);
        // The exit code reflects the composition alone; the earlier steps can be judged just by
        // their printed lines.
        return composed ? 0 : 1;
    }

private:
    void settle()
    {
        pumpEvents(m_window, m_editor);
        frame(m_window, m_editor);
    }

    void typeText(const wchar_t* text)
    {
        // SendMessageW calls the pane's window procedure directly, one UTF-16 unit at a time. The
        // editor sees the characters when settle polls the events.
        for (const wchar_t* unit = text; *unit; ++unit)
            SendMessageW(g_pane, WM_CHAR, *unit, 1);
        settle();
    }

    // The key as the system sends it. Modifiers are read from the keyboard's
    // own state, so Shift and Ctrl are pressed through the input queue.
    void key(WPARAM virtualKey, bool shift = false, bool control = false)
    {
        holdModifiers(shift, control, true);
        // Key messages carry the scan code in bits 16 to 23 of lParam and the repeat count in the
        // low word.
        const LPARAM scanCode = LPARAM(MapVirtualKeyW(UINT(virtualKey), MAPVK_VK_TO_VSC)) << 16;
        SendMessageW(g_pane, WM_KEYDOWN, virtualKey, scanCode | 1);
        // Handled before the modifiers are released. As the key message is sent and not queued,
        // TranslateMessage does not see it, so 'C' or 'V' brings no character with it.
        pumpEvents(m_window, m_editor);
        // The two top bits mark a key that was down and is now being released, as in a real
        // WM_KEYUP.
        SendMessageW(g_pane, WM_KEYUP, virtualKey, scanCode | 0xC0000001);
        holdModifiers(shift, control, false);
        settle();
    }

    void holdModifiers(bool shift, bool control, bool down)
    {
        INPUT inputs[2] = {};
        UINT count = 0;
        // Zero stands for a modifier that is not wanted. The wanted ones are packed at the front
        // of the array, so count is also what SendInput needs.
        for (WORD virtualKey : {shift ? WORD(VK_SHIFT) : WORD(0), control ? WORD(VK_CONTROL) : WORD(0)})
            if (virtualKey)
            {
                inputs[count].type = INPUT_KEYBOARD;
                inputs[count].ki.wVk = virtualKey;
                inputs[count].ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
                ++count;
            }
        if (count)
            SendInput(count, inputs, sizeof(INPUT));
        // The thread's key state changes as it takes input messages from its queue, so the
        // modifiers take effect through this pump.
        pumpEvents(m_window, m_editor);
    }

    void drag(std::size_t from, std::size_t to)
    {
        // The offset moves the point off the exact edge, a little into the character and below the
        // top of its line. Both points are computed before the press changes anything.
        const qv::Vector2f start = m_editor.view().getCaretPosition(from) + qv::Vector2f(1.f, 6.f);
        const qv::Vector2f end = m_editor.view().getCaretPosition(to) + qv::Vector2f(1.f, 6.f);
        SendMessageW(g_pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(int(start.x), int(start.y)));
        SendMessageW(g_pane, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(int(end.x), int(end.y)));
        SendMessageW(g_pane, WM_LBUTTONUP, 0, MAKELPARAM(int(end.x), int(end.y)));
        settle();
    }

    // Right across the first line from its start, the caret's index and
    // horizontal position at each stop.
    void walkFirstLine()
    {
        key(VK_HOME, false, true);
        std::printf("walk:");
        // The first line has eleven characters, hence at most twelve caret stops, counting both
        // ends.
        for (int step = 0; step <= 11; ++step)
        {
            std::printf(" %zu@%.0f", m_editor.caret(), m_editor.view().getCaretPosition(m_editor.caret()).x);
            key(VK_RIGHT);
        }
        std::printf("\n");
    }

    // Waits for a change the input method's messages bring, pumping
    // messages, for at most a few seconds.
    template <typename Condition>
    bool waitFor(Condition condition)
    {
        const DWORD start = GetTickCount();
        // The unsigned difference stays right when the tick count wraps round. The limit is ten
        // seconds.
        while (!condition() && GetTickCount() - start < 10000)
        {
            // Sleeps until a message arrives, but for 50 ms at most, so the condition is also
            // tested again when nothing comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            settle();
        }
        return condition();
    }

    bool compose(const wchar_t* composition)
    {
        SetFocus(g_pane);
        settle();
        const HIMC context = ImmGetContext(g_pane);
        // Counted in UTF-16 units but compared with character counts below, so the test string
        // must not contain surrogate pairs.
        const std::size_t length = std::wcslen(composition);
        // The length is passed in bytes, not in characters.
        ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<wchar_t*>(composition),
                                 DWORD(length * sizeof(wchar_t)), nullptr, 0);
        const bool shown = waitFor([&] { return m_editor.compositionEnd() == m_editor.caret() + length; });
        print("composing");
        // The frame is examined only if the composition appeared.
        const bool drawn = shown && checkFrame();
        ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
        // Can be read after the request to complete, because the text changes only when settle
        // hands events to the editor.
        const std::size_t before = m_editor.text().size();
        const bool committed = waitFor([&] { return m_editor.text().size() == before + length; });
        ImmReleaseContext(g_pane, context);
        std::printf("composition %s, %s, %s\n", shown ? "shown" : "not shown", drawn ? "drawn" : "not drawn",
                    committed ? "committed" : "not committed");
        return shown && drawn && committed;
    }

    // The frame read back: text pixels on the first line, and the underline
    // below the composition.
    bool checkFrame()
    {
        m_window.clear(background);
        m_editor.draw(m_window);
        const qv::Image picture = m_window.capture();
        picture.saveToFile("editor-composing.png");
        const qv::Text& view = m_editor.view();
        const qv::Transform transform = view.getTransform();
        // The line break typed at the beginning of the test is still there, which limits the
        // measured range to the first line.
        const std::size_t lineEnd = view.getString().toUtf32().find(U'\n');
        const std::size_t text =
            countNear(picture, transform.transformRect(view.getSelectionRects(0, lineEnd)[0]), textColor);
        const std::vector<qv::FloatRect> composition =
            view.getSelectionRects(m_editor.caret(), m_editor.compositionEnd());
        // Without a rectangle there is no element 0 to read, so the count is zero and the check
        // fails.
        const std::size_t underline =
            composition.empty() ? 0 : countNear(picture, transform.transformRect(composition[0]), underlineColor);
        const std::size_t glyphs =
            composition.empty() ? 0 : countNear(picture, transform.transformRect(composition[0]), textColor);
        std::printf("pixels: first line %zu, composition %zu, underline %zu\n", text, glyphs, underline);
        return text > 100 && glyphs > 40 && underline > 20;
    }

    static std::size_t countNear(const qv::Image& picture, const qv::FloatRect& rect, const qv::Color& color)
    {
        const auto size = picture.getSize();
        const std::uint8_t* pixels = picture.getPixels();
        std::size_t count = 0;
        // The rectangle is clipped to the picture, and a null pixel pointer ends the loop before
        // anything is read.
        for (int y = std::max(0, int(rect.top)); pixels && y < std::min(int(size.y), int(rect.top + rect.height)); ++y)
            for (int x = std::max(0, int(rect.left)); x < std::min(int(size.x), int(rect.left + rect.width)); ++x)
            {
                const std::uint8_t* pixel = pixels + 4 * (std::size_t(y) * size.x + x);
                // Adds 1 when all three channels are within 39 of the colour, which also admits
                // slightly blended edge pixels.
                count += std::abs(pixel[0] - color.r) < 40 && std::abs(pixel[1] - color.g) < 40 &&
                         std::abs(pixel[2] - color.b) < 40;
            }
        return count;
    }

    void print(const char* step)
    {
        std::string shown;
        // Line breaks are written as \n so that each step stays on one output line; the other
        // bytes pass through unchanged.
        for (char c : toUtf8(m_editor.text()))
            shown += c == '\n' ? std::string("\\n") : std::string(1, c);
        std::printf("%s: [%s] caret %zu\n", step, shown.c_str(), m_editor.caret());
        std::fflush(stdout);
    }

    qv::RenderWindow& m_window;
    Editor& m_editor;
};
} // namespace

int main(int argc, char** argv)
{
    const bool selfTest = argc > 1 && std::strcmp(argv[1], "--self-test") == 0;
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = &hostWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = hostClassName;
    RegisterClassA(&windowClass);
    const HWND host = CreateWindowExA(0, hostClassName, "QOVA editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 640,
                                      400, nullptr, nullptr, instance, nullptr);
    RECT client;
    // The pane did not exist for the WM_SIZE sent during creation, so its first size is taken from
    // the client area.
    GetClientRect(host, &client);
    // Without SS_NOTIFY a static control lets mouse messages pass to its parent, and clicks and
    // drags would not reach the pane.
    g_pane = CreateWindowA("STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 0, client.right, client.bottom,
                           host, nullptr, instance, nullptr);
    int exitCode = 0;
    {
        // The block ends the lives of editor, fonts and render window, in that order, before
        // DestroyWindow takes the pane away beneath them.
        qv::RenderWindow window(g_pane);
        window.setFocusOnClick(true);
        window.setWantedKeys(qv::Window::WantAll);
        Fonts fonts;
        fonts.load();
        Editor editor(window, fonts.main);
        frame(window, editor);
        exitCode = selfTest ? SelfTest(window, editor).run() : runInteractively(window, editor);
        if (!selfTest)
            std::printf("%s\n", toUtf8(editor.text()).c_str());
    }
    DestroyWindow(host);
    // A class can be unregistered only when no window of it is left, so this follows
    // DestroyWindow.
    UnregisterClassA(hostClassName, instance);
    return exitCode;
}

// MinGW enters a GUI program through main; other toolchains through WinMain.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return main(__argc, __argv);
}
