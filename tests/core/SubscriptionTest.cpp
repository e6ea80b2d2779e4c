#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include <QString>

#include "core/Observable.h"
#include "core/Subscription.h"

TEST(SubscriptionTest, TheHandleUnsubscribesWhenDestroyedResetOrOverwritten)
{
    Observable<int> value(0);
    int first = 0;
    int second = 0;
    {
        const Subscription scoped = value.subscribe([&](const int &) { ++first; });
        value = 1;
        EXPECT_EQ(value.listenerCount(), 1);
    }
    value = 2;
    EXPECT_EQ(first, 1);
    EXPECT_EQ(value.listenerCount(), 0);

    Subscription handle = value.subscribe([&](const int &) { ++first; });
    handle = value.subscribe([&](const int &) { ++second; }); // the first listener goes
    value = 3;
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(value.listenerCount(), 1);

    handle.reset();
    handle.reset(); // a second reset does nothing
    EXPECT_FALSE(handle);
    value = 4;
    EXPECT_EQ(second, 1);
    EXPECT_EQ(value.listenerCount(), 0);
}

TEST(SubscriptionTest, AMovedHandleKeepsTheListenerAndTheMovedFromOneIsEmpty)
{
    Observable<int> value(0);
    int told = 0;
    Subscription original = value.subscribe([&](const int &) { ++told; });
    Subscription moved(std::move(original));
    EXPECT_FALSE(original);
    EXPECT_TRUE(moved);
    original.reset(); // the moved-from handle holds nothing to remove
    value = 1;
    EXPECT_EQ(told, 1);

    // Handles kept in a container that grows move with it.
    std::vector<Subscription> handles;
    handles.push_back(std::move(moved));
    for (int i = 0; i < 20; ++i) {
        handles.push_back(value.subscribe([&](const int &) { ++told; }));
    }
    told = 0;
    value = 2;
    EXPECT_EQ(told, 21);
    handles.clear();
    EXPECT_EQ(value.listenerCount(), 0);

    Subscription self = value.subscribe([&](const int &) { ++told; });
    Subscription &alias = self;
    self = std::move(alias); // moving onto itself keeps the listener
    EXPECT_EQ(value.listenerCount(), 1);
}

TEST(SubscriptionTest, AHandleThatOutlivesItsSourceDoesNothingWhenItGoes)
{
    auto value = std::make_unique<Observable<int>>(0);
    Subscription handle = value->subscribe([](const int &) {});
    Subscription moved;
    value.reset();
    EXPECT_TRUE(handle); // it still holds its place, now of a source that has gone
    moved = std::move(handle);
    moved.reset();
    EXPECT_FALSE(moved);
}

TEST(SubscriptionsTest, TheGroupEndsTogetherAndMayBeClearedFromInsideAListener)
{
    Observable<int> a(0);
    Observable<QString> b;
    int changes = 0;
    auto group = std::make_unique<Subscriptions>();
    EXPECT_TRUE(group->empty());
    group->followAll([&] { ++changes; }, a, b);
    group->add(a.subscribe([&](const int &v) { changes += v; }));
    a = 10;
    b = QStringLiteral("x");
    EXPECT_EQ(changes, 12);
    group->clear();
    EXPECT_TRUE(group->empty());
    EXPECT_EQ(a.listenerCount() + b.listenerCount(), 0);

    // A listener that clears its own group: the rest of the group is not told.
    changes = 0;
    group->follow(a, [&] {
        ++changes;
        group->clear();
    });
    group->follow(a, [&] { ++changes; });
    a = 11;
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(a.listenerCount(), 0);

    group->follow(a, [&] { ++changes; });
    group.reset();
    EXPECT_EQ(a.listenerCount(), 0);
}
