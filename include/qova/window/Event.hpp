#pragma once

#include <qova/Config.hpp>

#include <cstdint>

namespace qv
{
/// Keyboard keys, independent of the platform's virtual-key codes. L and R
/// name the left and right keys of a pair; System is the Windows key.
// clang-format off
enum class Key : std::int32_t
{
    Unknown = -1,
    A = 0, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Escape,
    LControl, LShift, LAlt, LSystem,
    RControl, RShift, RAlt, RSystem,
    Menu,
    LBracket, RBracket, Semicolon, Comma, Period, Quote, Slash, Backslash, Tilde, Equal, Hyphen,
    Space, Enter, Backspace, Tab,
    PageUp, PageDown, End, Home, Insert, Delete,
    Add, Subtract, Multiply, Divide,
    Left, Right, Up, Down,
    Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15,
    Pause,
    KeyCount ///< number of keys, not a key
};
// clang-format on

/// Mouse buttons; XButton1 and XButton2 are the side buttons.
enum class MouseButton : std::int32_t
{
    Left,
    Right,
    Middle,
    XButton1,
    XButton2
};

/// Mouse wheels.
enum class MouseWheel : std::int32_t
{
    VerticalWheel,
    HorizontalWheel
};

/// A portable window event: a type and the payload that the type selects.
/// Positions are in pixels of the window's client area.
struct QOVA_WINDOW_API Event
{
    /// The payload of Resized.
    struct SizeEvent
    {
        std::uint32_t width;  ///< The new client width.
        std::uint32_t height; ///< The new client height.
    };

    /// The payload of KeyPressed and KeyReleased.
    struct KeyEvent
    {
        Key code;     ///< The key.
        bool alt;     ///< Whether an Alt key was down.
        bool control; ///< Whether a Control key was down.
        bool shift;   ///< Whether a Shift key was down.
        bool system;  ///< Whether a Windows key was down.
    };

    /// The payload of TextEntered.
    struct TextEvent
    {
        std::uint32_t unicode; ///< The character, a UTF-32 code point.
    };

    /// The payload of MouseMoved.
    struct MouseMoveEvent
    {
        std::int32_t x; ///< The pointer's position, left to right.
        std::int32_t y; ///< The pointer's position, top to bottom.
    };

    /// The payload of MouseButtonPressed and MouseButtonReleased.
    struct MouseButtonEvent
    {
        MouseButton button; ///< The button.
        std::int32_t x;     ///< The pointer's position, left to right.
        std::int32_t y;     ///< The pointer's position, top to bottom.
    };

    /// The payload of MouseWheelMoved, the vertical wheel in whole notches.
    struct MouseWheelEvent
    {
        std::int32_t delta; ///< Notches turned, positive away from the user.
        std::int32_t x;     ///< The pointer's position, left to right.
        std::int32_t y;     ///< The pointer's position, top to bottom.
    };

    /// The payload of MouseWheelScrolled, either wheel in notches and fractions of one.
    struct MouseWheelScrollEvent
    {
        MouseWheel wheel; ///< The wheel.
        float delta;      ///< Notches turned: positive away from the user, or to the left.
        std::int32_t x;   ///< The pointer's position, left to right.
        std::int32_t y;   ///< The pointer's position, top to bottom.
    };

    /// The payload of DpiChanged.
    struct DpiChangedEvent
    {
        float scale; ///< The window's new DPI over 96: 1.5 at 144 DPI.
    };

    /// The payload of FilesDropped; Window::getDroppedFiles() gives the files.
    struct FilesDroppedEvent
    {
        std::int32_t x;      ///< Where the files were dropped, left to right.
        std::int32_t y;      ///< Where the files were dropped, top to bottom.
        std::uint32_t count; ///< How many files were dropped.
    };

    /// The payload of TextComposition: the input method's composition, whose
    /// text is Window::getCompositionString() and whose clauses are
    /// Window::getCompositionClauses(), as they are at the latest message.
    struct TextCompositionEvent
    {
        std::uint32_t caret;       ///< The caret, a byte offset into the composition's UTF-8 text.
        std::uint32_t clauseCount; ///< The number of clauses; 0 for an empty composition.
    };

    /// What happened, and so which payload member is valid.
    enum EventType : std::int32_t
    {
        Closed,              ///< The window was asked to close (no payload).
        Resized,             ///< The client area changed size (size).
        LostFocus,           ///< The window lost the keyboard focus (no payload).
        GainedFocus,         ///< The window gained the keyboard focus (no payload).
        TextEntered,         ///< A character was typed (text).
        KeyPressed,          ///< A key went down, or repeated (key).
        KeyReleased,         ///< A key went up (key).
        MouseWheelMoved,     ///< The vertical wheel turned (mouseWheel).
        MouseWheelScrolled,  ///< A wheel turned (mouseWheelScroll).
        MouseButtonPressed,  ///< A mouse button went down (mouseButton).
        MouseButtonReleased, ///< A mouse button went up (mouseButton).
        MouseMoved,          ///< The pointer moved over the client area (mouseMove).
        MouseEntered,        ///< The pointer entered the client area (no payload).
        MouseLeft,           ///< The pointer left the client area (no payload).
        DpiChanged,          ///< The window's DPI changed (dpiChanged).
        FilesDropped,        ///< Files were dropped on a window that accepts them (filesDropped).
        TextComposition      ///< The input method's composition changed, or ended (textComposition).
    };

    EventType type; ///< What happened.

    union
    {
        SizeEvent size;                         ///< For Resized.
        KeyEvent key;                           ///< For KeyPressed and KeyReleased.
        TextEvent text;                         ///< For TextEntered.
        MouseMoveEvent mouseMove;               ///< For MouseMoved.
        MouseButtonEvent mouseButton;           ///< For MouseButtonPressed and MouseButtonReleased.
        MouseWheelEvent mouseWheel;             ///< For MouseWheelMoved.
        MouseWheelScrollEvent mouseWheelScroll; ///< For MouseWheelScrolled.
        DpiChangedEvent dpiChanged;             ///< For DpiChanged.
        FilesDroppedEvent filesDropped;         ///< For FilesDropped.
        TextCompositionEvent textComposition;   ///< For TextComposition.
    };
};
} // namespace qv
