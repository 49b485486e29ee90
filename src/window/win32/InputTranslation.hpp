#pragma once

#include <qova/window/Event.hpp>

#include <windows.h>

#include <cstdint>

namespace qv
{
namespace priv
{
// The decisions of the message translation, apart from the calls that feed
// them, so that each can be checked on a table of cases.

// The portable key of a key message; wParam is the virtual key, lParam its flags.
Key virtualKeyToKey(WPARAM virtualKey, LPARAM flags);

// True for an auto-repeated key or character message (bit 30 of lParam) that
// must be dropped because key repeat is off.
bool isIgnoredRepeat(bool keyRepeatEnabled, LPARAM flags);

// What one WM_CHAR unit gives, with the high surrogate that may be waiting:
// at most two characters, none of them 0 or a surrogate. A half of a pair
// that finds no partner gives U+FFFD, the replacement character: a lone low
// half at once, a waiting high half when anything but a low half follows it.
struct CharacterDecision
{
    std::uint32_t codePoints[2]; // push TextEntered with each, in order
    unsigned int count;
    std::uint16_t pendingHighSurrogate; // what waits for the next unit
};
CharacterDecision decodeCharacter(std::uint16_t unit, std::uint16_t pendingHighSurrogate);

// The modifier flags of a key event, from a key-state reader with the
// signature of GetAsyncKeyState (a key is down when the sign bit is set).
struct KeyModifiers
{
    bool alt;
    bool control;
    bool shift;
    bool system;
};
using KeyStateReader = SHORT(WINAPI*)(int virtualKey);
KeyModifiers readModifiers(KeyStateReader readKeyState);

MouseButton xButtonFromWParam(WPARAM wParam);

// Wheel deltas are in units of WHEEL_DELTA (120) per notch.
std::int32_t wheelNotches(std::int16_t delta);
float verticalWheelScroll(std::int16_t delta);
float horizontalWheelScroll(std::int16_t delta);

// The client rectangle's right and bottom edges count as inside.
bool isOutsideClient(std::int32_t x, std::int32_t y, const RECT& client);

// True when any mouse button is held according to a WM_MOUSEMOVE wParam.
bool isAnyButtonHeld(WPARAM wParam);
} // namespace priv
} // namespace qv
