#pragma once

#include <qova/system/Mutex.hpp>
#include <qova/system/NonCopyable.hpp>
#include <qova/window/Joystick.hpp>

#include <memory>

namespace qv
{
namespace priv
{
class JoystickImpl;

// The process-wide cache of the joystick slots: each slot's platform joystick
// and its last known state, capabilities and identification.
class JoystickManager : NonCopyable
{
public:
    // Built on first use, destroyed at process exit.
    static JoystickManager& getInstance();

    // Windows on any thread poll the cache: update and the reads that follow
    // it run under this mutex, which is taken alone.
    Mutex& getMutex() { return m_mutex; }

    // Re-reads attached joysticks, opens new ones and resets those that went.
    void update();

    // index lies from 0 to JoystickCount - 1.
    const JoystickState& getState(unsigned int index) const;
    const JoystickCaps& getCapabilities(unsigned int index) const;
    const JoystickIdentification& getIdentification(unsigned int index) const;

private:
    JoystickManager();
    ~JoystickManager();

    struct JoystickSlot
    {
        std::unique_ptr<JoystickImpl> joystick;
        JoystickState state;
        JoystickCaps capabilities;
        JoystickIdentification identification;
    };

    void updateSlot(unsigned int index, JoystickSlot& slot);

    Mutex m_mutex;
    JoystickSlot m_slots[JoystickCount];
};
} // namespace priv
} // namespace qv
