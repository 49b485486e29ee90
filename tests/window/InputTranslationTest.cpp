/*
 * Checks the functions that turn raw Win32 message parameters into portable keys, characters,
 * wheel amounts and button states. Apart from a scan code lookup for the two Shift keys, the tests
 * use no real input or window: they build wParam and lParam values by hand, call one function and
 * compare the result with a table. The key tests take their expectations from a second,
 * handwritten copy of the key table, so a change to the mapping has to be made in both places. The
 * modifier test replaces the system's key-state reader with a fake that shares two global vectors
 * with it, and these must be set up before each call.
 */
#include "window/win32/InputTranslation.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
using qv::Key;
using qv::priv::virtualKeyToKey;

// Builds the lParam of a key message: the scan code starts at bit 16 and the extended-key flag is
// bit 24. For example, keyFlags(0x1D, true) gives 0x011D0000. The scan code must fit in eight
// bits, or it would spill into the extended flag. The repeat count and the state bits stay zero.
LPARAM keyFlags(unsigned int scanCode, bool extended = false)
{
    return static_cast<LPARAM>((scanCode << 16) | (extended ? (1u << 24) : 0u));
}

// Every virtual key that has a portable key, written out from the key table.
std::map<unsigned int, Key> expectedKeys()
{
    // clang-format off
    std::map<unsigned int, Key> keys = {
        {0x08, Key::Backspace}, {0x09, Key::Tab},        {0x0D, Key::Enter},     {0x13, Key::Pause},
        {0x1B, Key::Escape},    {0x20, Key::Space},      {0x21, Key::PageUp},    {0x22, Key::PageDown},
        {0x23, Key::End},       {0x24, Key::Home},       {0x25, Key::Left},      {0x26, Key::Up},
        {0x27, Key::Right},     {0x28, Key::Down},       {0x2D, Key::Insert},    {0x2E, Key::Delete},
        {0x5B, Key::LSystem},   {0x5C, Key::RSystem},    {0x5D, Key::Menu},      {0x6A, Key::Multiply},
        {0x6B, Key::Add},       {0x6D, Key::Subtract},   {0x6F, Key::Divide},    {0xBA, Key::Semicolon},
        {0xBB, Key::Equal},     {0xBC, Key::Comma},      {0xBD, Key::Hyphen},    {0xBE, Key::Period},
        {0xBF, Key::Slash},     {0xC0, Key::Tilde},      {0xDB, Key::LBracket},  {0xDC, Key::Backslash},
        {0xDD, Key::RBracket},  {0xDE, Key::Quote},
    };
    // clang-format on
    const Key digits[] = {Key::Num0, Key::Num1, Key::Num2, Key::Num3, Key::Num4,
                          Key::Num5, Key::Num6, Key::Num7, Key::Num8, Key::Num9};
    const Key numpad[] = {Key::Numpad0, Key::Numpad1, Key::Numpad2, Key::Numpad3, Key::Numpad4,
                          Key::Numpad5, Key::Numpad6, Key::Numpad7, Key::Numpad8, Key::Numpad9};
    // Both code ranges run in the same order as the arrays, so one index serves the two: i = 7
    // sets 0x37 to Num7 and 0x67 to Numpad7.
    for (unsigned int i = 0; i < 10; ++i)
    {
        keys[0x30 + i] = digits[i];
        keys[0x60 + i] = numpad[i];
    }
    const Key letters[] = {Key::A, Key::B, Key::C, Key::D, Key::E, Key::F, Key::G, Key::H, Key::I,
                           Key::J, Key::K, Key::L, Key::M, Key::N, Key::O, Key::P, Key::Q, Key::R,
                           Key::S, Key::T, Key::U, Key::V, Key::W, Key::X, Key::Y, Key::Z};
    // Virtual keys for letters equal the ASCII capitals, so i = 25 gives 0x5A, the code of 'Z'.
    for (unsigned int i = 0; i < 26; ++i)
        keys[0x41 + i] = letters[i];
    const Key functions[] = {Key::F1, Key::F2,  Key::F3,  Key::F4,  Key::F5,  Key::F6,  Key::F7, Key::F8,
                             Key::F9, Key::F10, Key::F11, Key::F12, Key::F13, Key::F14, Key::F15};
    // The last index, 14, gives 0x7E for F15. The next code, 0x7F for F16, stays out of the map
    // and is expected to be unknown.
    for (unsigned int i = 0; i < 15; ++i)
        keys[0x70 + i] = functions[i];
    return keys;
}

TEST(VirtualKeyToKey, MapsEveryCodeOfTheTableAndNothingElse)
{
    const std::map<unsigned int, Key> expected = expectedKeys();
    // The map holds 34 listed keys, 20 digits, 26 letters and 15 function keys, which makes 95. A
    // duplicate code in the lists would overwrite an entry and show up here as a smaller size.
    ASSERT_EQ(expected.size(), 101u - 6u) << "every key but the three left/right pairs";
    for (unsigned int virtualKey = 0; virtualKey <= 0xFF; ++virtualKey)
    {
        // VK_SHIFT, VK_CONTROL and VK_MENU are the consecutive codes 0x10 to 0x12, so a range test
        // covers exactly these three.
        if (virtualKey >= VK_SHIFT && virtualKey <= VK_MENU)
            continue; // told apart by their flags, below
        const auto found = expected.find(virtualKey);
        // A code that is absent from the map must give Key::Unknown, so an extra mapping fails the
        // test just as a missing one does.
        const Key want = found == expected.end() ? Key::Unknown : found->second;
        EXPECT_EQ(virtualKeyToKey(virtualKey, 0), want) << "virtual key 0x" << std::hex << virtualKey;
        EXPECT_EQ(virtualKeyToKey(virtualKey, keyFlags(0x7F, true)), want)
            << "flags matter only for Shift, Ctrl and Alt; virtual key 0x" << std::hex << virtualKey;
    }
}

// The sweep over all codes covers these too; here the gaps are pinned by name, together with both
// ends of the range, 0 and 0xFF.
TEST(VirtualKeyToKey, NamedUnknownCodes)
{
    for (unsigned int virtualKey :
         std::initializer_list<unsigned int>{VK_SEPARATOR, VK_DECIMAL, VK_F16, VK_F20, VK_F24, VK_CAPITAL, VK_NUMLOCK,
                                             VK_SCROLL, VK_SNAPSHOT, VK_OEM_102, 0u, 0xFFu})
        EXPECT_EQ(virtualKeyToKey(virtualKey, 0), Key::Unknown) << "virtual key 0x" << std::hex << virtualKey;
}

TEST(VirtualKeyToKey, TellsLeftAndRightModifiersApart)
{
    // Both Shift keys arrive as VK_SHIFT and differ only in their scan code. The codes are asked
    // from the system, so the test does not depend on fixed numbers.
    const unsigned int leftShift = MapVirtualKeyW(VK_LSHIFT, MAPVK_VK_TO_VSC);
    const unsigned int rightShift = MapVirtualKeyW(VK_RSHIFT, MAPVK_VK_TO_VSC);
    // With equal scan codes the left and right rows below would contradict each other, so the test
    // stops here.
    ASSERT_NE(leftShift, rightShift);

    struct Case
    {
        const char* name;
        WPARAM virtualKey;
        LPARAM flags;
        Key expected;
    };
    // Shift is decided by the scan code alone: whatever is not the left key's code counts as
    // right, even 0, and the extended bit has no say. Control and Alt work the other way round.
    // Their two sides share a scan code (0x1D and 0x38), and the extended bit marks the right one.
    const Case cases[] = {
        {"left shift", VK_SHIFT, keyFlags(leftShift), Key::LShift},
        {"right shift", VK_SHIFT, keyFlags(rightShift), Key::RShift},
        {"shift with any other scan code", VK_SHIFT, keyFlags(0), Key::RShift},
        {"left shift, extended bit ignored", VK_SHIFT, keyFlags(leftShift, true), Key::LShift},
        {"left control", VK_CONTROL, keyFlags(0x1D), Key::LControl},
        {"right control", VK_CONTROL, keyFlags(0x1D, true), Key::RControl},
        {"left alt", VK_MENU, keyFlags(0x38), Key::LAlt},
        {"right alt (AltGr)", VK_MENU, keyFlags(0x38, true), Key::RAlt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(virtualKeyToKey(c.virtualKey, c.flags), c.expected) << c.name;
}

// Copies just the first count entries, so a comparison checks number and content together and
// ignores what lies behind them in the array.
std::vector<std::uint32_t> emitted(const qv::priv::CharacterDecision& decision)
{
    return std::vector<std::uint32_t>(decision.codePoints, decision.codePoints + decision.count);
}

TEST(InputTranslation, DecodesCharactersAndSurrogates)
{
    struct Case
    {
        const char* name;
        std::uint16_t unit;
        std::uint16_t pending;
        std::vector<std::uint32_t> codePoints;
        std::uint16_t pendingAfter;
    };
    // A pair is combined as 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00). For 0xD83D and
    // 0xDE00 that is 0x10000 + 0xF400 + 0x200 = 0x1F600. A half that finds no partner becomes
    // U+FFFD, and when a normal character reveals the loss, the replacement comes before that
    // character.
    const Case cases[] = {
        {"plain character", 'a', 0, {'a'}, 0},
        {"plain character after a waiting high surrogate", 0x00E9, 0xD83D, {0xFFFD, 0x00E9}, 0},
        {"high surrogate waits", 0xD83D, 0, {}, 0xD83D},
        {"second high surrogate replaces the first", 0xDBFF, 0xD83D, {0xFFFD}, 0xDBFF},
        {"low surrogate completes the pair", 0xDE00, 0xD83D, {0x1F600}, 0},
        {"lowest pair", 0xDC00, 0xD800, {0x10000}, 0},
        {"highest pair", 0xDFFF, 0xDBFF, {0x10FFFF}, 0},
        {"lone low surrogate", 0xDE00, 0, {0xFFFD}, 0},
        {"lone lowest low surrogate", 0xDC00, 0, {0xFFFD}, 0},
        {"NUL gives nothing", 0, 0, {}, 0},
        {"NUL after a waiting high surrogate", 0, 0xD83D, {0xFFFD}, 0},
        {"last unit before surrogates", 0xD7FF, 0, {0xD7FF}, 0},
        {"first unit after surrogates", 0xE000, 0, {0xE000}, 0},
    };
    for (const Case& c : cases)
    {
        const qv::priv::CharacterDecision decision = qv::priv::decodeCharacter(c.unit, c.pending);
        EXPECT_EQ(emitted(decision), c.codePoints) << c.name;
        // The waiting half goes in as an argument and comes back in the result, so the caller has
        // to store it and pass it to the next call.
        EXPECT_EQ(decision.pendingHighSurrogate, c.pendingAfter) << c.name;
    }
}

// Whatever arrives, and whatever waits, no character is 0 or a surrogate.
TEST(InputTranslation, NoUnitGivesZeroOrASurrogate)
{
    // Covers the state with nothing waiting and both ends of the high surrogate range.
    for (const std::uint16_t pending : {0x0000, 0xD800, 0xDBFF})
    {
        // The counter is wider than the unit it produces: a 16-bit one would wrap from 0xFFFF to 0
        // and the loop would never end.
        for (std::uint32_t unit = 0; unit <= 0xFFFF; ++unit)
        {
            const qv::priv::CharacterDecision decision =
                qv::priv::decodeCharacter(static_cast<std::uint16_t>(unit), pending);
            // Checked before emitted copies that many entries. Two is the most a unit can give:
            // the replacement for a lost half and the new character.
            ASSERT_LE(decision.count, 2u);
            for (const std::uint32_t codePoint : emitted(decision))
            {
                ASSERT_NE(codePoint, 0u) << "unit 0x" << std::hex << unit << " after 0x" << pending;
                ASSERT_FALSE(codePoint >= 0xD800 && codePoint <= 0xDFFF)
                    << "unit 0x" << std::hex << unit << " after 0x" << pending;
            }
        }
    }
}

// One notch is 120 units. Whole notches are cut towards zero, so 180 gives 1, -179 gives -1 and
// -60 gives 0, while the scroll amounts keep the fraction. The horizontal amount has the opposite
// sign: 180 gives 1.5 vertically and -1.5 horizontally.
TEST(InputTranslation, WheelDeltas)
{
    struct Case
    {
        std::int16_t delta;
        std::int32_t notches;
        float vertical;
        float horizontal;
    };
    // clang-format off
    const Case cases[] = {
        {120, 1, 1.f, -1.f},     {240, 2, 2.f, -2.f},     {-120, -1, -1.f, 1.f},
        {-60, 0, -0.5f, 0.5f},   {60, 0, 0.5f, -0.5f},    {-240, -2, -2.f, 2.f},
        {180, 1, 1.5f, -1.5f},   {-179, -1, -179 / 120.f, 179 / 120.f}, {0, 0, 0.f, 0.f},
        {32767, 273, 32767 / 120.f, -32767 / 120.f},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        EXPECT_EQ(qv::priv::wheelNotches(c.delta), c.notches) << "delta " << c.delta;
        EXPECT_FLOAT_EQ(qv::priv::verticalWheelScroll(c.delta), c.vertical) << "delta " << c.delta;
        EXPECT_FLOAT_EQ(qv::priv::horizontalWheelScroll(c.delta), c.horizontal) << "delta " << c.delta;
    }
}

// The right and bottom edges count as inside. With a client area of 200 x 150 the point (200, 150)
// is not outside, but x = 201 or y = 151 is.
TEST(InputTranslation, OutsideTheClientArea)
{
    const RECT client = {0, 0, 200, 150};
    struct Case
    {
        std::int32_t x;
        std::int32_t y;
        bool outside;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, false},   {100, 75, false}, {200, 150, false}, {200, 0, false},  {0, 150, false},
        {-1, 10, true},  {10, -1, true},   {201, 10, true},   {10, 151, true},  {-5, -5, true},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(qv::priv::isOutsideClient(c.x, c.y, client), c.outside) << "(" << c.x << ", " << c.y << ")";
}

TEST(InputTranslation, RepeatsAreDroppedOnlyWhenRepeatIsOff)
{
    const LPARAM firstPress = 0x001E0001;
    // Bit 30 of a key message's lParam says that the key was already down before the message,
    // which is what marks a repeat.
    const LPARAM repeat = firstPress | (1 << 30);
    EXPECT_FALSE(qv::priv::isIgnoredRepeat(true, firstPress));
    EXPECT_FALSE(qv::priv::isIgnoredRepeat(true, repeat));
    EXPECT_FALSE(qv::priv::isIgnoredRepeat(false, firstPress));
    EXPECT_TRUE(qv::priv::isIgnoredRepeat(false, repeat));
}

TEST(InputTranslation, ButtonsAndXButtons)
{
    EXPECT_EQ(qv::priv::xButtonFromWParam(MAKEWPARAM(0, XBUTTON1)), qv::MouseButton::XButton1);
    // The button number sits in the high word. The low word holds the flags of the buttons being
    // held and must not influence the result.
    EXPECT_EQ(qv::priv::xButtonFromWParam(MAKEWPARAM(MK_XBUTTON2, XBUTTON2)), qv::MouseButton::XButton2);

    // Shift is added to each button flag to show that other bits in the mask do not hide a held
    // button.
    for (WPARAM held : {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON, MK_XBUTTON1, MK_XBUTTON2})
        EXPECT_TRUE(qv::priv::isAnyButtonHeld(held | MK_SHIFT)) << "flag 0x" << std::hex << held;
    EXPECT_FALSE(qv::priv::isAnyButtonHeld(0));
    // Shift and Control share this mask with the mouse buttons, so a test for a nonzero value
    // would wrongly report a button here.
    EXPECT_FALSE(qv::priv::isAnyButtonHeld(MK_SHIFT | MK_CONTROL));
}

// A key-state reader that reports a chosen set of keys down and records which
// keys were asked for.
std::vector<int> downKeys;
std::vector<int> askedKeys;

// Has the signature of GetKeyState so that its address can be handed to readModifiers. A plain
// function pointer carries no state, which is why the two vectors are globals. Keys that are up
// return a nonzero value, so a reader that checks for anything but the high bit would see every
// key as held.
SHORT WINAPI fakeKeyState(int virtualKey)
{
    askedKeys.push_back(virtualKey);
    for (int down : downKeys)
    {
        if (down == virtualKey)
            return static_cast<SHORT>(0x8000);
    }
    return 0x0001; // the "pressed since last call" bit alone does not count
}

TEST(InputTranslation, ModifiersFromKeyState)
{
    struct Case
    {
        const char* name;
        std::vector<int> down;
        qv::priv::KeyModifiers expected;
        std::vector<int> asked;
    };
    const std::vector<int> all = {VK_MENU, VK_CONTROL, VK_SHIFT, VK_LWIN, VK_RWIN};
    // The list ends at the left Windows key: once that is down, the system modifier is settled and
    // the right one is not asked.
    const std::vector<int> leftWinDown = {VK_MENU, VK_CONTROL, VK_SHIFT, VK_LWIN};
    const Case cases[] = {
        {"nothing held", {}, {false, false, false, false}, all},
        {"alt", {VK_MENU}, {true, false, false, false}, all},
        {"control", {VK_CONTROL}, {false, true, false, false}, all},
        {"shift", {VK_SHIFT}, {false, false, true, false}, all},
        {"left windows key", {VK_LWIN}, {false, false, false, true}, leftWinDown},
        {"right windows key", {VK_RWIN}, {false, false, false, true}, all},
        {"AltGr (control and alt)", {VK_CONTROL, VK_MENU}, {true, true, false, false}, all},
        {"everything", {VK_MENU, VK_CONTROL, VK_SHIFT, VK_LWIN, VK_RWIN}, {true, true, true, true}, leftWinDown},
    };
    for (const Case& c : cases)
    {
        // Both globals must be reset for each case, or the keys asked for in one row would be
        // counted in the next.
        downKeys = c.down;
        askedKeys.clear();
        const qv::priv::KeyModifiers modifiers = qv::priv::readModifiers(&fakeKeyState);
        EXPECT_EQ(modifiers.alt, c.expected.alt) << c.name;
        EXPECT_EQ(modifiers.control, c.expected.control) << c.name;
        EXPECT_EQ(modifiers.shift, c.expected.shift) << c.name;
        EXPECT_EQ(modifiers.system, c.expected.system) << c.name;
        EXPECT_EQ(askedKeys, c.asked) << c.name
                                      << ": keys are read in order, the right windows key only when "
                                         "the left one is up";
    }
}
} // namespace
