/*
 * Checks joystick support from the slot manager down to the conversion of single winmm values. A
 * spy on joyGetPosEx logs every position query, which lets the manager and cache tests count how
 * often the driver is asked and not just what the answer is. Those tests expect that no joystick
 * is attached and that the log holds only the current test's queries. The conversion tests pass
 * handmade winmm structures to static functions and need no device. The registry tests write name
 * entries under the current user's hive, read them back through getDeviceName and delete them when
 * the test ends.
 */
#include "window/JoystickManager.hpp"
#include "window/win32/JoystickImpl.hpp"

#include "support/ErrCapture.hpp"
#include "support/ImportSpy.hpp"

#include <qova/system/Sleep.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

// Logs the winmm position queries that the library makes, with the joystick
// id, and forwards them to winmm.
QOVA_IMPORT_SPY("winmm.dll", MMRESULT, joyGetPosEx, (UINT id, LPJOYINFOEX info))
{
    // The id is logged as a double, and positionQueries looks it up in the same form. A double
    // holds every 32-bit unsigned value exactly, so the comparison is reliable.
    qv::test::callLog().record("joyGetPosEx", {double(id)});
    return real(id, info);
}

namespace qv
{
// Names print as text in failure messages.
void PrintTo(const UnicodeString& text, std::ostream* stream)
{
    *stream << '"' << text.toAnsiString() << '"';
}
} // namespace qv

namespace
{
using qv::priv::JoystickImpl;
using qv::priv::JoystickManager;

unsigned int positionQueries(unsigned int id)
{
    return static_cast<unsigned int>(qv::test::callLog().count("joyGetPosEx", {double(id)}));
}

unsigned int totalQueries()
{
    return static_cast<unsigned int>(qv::test::callLog().count("joyGetPosEx"));
}

// Shared by the manager test and the single joystick test, so both hold an absent device to the
// same default state. The index serves only to label failures.
void expectDefaultState(const qv::JoystickState& state, unsigned int index)
{
    EXPECT_FALSE(state.connected) << "slot " << index;
    for (float axis : state.axes)
        EXPECT_EQ(axis, 0.f) << "slot " << index;
    for (bool button : state.buttons)
        EXPECT_FALSE(button) << "slot " << index;
}

TEST(JoystickManager, WithNothingAttachedAllSlotsAreEmptyAndDefault)
{
    // The capture starts before the first use of the manager, so text written while it is being
    // created would be noticed as well.
    qv::test::ErrCapture capture;
    JoystickManager& manager = JoystickManager::getInstance();
    manager.update();
    for (unsigned int index = 0; index < qv::JoystickCount; ++index)
    {
        expectDefaultState(manager.getState(index), index);
        EXPECT_EQ(manager.getCapabilities(index).buttonCount, 0u) << "slot " << index;
        for (bool axis : manager.getCapabilities(index).axes)
            EXPECT_FALSE(axis) << "slot " << index;
        EXPECT_EQ(manager.getIdentification(index).name, qv::UnicodeString("No Joystick")) << "slot " << index;
        EXPECT_EQ(manager.getIdentification(index).vendorId, 0u) << "slot " << index;
        EXPECT_EQ(manager.getIdentification(index).productId, 0u) << "slot " << index;
    }
    // An empty slot is a normal condition and must not write an error line.
    EXPECT_EQ(capture.text(), "");
}

TEST(JoystickManager, CreationProbesEverySlotOnceAndUpdatesUseTheCache)
{
    JoystickManager& manager = JoystickManager::getInstance();
    // Exactly one query per slot holds only if the manager is created within the span that the log
    // covers. An instance made earlier, outside that span, would give 0.
    for (unsigned int index = 0; index < qv::JoystickCount; ++index)
        EXPECT_EQ(positionQueries(index), 1u) << "slot " << index;

    // Both updates have to run within 500 ms of the creation, or they would rightly probe the
    // slots again.
    manager.update();
    manager.update();
    EXPECT_EQ(totalQueries(), qv::JoystickCount) << "empty slots are answered from the cache within 500 ms";
}

TEST(JoystickConnectionCache, ProbesASlotAgainOnlyAfter500Milliseconds)
{
    JoystickImpl::initialize();
    // Taken as the baseline; the later checks are written relative to it.
    const unsigned int afterInitialize = totalQueries();
    EXPECT_EQ(afterInitialize, qv::JoystickCount);

    EXPECT_FALSE(JoystickImpl::isConnected(2));
    EXPECT_FALSE(JoystickImpl::isConnected(2));
    EXPECT_EQ(totalQueries(), afterInitialize) << "well inside the refresh delay";

    // Leaves 100 ms of margin over the 500 ms delay, so that timer granularity cannot make the
    // slot look fresh.
    qv::sleep(qv::milliseconds(600));
    EXPECT_FALSE(JoystickImpl::isConnected(2));
    // One query came from initialize and the second from this call.
    EXPECT_EQ(positionQueries(2), 2u) << "the delay has passed for slot 2";
    EXPECT_FALSE(JoystickImpl::isConnected(2));
    EXPECT_EQ(positionQueries(2), 2u) << "slot 2 was just probed";
    EXPECT_EQ(totalQueries(), afterInitialize + 1) << "no other slot was probed";

    // Slot 5 went stale during the sleep too, but was not probed until someone asked for it. A
    // single timer shared by all slots would have been reset by the probe of slot 2 and left this
    // count at 1.
    EXPECT_FALSE(JoystickImpl::isConnected(5));
    EXPECT_EQ(positionQueries(5), 2u) << "each slot has its own timer";
}

TEST(JoystickConversion, AxisScaling)
{
    struct Case
    {
        const char* name;
        DWORD position;
        UINT min;
        UINT max;
        float expected;
    };
    // The calibrated range is mapped linearly to -100 to 100, as (position - min) * 200 / (max -
    // min) - 100. For 25 in 0 to 100 that is 50 - 100 = -50. Readings beyond the range are not
    // clamped: 4000 in 1000 to 3000 gives 200. A range with min equal to max gives 0, where the
    // formula would divide by zero.
    const Case cases[] = {
        {"minimum", 0, 0, 65535, -100.f},
        {"maximum", 65535, 0, 65535, 100.f},
        {"just below the midpoint", 32767, 0, 65535, -0.0015259f},
        {"midpoint of an odd range", 50, 0, 100, 0.f},
        {"quarter", 25, 0, 100, -50.f},
        {"offset range minimum", 1000, 1000, 3000, -100.f},
        {"offset range midpoint", 2000, 1000, 3000, 0.f},
        {"offset range maximum", 3000, 1000, 3000, 100.f},
        {"beyond the calibrated maximum", 4000, 1000, 3000, 200.f},
        {"empty range", 1234, 500, 500, 0.f},
        {"empty range at zero", 0, 0, 0, 0.f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(JoystickImpl::scaleAxis(c.position, c.min, c.max), c.expected, 1e-4f) << c.name;
}

TEST(JoystickConversion, HatAngles)
{
    struct Case
    {
        const char* name;
        DWORD pointOfView;
        float x;
        float y;
    };
    // The hat angle comes in hundredths of a degree, clockwise from forward. x is 100 times its
    // sine and y 100 times its cosine, so 4500 (45 degrees) gives 70.7107 for both.
    // JOY_POVCENTERED is a marker and not an angle, and has to be caught before the calculation.
    const Case cases[] = {
        {"forward", 0, 0.f, 100.f},
        {"forward right", 4500, 70.7107f, 70.7107f},
        {"right", 9000, 100.f, 0.f},
        {"back", 18000, 0.f, -100.f},
        {"left", 27000, -100.f, 0.f},
        {"forward left", 31500, -70.7107f, 70.7107f},
        {"centred", JOY_POVCENTERED, 0.f, 0.f},
    };
    for (const Case& c : cases)
    {
        const JoystickImpl::HatAxes axes = JoystickImpl::hatToAxes(c.pointOfView);
        EXPECT_NEAR(axes.x, c.x, 1e-3f) << c.name;
        EXPECT_NEAR(axes.y, c.y, 1e-3f) << c.name;
    }
}

// Gives every axis but V the range 0 to 100, where a reading r scales to 2r - 100. The button
// count and the capability flags stay zero.
JOYCAPSW capsWithRanges()
{
    JOYCAPSW caps{};
    caps.wXmin = 0;
    caps.wXmax = 100;
    caps.wYmin = 0;
    caps.wYmax = 100;
    caps.wZmin = 0;
    caps.wZmax = 100;
    caps.wRmin = 0;
    caps.wRmax = 100;
    caps.wUmin = 0;
    caps.wUmax = 100;
    caps.wVmin = 0;
    caps.wVmax = 0; // uncalibrated
    return caps;
}

TEST(JoystickConversion, StateFromAReading)
{
    JOYINFOEX position{};
    position.dwXpos = 0;
    position.dwYpos = 100;
    position.dwZpos = 50;
    position.dwRpos = 75;
    position.dwUpos = 25;
    position.dwVpos = 7;
    position.dwPOV = 9000;
    // Sets bits 0, 2 and 31, which reach the lowest and the highest button that the mask can
    // carry.
    position.dwButtons = 0x80000005u;

    const qv::JoystickState state = JoystickImpl::toState(position, capsWithRanges());
    EXPECT_TRUE(state.connected);
    // The order is X, Y, Z, R, U, V, then the hat's x and y. R, for example, reads 75 and gives
    // 50, V has an empty range and gives 0 whatever it reads, and the hat at 9000 points right.
    const float expectedAxes[qv::JoystickAxisCount] = {-100.f, 100.f, 0.f, 50.f, -50.f, 0.f, 100.f, 0.f};
    for (unsigned int axis = 0; axis < qv::JoystickAxisCount; ++axis)
        EXPECT_NEAR(state.axes[axis], expectedAxes[axis], 1e-3f) << "axis " << axis;
    // The buttons come straight from the bit mask: the capabilities used here state no buttons at
    // all, yet three are reported as pressed.
    for (unsigned int button = 0; button < qv::JoystickButtonCount; ++button)
        EXPECT_EQ(state.buttons[button], button == 0 || button == 2 || button == 31) << "button " << button;
}

TEST(JoystickConversion, CapabilitiesAndQueryFlags)
{
    struct Case
    {
        const char* name;
        UINT buttons;
        UINT caps;
        std::uint32_t buttonCount;
        std::vector<bool> axes; // X Y Z R U V PovX PovY
        DWORD hatFlag;
    };
    // X and Y are reported for every device, since winmm has no capability flag for them. The
    // button count is limited to 32, so 40 becomes 32. The hat flag depends on JOYCAPS_POVCTS
    // alone, which is why a device without a hat still gets JOY_RETURNPOV.
    const Case cases[] = {
        {"plain", 2, 0, 2, {true, true, false, false, false, false, false, false}, JOY_RETURNPOV},
        {"every axis and a discrete hat",
         12,
         JOYCAPS_HASZ | JOYCAPS_HASR | JOYCAPS_HASU | JOYCAPS_HASV | JOYCAPS_HASPOV,
         12,
         {true, true, true, true, true, true, true, true},
         JOY_RETURNPOV},
        {"continuous hat",
         32,
         JOYCAPS_HASPOV | JOYCAPS_POVCTS,
         32,
         {true, true, false, false, false, false, true, true},
         JOY_RETURNPOVCTS},
        {"forty buttons", 40, JOYCAPS_HASR, 32, {true, true, false, true, false, false, false, false}, JOY_RETURNPOV},
    };
    // All six axes and the buttons are requested whatever the device says it has; only the hat
    // flag varies.
    const DWORD axesAndButtons =
        JOY_RETURNX | JOY_RETURNY | JOY_RETURNZ | JOY_RETURNR | JOY_RETURNU | JOY_RETURNV | JOY_RETURNBUTTONS;
    for (const Case& c : cases)
    {
        JOYCAPSW caps{};
        caps.wNumButtons = c.buttons;
        caps.wCaps = c.caps;
        const qv::JoystickCaps capabilities = JoystickImpl::toCapabilities(caps);
        EXPECT_EQ(capabilities.buttonCount, c.buttonCount) << c.name;
        for (unsigned int axis = 0; axis < qv::JoystickAxisCount; ++axis)
            EXPECT_EQ(capabilities.axes[axis], c.axes[axis]) << c.name << ", axis " << axis;
        EXPECT_EQ(JoystickImpl::positionFlags(caps), axesAndButtons | c.hatFlag) << c.name;
    }
}

TEST(JoystickImpl, UpdateOfAnAbsentJoystickIsDisconnected)
{
    JoystickImpl joystick;
    EXPECT_FALSE(joystick.open(3)) << "no device at id 3";
    // Updating after a failed open is allowed and must give the default state, with the
    // identification left at its placeholder.
    expectDefaultState(joystick.update(), 3);
    EXPECT_EQ(joystick.getIdentification().name, qv::UnicodeString("No Joystick"));
}

TEST(JoystickImpl, ErrorStringsComeFromTheSystem)
{
    // The system's text depends on its language, so the test checks only that there is one and
    // that it is not the fallback.
    const std::string text = JoystickImpl::getErrorString(ERROR_FILE_NOT_FOUND);
    EXPECT_NE(text, "Unknown error.");
    EXPECT_NE(text, "");
    EXPECT_EQ(JoystickImpl::getErrorString(0xE0FFFFFFu), "Unknown error.") << "a code without a system text";
}

// Registry entries that a test writes under HKEY_CURRENT_USER and removes
// again. Cases run in parallel processes on one registry, so every test uses
// key names of its own.
class JoystickRegistry : public ::testing::Test
{
protected:
    // Both roots end in a backslash, so a key name can be appended directly.
    static constexpr const wchar_t* settingsRoot = L"System\\CurrentControlSet\\Control\\MediaResources\\Joystick\\";
    static constexpr const wchar_t* oemRoot =
        L"System\\CurrentControlSet\\Control\\MediaProperties\\PrivateProperties\\Joystick\\OEM\\";

    // Runs after a failed assertion too, so a failing test does not leave the keys it recorded to
    // influence the next run.
    void TearDown() override
    {
        for (const std::wstring& key : m_created)
            RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    }

    // Creates the key and, when a value name is given, a string value in it;
    // withNull tells whether the stored bytes include the terminating null.
    void writeValue(const std::wstring& path, const wchar_t* name, const std::wstring& value, bool withNull = true)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // Recorded before the value is written, so the key is removed even if writing the value
        // fails.
        m_created.push_back(path);
        if (name)
        {
            // The size is in bytes and decides whether the terminator is stored: "Pad" takes 8
            // bytes with it and 6 without.
            const DWORD bytes = static_cast<DWORD>((value.size() + (withNull ? 1 : 0)) * sizeof(wchar_t));
            ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes),
                      ERROR_SUCCESS);
        }
        RegCloseKey(key);
    }

    static JOYCAPSW capsWithRegKey(const wchar_t* regKey)
    {
        JOYCAPSW caps{};
        // Copies at most MAXPNAMELEN - 1 characters into a zeroed structure, so the key name stays
        // terminated even when it is cut.
        wcsncpy(caps.szRegKey, regKey, MAXPNAMELEN - 1);
        return caps;
    }

    static std::wstring settingsKey(const wchar_t* regKey)
    {
        return settingsRoot + std::wstring(regKey) + L"\\CurrentJoystickSettings";
    }

    std::vector<std::wstring> m_created;
};

TEST_F(JoystickRegistry, ReadsTheProductName)
{
    // The name is found in two steps: the settings key names an OEM entry, and the OEMName value
    // of that entry is the text to show. Value names count joysticks from 1, indices from 0.
    writeValue(settingsKey(L"QovaTestPad"), L"Joystick3OEMName", L"QOVA_TEST_OEM");
    writeValue(oemRoot + std::wstring(L"QOVA_TEST_OEM"), L"OEMName", L"Test Gamepad \x00E9");

    qv::test::ErrCapture capture;
    EXPECT_EQ(JoystickImpl::getDeviceName(2, capsWithRegKey(L"QovaTestPad")), qv::UnicodeString(L"Test Gamepad \x00E9"))
        << "index 2 reads the value of joystick 3";
    EXPECT_EQ(capture.text(), "");
}

TEST_F(JoystickRegistry, ValuesStoredWithoutTheirNullReadWhole)
{
    // The registry returns such a value without a terminator, so the reader has to end the text by
    // the size it gets back. If one buffer served both reads, "Pad" over the 31 characters of the
    // first value would otherwise read as "PadA_TEST_OEM" and so on.
    writeValue(settingsKey(L"QovaTestPadNoNull"), L"Joystick1OEMName", L"QOVA_TEST_OEM_NO_NULL_LONG_NAME", false);
    writeValue(oemRoot + std::wstring(L"QOVA_TEST_OEM_NO_NULL_LONG_NAME"), L"OEMName", L"Pad", false);
    EXPECT_EQ(JoystickImpl::getDeviceName(0, capsWithRegKey(L"QovaTestPadNoNull")), qv::UnicodeString("Pad"))
        << "the earlier, longer text must not show through";
}

TEST_F(JoystickRegistry, EachFailingStepWritesItsLineAndGivesUnknownJoystick)
{
    // Taken from the same function as the code under test, so the expected lines match in any
    // system language.
    const std::string notFound = JoystickImpl::getErrorString(ERROR_FILE_NOT_FOUND);
    struct Case
    {
        const char* name;
        unsigned int index;
        bool settingsKey;
        bool settingsValue;
        bool oemKey;
        std::string expectedLine;
    };
    // Each row prepares one more step of the lookup than the row before, so the failure moves from
    // the settings key to its value, then to the OEM key and its name.
    const Case cases[] = {
        {"no settings key", 0, false, false, false, "Unable to open registry for joystick at index 0: " + notFound},
        {"no settings value", 4, true, false, false,
         "Unable to query registry key for joystick at index 4: " + notFound},
        {"no OEM key", 1, true, true, false, "Unable to open registry key for joystick at index 1: " + notFound},
        {"no OEM name", 7, true, true, true, "Unable to query name for joystick at index 7: " + notFound},
    };
    for (const Case& c : cases)
    {
        // Each row has its own index and therefore its own key names, so entries written for an
        // earlier row cannot satisfy a later one.
        const std::wstring regKey = L"QovaMissing" + std::to_wstring(c.index);
        const std::wstring oemName = L"QOVA_MISSING_OEM_" + std::to_wstring(c.index);
        if (c.settingsKey)
        {
            const std::wstring valueName = L"Joystick" + std::to_wstring(c.index + 1) + L"OEMName";
            // A null value name creates the key alone, which is the state in which opening works
            // and querying fails.
            writeValue(settingsKey(regKey.c_str()), c.settingsValue ? valueName.c_str() : nullptr, oemName);
        }
        if (c.oemKey)
            writeValue(oemRoot + oemName, nullptr, L"");

        qv::test::ErrCapture capture;
        EXPECT_EQ(JoystickImpl::getDeviceName(c.index, capsWithRegKey(regKey.c_str())),
                  qv::UnicodeString("Unknown Joystick"))
            << c.name;
        // Compares the complete output, so a step that fails must also stop the lookup and not add
        // lines for the steps after it.
        EXPECT_EQ(capture.lines(), std::vector<std::string>{c.expectedLine}) << c.name;
    }
}
} // namespace
