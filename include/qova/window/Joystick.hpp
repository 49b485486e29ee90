#pragma once

#include <qova/system/UnicodeString.hpp>

#include <cstdint>

namespace qv
{
// The records that describe a joystick slot.
namespace Joystick
{
constexpr unsigned int Count = 8;       // slots
constexpr unsigned int ButtonCount = 32; // buttons per joystick
constexpr unsigned int AxisCount = 8;    // axes per joystick

enum Axis
{
    X,
    Y,
    Z,
    R,
    U,
    V,
    PovX,
    PovY
};
} // namespace Joystick

constexpr unsigned int JoystickCount = Joystick::Count;
constexpr unsigned int JoystickButtonCount = Joystick::ButtonCount;
constexpr unsigned int JoystickAxisCount = Joystick::AxisCount;
using JoystickAxis = Joystick::Axis;

struct JoystickState
{
    bool connected = false;
    float axes[JoystickAxisCount] = {};      // each -100 to 100, in JoystickAxis order
    bool buttons[JoystickButtonCount] = {};
};

struct JoystickCaps
{
    std::uint32_t buttonCount = 0;
    bool axes[JoystickAxisCount] = {};
};

struct JoystickIdentification
{
    UnicodeString name = UnicodeString("No Joystick");
    std::uint32_t vendorId = 0;
    std::uint32_t productId = 0;
};
} // namespace qv
