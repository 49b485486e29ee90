// The window's event queue when nobody polls it, and when a program polls
// at every frame.

#include "window/win32/WindowImplWin32.hpp"

#include "EventText.hpp"
#include "TestWindows.hpp"

#include "support/ErrCapture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using qv::priv::WindowImpl;
using qv::priv::WindowImplWin32;
using Events = std::vector<std::string>;

// Both bounds come from the class, so the expectations below follow when they are changed.
constexpr std::size_t MergeCount = WindowImpl::MouseMoveMergeCount;
constexpr std::size_t Limit = WindowImpl::EventQueueLimit;

// Only x tells the moves apart; y is always 7, which is why the expected texts end in ",7".
qv::Event mouseMoved(int x)
{
    qv::Event event;
    event.type = qv::Event::MouseMoved;
    event.mouseMove.x = x;
    event.mouseMove.y = 7;
    return event;
}

qv::Event textEntered(std::uint32_t unicode)
{
    qv::Event event;
    event.type = qv::Event::TextEntered;
    event.text.unicode = unicode;
    return event;
}

Events takeEvents(WindowImpl& impl)
{
    Events events;
    qv::Event event;
    while (impl.popEvent(event))
        events.push_back(qv::test::describe(event));
    return events;
}

// count must not exceed the number of events, so callers check the size first.
Events lastOf(const Events& events, std::size_t count)
{
    return Events(events.end() - static_cast<std::ptrdiff_t>(count), events.end());
}

TEST(UnpolledEventQueue, MouseMovesBeyondTheMergeCountReplaceTheLastMove)
{
    // The queue needs no window: events are pushed directly and no message is involved.
    WindowImplWin32 impl(nullptr);
    for (std::size_t i = 0; i < MergeCount; ++i)
        impl.pushEvent(mouseMoved(static_cast<int>(i)));
    // The queue already holds MergeCount moves, so these ten overwrite the last entry in turn, and
    // 10009 stands where MergeCount - 1 was.
    for (int x = 10000; x < 10010; ++x)
        impl.pushEvent(mouseMoved(x));
    EXPECT_EQ(impl.getEventCount(), MergeCount);

    // Other events are appended; a move right after one is appended too.
    impl.pushEvent(textEntered('a'));
    impl.pushEvent(mouseMoved(20000));
    // The move to 20000 was appended because a text event came before it; this one replaces it.
    // That leaves MergeCount moves, one text event and one move, MergeCount + 2 in all.
    impl.pushEvent(mouseMoved(20001));
    const Events events = takeEvents(impl);
    ASSERT_EQ(events.size(), MergeCount + 2);
    EXPECT_EQ(events.front(), "MouseMoved 0,7");
    EXPECT_EQ(lastOf(events, 4), (Events{"MouseMoved " + std::to_string(MergeCount - 2) + ",7", "MouseMoved 10009,7",
                                         "TextEntered U+61", "MouseMoved 20001,7"}));
}

TEST(UnpolledEventQueue, TheOldestEventsAreDroppedBeyondTheLimitWithOneLine)
{
    WindowImplWin32 impl(nullptr);
    qv::test::ErrCapture capture;
    // Text events are not merged, so exactly 500 are too many, and numbers 0 to 499 have to go.
    const std::uint32_t pushed = static_cast<std::uint32_t>(Limit) + 500;
    for (std::uint32_t i = 0; i < pushed; ++i)
        impl.pushEvent(textEntered(i));
    EXPECT_EQ(impl.getEventCount(), Limit);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"Too many events are waiting to be polled; the oldest are dropped"}));

    qv::Event event;
    ASSERT_TRUE(impl.popEvent(event));
    EXPECT_EQ(event.text.unicode, 500u) << "the first 500 went";
    // The pop left room for one event. The first push fills it and the second drops the oldest
    // again, this time without a line, so the queue ends at Limit.
    impl.pushEvent(textEntered(pushed));
    impl.pushEvent(textEntered(pushed + 1));
    EXPECT_EQ(capture.lines().size(), 1u) << "only the first drop is reported";
    const Events events = takeEvents(impl);
    EXPECT_EQ(events.back(), qv::test::describe(textEntered(pushed + 1)));
    EXPECT_EQ(events.size(), Limit);
}

// 200,000 moves and as many other events in frames of 50 each, polled after
// every frame: nothing is merged or dropped.
TEST(PolledEventQueue, KeepsEveryEventInOrder)
{
    WindowImplWin32 impl(nullptr);
    qv::test::ErrCapture capture;
    // next numbers the pushed events and seen the polled ones. Odd numbers travel as the x of a
    // move and even ones as a character, so a lost, merged or swapped event breaks the comparison.
    std::uint32_t next = 0;
    std::uint32_t seen = 0;
    for (int frame = 0; frame < 4000; ++frame)
    {
        for (int i = 0; i < 50; ++i, ++next)
            impl.pushEvent(next % 2 ? mouseMoved(static_cast<int>(next)) : textEntered(next));
        qv::Event event;
        while (impl.popEvent(event))
        {
            const std::uint32_t value = event.type == qv::Event::MouseMoved
                                            ? static_cast<std::uint32_t>(event.mouseMove.x)
                                            : event.text.unicode;
            ASSERT_EQ(value, seen) << "frame " << frame;
            ++seen;
        }
    }
    // Catches events missing at the very end, which the comparison inside the loop cannot notice.
    EXPECT_EQ(seen, next);
    EXPECT_EQ(capture.text(), "");
}

// The pane of a program that never polls, as the demo's are.
TEST(UnpolledEventQueue, StaysBoundedUnderRealMouseMoves)
{
    qv::test::TestWindows windows;
    const HWND parent = windows.createTopLevel(300, 200);
    const HWND pane = windows.createChild(parent, 10, 10, 200, 150);
    WindowImplWin32 impl(pane);
    // Sent messages bypass the thread's message queue, where Windows would merge moves by itself.
    // The last round, 19999, gives 199 and 49.
    for (int i = 0; i < 20000; ++i)
        SendMessageW(pane, WM_MOUSEMOVE, 0, MAKELPARAM(i % 200, i % 150));
    // The bound leaves room for one event besides the merged moves.
    EXPECT_LE(impl.getEventCount(), MergeCount + 1);
    const Events events = takeEvents(impl);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "MouseMoved 199,49") << "the newest position is kept";
}
} // namespace
