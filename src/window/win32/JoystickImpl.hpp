#pragma once

#include <qova/system/UnicodeString.hpp>
#include <qova/window/Joystick.hpp>

#include <windows.h>

#include <mmsystem.h>

#include <string>

namespace qv
{
namespace priv
{
// One joystick slot read through the multimedia joystick interface; names
// come from the joystick entries that Windows keeps in the registry.
class JoystickImpl
{
public:
    // Probes every slot into the connection cache.
    static void initialize();
    static void cleanup();

    // Answers from the cache, which probes a slot at most once per 500 ms.
    static bool isConnected(unsigned int index);

    bool open(unsigned int index);
    void close();

    JoystickCaps getCapabilities() const;
    JoystickIdentification getIdentification() const;
    JoystickState update();

    // The decisions of a reading, apart from the winmm calls that feed them.
    static JoystickCaps toCapabilities(const JOYCAPSW& caps);
    static DWORD positionFlags(const JOYCAPSW& caps);
    static JoystickState toState(const JOYINFOEX& position, const JOYCAPSW& caps);

    // Position scaled to -100 .. 100 over the calibrated range [min, max].
    static float scaleAxis(DWORD position, UINT min, UINT max);

    // A hat angle in hundredths of a degree (or JOY_POVCENTERED) as the two
    // hat axes: forward is PovY 100, right is PovX 100.
    struct HatAxes
    {
        float x;
        float y;
    };
    static HatAxes hatToAxes(DWORD pointOfView);

    // The product name that the registry holds for the joystick described by caps.
    static UnicodeString getDeviceName(unsigned int index, const JOYCAPSW& caps);
    static std::string getErrorString(DWORD code);

private:
    unsigned int m_index = 0;
    JOYCAPSW m_caps{};
    JoystickIdentification m_identification;
};
} // namespace priv
} // namespace qv
