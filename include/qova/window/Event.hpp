#pragma once

#include <cstdint>

namespace qv
{
// Keyboard keys, independent of the platform's virtual-key codes.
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
    KeyCount // number of keys, not a key
};

enum class MouseButton : std::int32_t
{
    Left,
    Right,
    Middle,
    XButton1,
    XButton2
};

enum class MouseWheel : std::int32_t
{
    VerticalWheel,
    HorizontalWheel
};

// A portable window event: a type and the payload that the type selects.
struct Event
{
    struct SizeEvent
    {
        std::uint32_t width;
        std::uint32_t height;
    };

    struct KeyEvent
    {
        Key code;
        bool alt;
        bool control;
        bool shift;
        bool system;
    };

    struct TextEvent
    {
        std::uint32_t unicode;
    };

    struct MouseMoveEvent
    {
        std::int32_t x;
        std::int32_t y;
    };

    struct MouseButtonEvent
    {
        MouseButton button;
        std::int32_t x;
        std::int32_t y;
    };

    struct MouseWheelEvent
    {
        std::int32_t delta;
        std::int32_t x;
        std::int32_t y;
    };

    struct MouseWheelScrollEvent
    {
        MouseWheel wheel;
        float delta;
        std::int32_t x;
        std::int32_t y;
    };

    enum EventType : std::int32_t
    {
        Closed,
        Resized,
        LostFocus,
        GainedFocus,
        TextEntered,
        KeyPressed,
        KeyReleased,
        MouseWheelMoved,
        MouseWheelScrolled,
        MouseButtonPressed,
        MouseButtonReleased,
        MouseMoved,
        MouseEntered,
        MouseLeft
    };

    EventType type;

    union
    {
        SizeEvent size;
        KeyEvent key;
        TextEvent text;
        MouseMoveEvent mouseMove;
        MouseButtonEvent mouseButton;
        MouseWheelEvent mouseWheel;
        MouseWheelScrollEvent mouseWheelScroll;
    };
};
} // namespace qv
