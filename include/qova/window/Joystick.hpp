#pragma once

#include <qova/Config.hpp>
#include <qova/system/UnicodeString.hpp>

#include <cstdint>

namespace qv
{
/// The records that describe a joystick slot.
namespace Joystick
{
constexpr unsigned int Count = 8;        ///< slots
constexpr unsigned int ButtonCount = 32; ///< buttons per joystick
constexpr unsigned int AxisCount = 8;    ///< axes per joystick

/// The axes, in the order of JoystickState::axes; PovX and PovY are the point-of-view hat.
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

constexpr unsigned int JoystickCount = Joystick::Count;             ///< Joystick slots.
constexpr unsigned int JoystickButtonCount = Joystick::ButtonCount; ///< Buttons per joystick.
constexpr unsigned int JoystickAxisCount = Joystick::AxisCount;     ///< Axes per joystick.
using JoystickAxis = Joystick::Axis;                                ///< A joystick axis.

/// What a joystick reports at one moment.
struct QOVA_WINDOW_API JoystickState
{
    bool connected = false;                 ///< Whether a joystick is in the slot.
    float axes[JoystickAxisCount] = {};     ///< each -100 to 100, in JoystickAxis order
    bool buttons[JoystickButtonCount] = {}; ///< Whether each button is pressed.
};

/// What a joystick has.
struct QOVA_WINDOW_API JoystickCaps
{
    std::uint32_t buttonCount = 0;     ///< Buttons, at most JoystickButtonCount.
    bool axes[JoystickAxisCount] = {}; ///< Whether it has each axis.
};

/// Which joystick it is.
struct QOVA_WINDOW_API JoystickIdentification
{
    UnicodeString name = UnicodeString("No Joystick"); ///< The name from the registry.
    std::uint32_t vendorId = 0;                        ///< The USB vendor id.
    std::uint32_t productId = 0;                       ///< The USB product id.
};
} // namespace qv
