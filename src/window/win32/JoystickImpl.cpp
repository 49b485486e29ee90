/*
 * Reads joysticks by id through winmm and finds their names in the registry. Connection queries go
 * through a cache shared by all instances, which initialize fills and isConnected refreshes. An
 * instance must be opened before it is updated, because open stores the id and the capabilities
 * that choose the read flags and scale the axes. A failed read yields a default-constructed state
 * instead of an error.
 */
#include "window/win32/JoystickImpl.hpp"

#include "system/win32/Win32ErrorText.hpp"

#include <qova/system/Clock.hpp>
#include <qova/system/Err.hpp>

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace qv
{
namespace priv
{
namespace
{
// winmm is told these sizes in its calls, and a packing option that moved the fields would make
// both sides disagree on the layout; the build stops instead.
static_assert(sizeof(JOYINFOEX) == 52, "winmm expects the 52-byte JOYINFOEX");
static_assert(sizeof(JOYCAPSW) == 728, "winmm expects the 728-byte JOYCAPSW");

// Whether a joystick answered at each id, refreshed per id at most once per
// connectionRefreshDelay so that polling empty slots stays cheap.
struct ConnectionCacheEntry
{
    bool connected = false;
    Clock timer;
};
ConnectionCacheEntry connectionCache[JoystickCount];
const Time connectionRefreshDelay = milliseconds(500);

bool probe(unsigned int index)
{
    JOYINFOEX info{};
    info.dwSize = sizeof(info);
    // No position data is requested, since the return code is the whole answer.
    info.dwFlags = 0;
    return joyGetPosEx(index, &info) == JOYERR_NOERROR;
}

const wchar_t* const settingsKeyPrefix = L"System\\CurrentControlSet\\Control\\MediaResources\\Joystick\\";
const wchar_t* const oemKeyPrefix =
    L"System\\CurrentControlSet\\Control\\MediaProperties\\PrivateProperties\\Joystick\\OEM\\";

// Registry texts are read into a buffer of this many wide characters.
const DWORD nameBufferLength = 256;

// Reads a string value into buffer, which is cleared first: a value stored
// without its terminating null must not pick up the text of an earlier read.
LSTATUS readStringValue(HKEY key, const wchar_t* valueName, wchar_t (&buffer)[nameBufferLength], DWORD& byteCount)
{
    std::fill(buffer, buffer + nameBufferLength, L'\0');
    // The registry counts bytes, not characters: 256 wide characters are 512 bytes. On success the
    // count becomes the stored size, including a terminating null if there is one. A longer value
    // fails with ERROR_MORE_DATA.
    byteCount = sizeof(buffer);
    return RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &byteCount);
}

// Registry functions return their error code rather than setting the thread's last error, so the
// code is passed in.
void writeRegistryError(const char* prefix, unsigned int index, LSTATUS code)
{
    err() << prefix << index << ": " << JoystickImpl::getErrorString(static_cast<DWORD>(code)) << std::endl;
}
} // namespace

void JoystickImpl::initialize()
{
    for (unsigned int index = 0; index < JoystickCount; ++index)
    {
        connectionCache[index].connected = probe(index);
        // Starts the delay at this probe, so a query within the next 500 ms reuses its result.
        connectionCache[index].timer.restart();
    }
}

void JoystickImpl::cleanup()
{
}

bool JoystickImpl::isConnected(unsigned int index)
{
    // The index is not checked here and must be below JoystickCount.
    ConnectionCacheEntry& entry = connectionCache[index];
    if (entry.timer.getElapsedTime() > connectionRefreshDelay)
    {
        entry.timer.restart();
        entry.connected = probe(index);
    }
    return entry.connected;
}

bool JoystickImpl::open(unsigned int index)
{
    m_index = index;
    if (joyGetDevCapsW(m_index, &m_caps, sizeof(m_caps)) != JOYERR_NOERROR)
        return false;

    // Needs the capabilities just read, because their registry key name starts the lookup. When
    // that read fails, the earlier identification stays in place.
    m_identification.name = getDeviceName(m_index, m_caps);
    m_identification.productId = m_caps.wPid;
    m_identification.vendorId = m_caps.wMid;
    return true;
}

// Nothing to release: winmm is addressed by id, and the registry keys are closed during the name
// lookup.
void JoystickImpl::close()
{
}

JoystickCaps JoystickImpl::getCapabilities() const
{
    return toCapabilities(m_caps);
}

JoystickIdentification JoystickImpl::getIdentification() const
{
    return m_identification;
}

JoystickState JoystickImpl::update()
{
    JOYINFOEX position{};
    position.dwSize = sizeof(position);
    position.dwFlags = positionFlags(m_caps);

    // A failing read is how a pulled joystick is noticed.
    if (joyGetPosEx(m_index, &position) != JOYERR_NOERROR)
        return JoystickState();
    return toState(position, m_caps);
}

JoystickCaps JoystickImpl::toCapabilities(const JOYCAPSW& caps)
{
    JoystickCaps capabilities;
    // A device may report more buttons than the state has room for.
    capabilities.buttonCount = std::min<std::uint32_t>(caps.wNumButtons, JoystickButtonCount);
    // winmm has no capability flag for X and Y, so they count as present.
    capabilities.axes[Joystick::X] = true;
    capabilities.axes[Joystick::Y] = true;
    capabilities.axes[Joystick::Z] = (caps.wCaps & JOYCAPS_HASZ) != 0;
    capabilities.axes[Joystick::R] = (caps.wCaps & JOYCAPS_HASR) != 0;
    capabilities.axes[Joystick::U] = (caps.wCaps & JOYCAPS_HASU) != 0;
    capabilities.axes[Joystick::V] = (caps.wCaps & JOYCAPS_HASV) != 0;
    // One hat feeds both axes, so they share a flag.
    capabilities.axes[Joystick::PovX] = (caps.wCaps & JOYCAPS_HASPOV) != 0;
    capabilities.axes[Joystick::PovY] = (caps.wCaps & JOYCAPS_HASPOV) != 0;
    return capabilities;
}

DWORD JoystickImpl::positionFlags(const JOYCAPSW& caps)
{
    const DWORD axesAndButtons =
        JOY_RETURNX | JOY_RETURNY | JOY_RETURNZ | JOY_RETURNR | JOY_RETURNU | JOY_RETURNV | JOY_RETURNBUTTONS;
    // A continuous hat reports any angle, a discrete one just its fixed directions. Both arrive in
    // dwPOV in hundredths of a degree, so hatToAxes handles either.
    return axesAndButtons | ((caps.wCaps & JOYCAPS_POVCTS) ? JOY_RETURNPOVCTS : JOY_RETURNPOV);
}

JoystickState JoystickImpl::toState(const JOYINFOEX& position, const JOYCAPSW& caps)
{
    JoystickState state;
    state.connected = true;

    // All six axes are computed whether or not the device has them.
    state.axes[Joystick::X] = scaleAxis(position.dwXpos, caps.wXmin, caps.wXmax);
    state.axes[Joystick::Y] = scaleAxis(position.dwYpos, caps.wYmin, caps.wYmax);
    state.axes[Joystick::Z] = scaleAxis(position.dwZpos, caps.wZmin, caps.wZmax);
    state.axes[Joystick::R] = scaleAxis(position.dwRpos, caps.wRmin, caps.wRmax);
    state.axes[Joystick::U] = scaleAxis(position.dwUpos, caps.wUmin, caps.wUmax);
    state.axes[Joystick::V] = scaleAxis(position.dwVpos, caps.wVmin, caps.wVmax);

    const HatAxes hat = hatToAxes(position.dwPOV);
    state.axes[Joystick::PovX] = hat.x;
    state.axes[Joystick::PovY] = hat.y;

    // Bit n is button n. The shift needs JoystickButtonCount to be at most 32, the width of the
    // mask.
    for (unsigned int button = 0; button < JoystickButtonCount; ++button)
        state.buttons[button] = (position.dwButtons & (1u << button)) != 0;
    return state;
}

float JoystickImpl::scaleAxis(DWORD position, UINT min, UINT max)
{
    // An uncalibrated axis has nothing to scale over.
    if (max == min)
        return 0.f;
    // Measures the distance from the middle of the range, then stretches it to 200 units. For 0 to
    // 65535 the middle is 32767.5, so position 65535 gives 32767.5 * 200 / 65535 = 100 and
    // position 0 gives -100. Nothing clamps a position outside the range.
    const float sum = static_cast<float>(static_cast<std::uint32_t>(min + max));
    const float range = static_cast<float>(static_cast<std::uint32_t>(max - min));
    return (static_cast<float>(position) - sum * 0.5f) * 200.f / range;
}

JoystickImpl::HatAxes JoystickImpl::hatToAxes(DWORD pointOfView)
{
    // The centered value is a marker, not an angle, and has to be caught before the conversion.
    if (pointOfView == JOY_POVCENTERED)
        return {0.f, 0.f};
    // Angles run clockwise from forward, hence sine for x and cosine for y: 9000 becomes half of
    // pi, giving x = 100 and y close to 0.
    const float angle = static_cast<float>(pointOfView) / 18000.f * 3.141592654f;
    return {std::sin(angle) * 100.f, std::cos(angle) * 100.f};
}

// Works in two steps: the joystick's settings key holds the name of an OEM key, and that key holds
// the product name. A failure at either step is written out and gives the placeholder name.
UnicodeString JoystickImpl::getDeviceName(unsigned int index, const JOYCAPSW& caps)
{
    const UnicodeString unknown("Unknown Joystick");

    // The length is bounded by the array, so a key name that fills it without a null is not read
    // past its end.
    const std::wstring regKey(caps.szRegKey, wcsnlen(caps.szRegKey, MAXPNAMELEN));
    const std::wstring settingsPath = settingsKeyPrefix + regKey + L"\\CurrentJoystickSettings";

    // The user's settings come before the machine's. The root that answered is kept, since the OEM
    // key is opened under it too.
    HKEY rootKey = HKEY_CURRENT_USER;
    HKEY key = nullptr;
    LSTATUS result = RegOpenKeyExW(rootKey, settingsPath.c_str(), 0, KEY_READ, &key);
    if (result != ERROR_SUCCESS)
    {
        rootKey = HKEY_LOCAL_MACHINE;
        result = RegOpenKeyExW(rootKey, settingsPath.c_str(), 0, KEY_READ, &key);
    }
    if (result != ERROR_SUCCESS)
    {
        writeRegistryError("Unable to open registry for joystick at index ", index, result);
        return unknown;
    }

    // The value names count joysticks from 1.
    const std::wstring valueName = L"Joystick" + std::to_wstring(index + 1) + L"OEMName";
    wchar_t buffer[nameBufferLength];
    DWORD byteCount = 0;
    result = readStringValue(key, valueName.c_str(), buffer, byteCount);
    // Closed before the result is examined, so the failure path doesn't leak it and the variable
    // is free for the OEM key.
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
    {
        writeRegistryError("Unable to query registry key for joystick at index ", index, result);
        return unknown;
    }

    // A terminating null stored with the value ends the path as well.
    const std::wstring oemPath = oemKeyPrefix + std::wstring(buffer, byteCount / sizeof(wchar_t));
    result = RegOpenKeyExW(rootKey, oemPath.c_str(), 0, KEY_READ, &key);
    if (result != ERROR_SUCCESS)
    {
        writeRegistryError("Unable to open registry key for joystick at index ", index, result);
        return unknown;
    }

    result = readStringValue(key, L"OEMName", buffer, byteCount);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
    {
        writeRegistryError("Unable to query name for joystick at index ", index, result);
        return unknown;
    }

    // A value that fills the whole buffer may lack a null; its last character is given up to end
    // the text.
    buffer[nameBufferLength - 1] = L'\0';
    return UnicodeString(buffer);
}

std::string JoystickImpl::getErrorString(DWORD code)
{
    return describeWin32Failure(code, "the call failed without giving a reason", Win32TextLines::Joined);
}
} // namespace priv
} // namespace qv
