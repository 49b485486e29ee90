/*
 * Polls the joystick slots and caches what each one reports. Every update() walks all slots, and
 * the connected flag of a slot's cached state decides whether it is re-read or probed for a new
 * joystick. The getters return references into those same slots, so a later update() changes what
 * a caller still holds; copy the value to keep it.
 */
#include "window/JoystickManager.hpp"

#include "window/win32/JoystickImpl.hpp"

namespace qv
{
namespace priv
{
JoystickManager& JoystickManager::getInstance()
{
    static JoystickManager instance;
    return instance;
}

JoystickManager::JoystickManager()
{
    for (JoystickSlot& slot : m_slots)
        slot.joystick = std::make_unique<JoystickImpl>();
    JoystickImpl::initialize();
}

JoystickManager::~JoystickManager()
{
    for (JoystickSlot& slot : m_slots)
    {
        if (slot.state.connected)
            slot.joystick->close();
    }
    JoystickImpl::cleanup();
}

void JoystickManager::update()
{
    for (unsigned int index = 0; index < JoystickCount; ++index)
        updateSlot(index, m_slots[index]);
}

// An attached slot is re-read without a probe, and only a failing read empties
// it; an empty slot is probed through the connection cache.
void JoystickManager::updateSlot(unsigned int index, JoystickSlot& slot)
{
    if (slot.state.connected)
    {
        slot.state = slot.joystick->update();
        if (!slot.state.connected)
        {
            slot.joystick->close();
            // Capabilities and identification are read only when a joystick is opened, so they are
            // reset here or the empty slot would go on describing the one that left.
            slot.capabilities = JoystickCaps();
            slot.state = JoystickState();
            slot.identification = JoystickIdentification();
        }
        // A slot emptied just now is not probed in the same pass; a joystick can be opened in it
        // at the next update() at the earliest.
        return;
    }

    if (JoystickImpl::isConnected(index) && slot.joystick->open(index))
    {
        slot.capabilities = slot.joystick->getCapabilities();
        slot.state = slot.joystick->update();
        slot.identification = slot.joystick->getIdentification();
    }
}

const JoystickState& JoystickManager::getState(unsigned int index) const
{
    return m_slots[index].state;
}

const JoystickCaps& JoystickManager::getCapabilities(unsigned int index) const
{
    return m_slots[index].capabilities;
}

const JoystickIdentification& JoystickManager::getIdentification(unsigned int index) const
{
    return m_slots[index].identification;
}
} // namespace priv
} // namespace qv
