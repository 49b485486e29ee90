/*
 * Turns the raw numbers of Win32 input messages into portable keys, characters, modifiers, buttons
 * and wheel amounts. Results follow from the arguments alone, apart from the cached left Shift
 * scan code and the key states that a reader supplies. A high surrogate that waits for its partner
 * is kept by the caller, who passes it back with the next unit.
 */
#include "window/win32/InputTranslation.hpp"

namespace qv
{
namespace priv
{
namespace
{
// Relies on the Key enumerators of a range being consecutive and in virtual-key order: 'C' - 'A'
// is 2, so the result is Key::A + 2. The caller must check the range first, since the difference
// is unsigned.
Key offsetKey(Key first, WPARAM virtualKey, WPARAM firstVirtualKey)
{
    return static_cast<Key>(static_cast<std::int32_t>(first) + static_cast<std::int32_t>(virtualKey - firstVirtualKey));
}

// Left and right Shift share VK_SHIFT and differ only in their scan code.
// NOTE: computed on first need and kept for the life of the process; the
// keyboard layout's scan code for the left Shift key does not change.
unsigned int leftShiftScanCode()
{
    static const unsigned int scanCode = MapVirtualKeyW(VK_LSHIFT, MAPVK_VK_TO_VSC);
    return scanCode;
}

// Digit and letter virtual keys equal their ASCII codes, so character literals serve as bounds.
// Anything outside the four ranges, F16 for instance, gives Key::Unknown.
Key rangeKey(WPARAM virtualKey)
{
    if (virtualKey >= '0' && virtualKey <= '9')
        return offsetKey(Key::Num0, virtualKey, '0');
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return offsetKey(Key::A, virtualKey, 'A');
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9)
        return offsetKey(Key::Numpad0, virtualKey, VK_NUMPAD0);
    if (virtualKey >= VK_F1 && virtualKey <= VK_F15)
        return offsetKey(Key::F1, virtualKey, VK_F1);
    return Key::Unknown;
}

constexpr std::uint32_t replacementCharacter = 0xFFFD;

bool isHighSurrogate(std::uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(std::uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
} // namespace

Key virtualKeyToKey(WPARAM virtualKey, LPARAM flags)
{
    // The extended flag tells the right Control and Alt keys from the left ones, which share a
    // virtual key.
    const bool extended = (HIWORD(flags) & KF_EXTENDED) != 0;
    // clang-format off
    switch (virtualKey)
    {
        case VK_SHIFT:
            // Bits 16 to 23 hold the scan code; one that differs from the left key's counts as
            // right Shift.
            return ((flags >> 16) & 0xFF) == leftShiftScanCode() ? Key::LShift : Key::RShift;
        case VK_CONTROL:    return extended ? Key::RControl : Key::LControl;
        case VK_MENU:       return extended ? Key::RAlt : Key::LAlt;
        case VK_BACK:       return Key::Backspace;
        case VK_TAB:        return Key::Tab;
        case VK_RETURN:     return Key::Enter;
        case VK_PAUSE:      return Key::Pause;
        case VK_ESCAPE:     return Key::Escape;
        case VK_SPACE:      return Key::Space;
        case VK_PRIOR:      return Key::PageUp;
        case VK_NEXT:       return Key::PageDown;
        case VK_END:        return Key::End;
        case VK_HOME:       return Key::Home;
        case VK_LEFT:       return Key::Left;
        case VK_UP:         return Key::Up;
        case VK_RIGHT:      return Key::Right;
        case VK_DOWN:       return Key::Down;
        case VK_INSERT:     return Key::Insert;
        case VK_DELETE:     return Key::Delete;
        case VK_LWIN:       return Key::LSystem;
        case VK_RWIN:       return Key::RSystem;
        case VK_APPS:       return Key::Menu;
        case VK_MULTIPLY:   return Key::Multiply;
        case VK_ADD:        return Key::Add;
        case VK_SUBTRACT:   return Key::Subtract;
        case VK_DIVIDE:     return Key::Divide;
        // The OEM keys are named after what they type on a US layout; another layout can put other
        // characters on them.
        case VK_OEM_1:      return Key::Semicolon;
        case VK_OEM_PLUS:   return Key::Equal;
        case VK_OEM_COMMA:  return Key::Comma;
        case VK_OEM_MINUS:  return Key::Hyphen;
        case VK_OEM_PERIOD: return Key::Period;
        case VK_OEM_2:      return Key::Slash;
        case VK_OEM_3:      return Key::Tilde;
        case VK_OEM_4:      return Key::LBracket;
        case VK_OEM_5:      return Key::Backslash;
        case VK_OEM_6:      return Key::RBracket;
        case VK_OEM_7:      return Key::Quote;
        default:            return rangeKey(virtualKey);
    }
    // clang-format on
}

bool isIgnoredRepeat(bool keyRepeatEnabled, LPARAM flags)
{
    return !keyRepeatEnabled && (HIWORD(flags) & KF_REPEAT) != 0;
}

// Pairs surrogates across calls. With 0xD83D waiting, 0xDE00 gives (0x3D << 10) + 0x200 + 0x10000
// = 0x1F600.
CharacterDecision decodeCharacter(std::uint16_t unit, std::uint16_t pendingHighSurrogate)
{
    // Pending starts at 0, so a path that doesn't set it again ends the wait.
    CharacterDecision decision{{0, 0}, 0, 0};
    const auto emit = [&decision](std::uint32_t codePoint) { decision.codePoints[decision.count++] = codePoint; };

    if (isLowSurrogate(unit))
    {
        if (isHighSurrogate(pendingHighSurrogate))
            emit(((pendingHighSurrogate - 0xD800u) << 10) + (unit - 0xDC00u) + 0x10000u);
        else
            emit(replacementCharacter);
        return decision;
    }

    // The orphan goes out before the new unit to keep text order: 0xD83D followed by 'a' gives
    // U+FFFD, then 'a'. This is how count reaches 2, the array's limit.
    if (isHighSurrogate(pendingHighSurrogate))
        emit(replacementCharacter);
    if (isHighSurrogate(unit))
        decision.pendingHighSurrogate = unit;
    else if (unit != 0) // a NUL is no text
        emit(unit);
    return decision;
}

KeyModifiers readModifiers(KeyStateReader readKeyState)
{
    const auto isDown = [readKeyState](int virtualKey) { return (readKeyState(virtualKey) & 0x8000) != 0; };

    KeyModifiers modifiers;
    modifiers.alt = isDown(VK_MENU);
    modifiers.control = isDown(VK_CONTROL);
    modifiers.shift = isDown(VK_SHIFT);
    // Windows has no common virtual key for its two logo keys, so both are asked.
    modifiers.system = isDown(VK_LWIN) || isDown(VK_RWIN);
    return modifiers;
}

MouseButton xButtonFromWParam(WPARAM wParam)
{
    return GET_XBUTTON_WPARAM(wParam) == XBUTTON1 ? MouseButton::XButton1 : MouseButton::XButton2;
}

std::int32_t wheelNotches(std::int16_t delta)
{
    // Integer division drops partial notches toward zero: 60 gives 0 and -180 gives -1.
    return delta / WHEEL_DELTA;
}

float verticalWheelScroll(std::int16_t delta)
{
    // Fractions survive here, so a delta of 60 from a fine-grained wheel gives 0.5.
    return static_cast<float>(delta / static_cast<double>(WHEEL_DELTA));
}

// NOTE: Windows counts a tilt to the right as positive; the event's
// horizontal delta has the opposite sign.
float horizontalWheelScroll(std::int16_t delta)
{
    return static_cast<float>(delta / -static_cast<double>(WHEEL_DELTA));
}

bool isOutsideClient(std::int32_t x, std::int32_t y, const RECT& client)
{
    // With a client rectangle from 0 to 800, x = 800 is inside, while 801 and -1 are outside.
    return x < client.left || x > client.right || y < client.top || y > client.bottom;
}

bool isAnyButtonHeld(WPARAM wParam)
{
    // The mask leaves out MK_SHIFT and MK_CONTROL, which share wParam with the buttons.
    return (wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2)) != 0;
}
} // namespace priv
} // namespace qv
