/*
 * Turns window events into short strings, so a test can collect what it polled and compare whole
 * lists at once. The text starts with the name of the event type and continues with the payload
 * that the type fills in. The key helper builds a synthetic key event and sends it through the
 * same formatter, so that expected and received lines cannot drift apart in wording.
 */
#pragma once

#include <qova/window/Event.hpp>

#include <sstream>
#include <string>

namespace qv
{
namespace test
{
// One line per event, naming the type and the payload fields that the type
// uses, so that sequences of events compare as lists of strings.
inline std::string describe(const Event& event)
{
    // clang-format off
    static const char* const names[] = {"Closed",     "Resized",         "LostFocus",          "GainedFocus",
                                        "TextEntered", "KeyPressed",     "KeyReleased",        "MouseWheelMoved",
                                        "MouseWheelScrolled", "MouseButtonPressed", "MouseButtonReleased",
                                        "MouseMoved", "MouseEntered",    "MouseLeft",          "DpiChanged",
                                        "FilesDropped", "TextComposition"};
    // clang-format on
    std::ostringstream text;
    // The enumerator's value is the index, so the table must list one name per event type, in the
    // order in which Event declares them.
    text << names[event.type];
    switch (event.type)
    {
        case Event::Resized: text << " " << event.size.width << "x" << event.size.height; break;
        // Without a fill width the number is not padded: 0xE9 gives "U+E9". The hex mode stays on
        // the stream, so a decimal field added after it would need std::dec.
        case Event::TextEntered: text << " U+" << std::hex << std::uppercase << event.text.unicode; break;
        case Event::KeyPressed:
        case Event::KeyReleased:
            text << " code " << static_cast<int>(event.key.code) << " alt " << event.key.alt << " control "
                 << event.key.control << " shift " << event.key.shift << " system " << event.key.system;
            break;
        case Event::MouseWheelMoved:
            text << " delta " << event.mouseWheel.delta << " at " << event.mouseWheel.x << "," << event.mouseWheel.y;
            break;
        case Event::MouseWheelScrolled:
            text << " wheel " << static_cast<int>(event.mouseWheelScroll.wheel) << " delta "
                 << event.mouseWheelScroll.delta << " at " << event.mouseWheelScroll.x << ","
                 << event.mouseWheelScroll.y;
            break;
        case Event::MouseButtonPressed:
        case Event::MouseButtonReleased:
            text << " button " << static_cast<int>(event.mouseButton.button) << " at " << event.mouseButton.x << ","
                 << event.mouseButton.y;
            break;
        case Event::MouseMoved: text << " " << event.mouseMove.x << "," << event.mouseMove.y; break;
        case Event::DpiChanged: text << " scale " << event.dpiChanged.scale; break;
        // Gives only the number of files; the names have to be read from the window.
        case Event::FilesDropped:
            text << " " << event.filesDropped.count << " at " << event.filesDropped.x << "," << event.filesDropped.y;
            break;
        case Event::TextComposition:
            text << " caret " << event.textComposition.caret << " clauses " << event.textComposition.clauseCount;
            break;
        // The remaining types, such as Closed or MouseEntered, show as their bare name.
        default: break;
    }
    return text.str();
}

inline std::string keyText(const char* type, Key code, bool alt = false, bool control = false, bool shift = false,
                           bool system = false)
{
    Event event;
    // Compares the characters, not the pointers. Text other than "KeyPressed" yields a release, a
    // misspelling included.
    event.type = std::string(type) == "KeyPressed" ? Event::KeyPressed : Event::KeyReleased;
    event.key.code = code;
    event.key.alt = alt;
    event.key.control = control;
    event.key.shift = shift;
    event.key.system = system;
    return describe(event);
}
} // namespace test
} // namespace qv
