/*
 * Checks BroadcastStream, which hands each added item to its listeners later, on the event loop. A
 * test subscribes, adds items, and calls deliverPending before it reads what was told. The
 * Subscription handle keeps a listener registered, so it must be held for as long as items are
 * expected.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "TestSupport.h"
#include "core/BroadcastStream.h"

namespace {

// Runs every call queued before this one: a marker queued last runs after them.
void deliverPending()
{
    bool reached = false;
    // Qt runs calls queued in one thread in the order they were posted, so once the marker has
    // run, earlier deliveries have too.
    QMetaObject::invokeMethod(
        qApp, [&reached] { reached = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&reached] { return reached; }));
}

} // namespace

TEST(BroadcastStreamTest, ItemsArriveLaterInOrderAtTheListenersOfTheirMoment)
{
    BroadcastStream<int> stream;
    std::vector<std::string> told;
    const Subscription early
        = stream.subscribe([&](const int &v) { told.push_back("early " + std::to_string(v)); });
    // Only "early" is subscribed at this moment, so item 1 is meant for it alone, although "late"
    // joins before anything is delivered.
    EXPECT_TRUE(stream.add(1));
    const Subscription late
        = stream.subscribe([&](const int &v) { told.push_back("late " + std::to_string(v)); });
    EXPECT_TRUE(stream.add(2));
    EXPECT_TRUE(stream.add(2)); // every item, repeats too
    EXPECT_TRUE(told.empty()) << "delivered inside add";
    deliverPending();
    // No replay: the later listener hears only the items added after it came.
    EXPECT_EQ(
        told, (std::vector<std::string> { "early 1", "early 2", "late 2", "early 2", "late 2" }));
}

TEST(BroadcastStreamTest, AListenerThatGoesBeforeDeliveryGetsNothingMore)
{
    BroadcastStream<int> stream;
    std::vector<std::string> told;
    Subscription first;
    // Subscribed before "first" and therefore told first: it still gets item 1, and is removed
    // only when "first" hears the same item.
    Subscription second
        = stream.subscribe([&](const int &v) { told.push_back("second " + std::to_string(v)); });
    // The first listener removes the second one while the item is being delivered.
    first = stream.subscribe([&](const int &v) {
        told.push_back("first " + std::to_string(v));
        second.reset();
    });
    stream.add(1);
    Subscription third
        = stream.subscribe([&](const int &v) { told.push_back("third " + std::to_string(v)); });
    stream.add(2);
    third.reset(); // gone before its pending item arrives
    deliverPending();
    // Item 2 was added while all three were subscribed, but "second" and "third" are gone when it
    // arrives, so only "first" gets it.
    EXPECT_EQ(told, (std::vector<std::string> { "second 1", "first 1", "first 2" }));
    EXPECT_EQ(stream.listenerCount(), 1);
}

TEST(BroadcastStreamTest, AClosedStreamTakesNoMoreItemsButDeliversThoseBefore)
{
    BroadcastStream<int> stream;
    std::vector<int> told;
    const Subscription listening = stream.subscribe([&](const int &v) { told.push_back(v); });
    stream.add(1);
    stream.close();
    EXPECT_TRUE(stream.isClosed());
    // add reports the refusal through its result; item 1, accepted before the close, is still
    // delivered below.
    EXPECT_FALSE(stream.add(2));
    deliverPending();
    EXPECT_EQ(told, std::vector<int> { 1 });
}

TEST(BroadcastStreamTest, AStreamDestroyedWithItemsPendingDeliversNoneAndLeavesHarmlessHandles)
{
    auto stream = std::make_unique<BroadcastStream<int>>();
    int told = 0;
    Subscription listening = stream->subscribe([&](const int &) { ++told; });
    stream->add(1);
    stream.reset();
    deliverPending();
    EXPECT_EQ(told, 0);
    // The handle outlives its stream here, and resetting it must not touch the destroyed stream.
    listening.reset();
    EXPECT_FALSE(listening);
}
