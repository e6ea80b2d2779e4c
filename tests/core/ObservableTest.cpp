#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Observable.h"

TEST(ObservableTest, OnlyRealChangesReachTheListenersInTheOrderTheySubscribed)
{
    Observable<int> value(1);
    std::vector<std::string> told;
    const Subscription first
        = value.subscribe([&](const int &v) { told.push_back("first " + std::to_string(v)); });
    const Subscription second
        = value.subscribe([&](const int &v) { told.push_back("second " + std::to_string(v)); });

    EXPECT_FALSE(value.set(1));
    EXPECT_TRUE(value.set(2));
    value = 2;
    value = 3;
    value.reset(4); // silent
    EXPECT_EQ(value.value(), 4);
    EXPECT_EQ(told, (std::vector<std::string> { "first 2", "second 2", "first 3", "second 3" }));
}

// Every way a listener can change the list while it is being told; the same table runs
// once for each listener as the one that acts.
TEST(ObservableTest, ListenersThatChangeTheListWhileToldAreHonouredAtOnce)
{
    enum class Act {
        unsubscribeItself,
        unsubscribeTheNext,
        unsubscribeThePrevious,
        subscribeANewOne
    };
    struct Case
    {
        Act act;
        std::vector<std::string> firstChange;
        std::vector<std::string> secondChange;
    };
    const std::vector<Case> cases = {
        { Act::unsubscribeItself, { "a", "b", "c" }, { "b", "c" } },
        // A listener removed during the notification is not called even in that one.
        { Act::unsubscribeTheNext, { "a", "c" }, { "a", "c" } },
        { Act::unsubscribeThePrevious, { "a", "b", "c" }, { "b", "c" } },
        // A listener added during the notification hears only the next change.
        { Act::subscribeANewOne, { "a", "b", "c" }, { "a", "b", "c", "new" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.act));
        Observable<int> value(0);
        std::vector<std::string> told;
        Subscription a;
        Subscription b;
        Subscription c2;
        Subscription added;
        a = value.subscribe([&, act = c.act](const int &) {
            told.push_back("a");
            switch (act) {
            case Act::unsubscribeItself:
                a.reset();
                break;
            case Act::unsubscribeTheNext:
                b.reset();
                break;
            case Act::unsubscribeThePrevious:
                break;
            case Act::subscribeANewOne:
                if (!added) {
                    added = value.subscribe([&](const int &) { told.push_back("new"); });
                }
                break;
            }
        });
        b = value.subscribe([&, act = c.act](const int &) {
            told.push_back("b");
            if (act == Act::unsubscribeThePrevious) {
                a.reset();
            }
        });
        c2 = value.subscribe([&](const int &) { told.push_back("c"); });

        value = 1;
        EXPECT_EQ(told, c.firstChange);
        told.clear();
        value = 2;
        EXPECT_EQ(told, c.secondChange);
    }
}

TEST(ObservableTest, AListenerThatUnsubscribesItselfKeepsWhatItCapturedUntilItReturns)
{
    Observable<int> value(0);
    Subscription handle;
    std::optional<std::string> seenAfterReset;
    // The capture lives in the listener; dropping the listener under itself would free it.
    auto text = std::make_shared<std::string>("still here");
    handle = value.subscribe([&handle, &seenAfterReset, text](const int &) {
        handle.reset();
        seenAfterReset = *text;
    });
    text.reset();
    value = 1;
    EXPECT_EQ(seenAfterReset, std::optional<std::string>("still here"));
    EXPECT_EQ(value.listenerCount(), 0);
}

TEST(ObservableTest, ASourceDestroyedByItsOwnListenerTellsNoOneElse)
{
    auto value = std::make_unique<Observable<int>>(0);
    std::vector<std::string> told;
    Subscription destroyer = value->subscribe([&](const int &) {
        told.push_back("destroyer");
        value.reset();
    });
    Subscription after = value->subscribe([&](const int &) { told.push_back("after"); });
    value->set(1);
    EXPECT_EQ(told, std::vector<std::string> { "destroyer" });
    // Both handles now belong to a source that has gone: letting go is harmless.
    destroyer.reset();
    after.reset();
}
