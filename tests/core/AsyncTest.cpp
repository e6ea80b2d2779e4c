/*
 * Checks the coroutine tools: CompletionSignal, nextEmission, and the two ways to run work whose
 * failure must end in the log, runLogged and startDetached. A detached task runs at once up to its
 * first real suspension, so it is already waiting when startDetached returns. Resumption comes
 * through the event loop, which is why the tests turn it with waitUntil or processEvents before
 * they look. The tasks report through pointers to the test's locals, so those must outlive any
 * task that can still resume.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <QObject>

#include "TestSupport.h"
#include "core/Async.h"

namespace {

// A signal needs code generated by moc, and for a class declared in a .cpp file that code comes in
// through the include at the end.
class Emitter : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void ping();
};

// The mark is added only after the wait ends, so the vector shows the order in which tasks
// resumed, not the order they started.
QCoro::Task<> recordAfterWait(CompletionSignal *signal, std::vector<int> *order, int mark)
{
    auto waiting = signal->wait();
    co_await waiting;
    order->push_back(mark);
}

// Waits for a single emission and then ends; a count above 1 would mean that the same task was
// resumed twice.
QCoro::Task<> countEmissions(Emitter *emitter, int *count)
{
    auto next = nextEmission(emitter, &Emitter::ping);
    co_await next;
    ++*count;
}

} // namespace

TEST(CompletionSignalTest, WaitersResumeOnALaterTurnInTheOrderTheyBegan)
{
    CompletionSignal signal;
    std::vector<int> order;
    startDetached(recordAfterWait(&signal, &order, 1), QStringLiteral("first"));
    startDetached(recordAfterWait(&signal, &order, 2), QStringLiteral("second"));
    signal.complete();
    EXPECT_TRUE(order.empty()) << "resumed inside complete()";
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));

    // After the completion a wait returns at once, and a second completion changes nothing.
    signal.complete();
    startDetached(recordAfterWait(&signal, &order, 3), QStringLiteral("late"));
    // No event loop turn lies between the start and this check, so mark 3 was added inside
    // startDetached: a wait on a completed signal does not suspend.
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
}

TEST(CompletionSignalTest, ALimitedWaitTellsWhetherTheSignalCameInTime)
{
    CompletionSignal signal;
    std::optional<bool> timedOut;
    // The lambda captures nothing and takes pointers as parameters. Parameters are copied into the
    // coroutine's frame, while captures would live in the lambda object, which is gone after this
    // statement although the task still waits.
    startDetached(
        [](CompletionSignal *s, std::optional<bool> *out) -> QCoro::Task<> {
            auto waiting = s->waitFor(20);
            *out = co_await waiting;
        }(&signal, &timedOut),
        QStringLiteral("limited"));
    ASSERT_TRUE(waitUntil([&] { return timedOut.has_value(); }));
    // waitFor yields false when the limit passes and true when the signal came first; the optional
    // stays empty until the task has resumed.
    EXPECT_FALSE(*timedOut);

    // A completion after the limit wakes nobody twice.
    signal.complete();
    std::optional<bool> inTime;
    CompletionSignal second;
    startDetached(
        [](CompletionSignal *s, std::optional<bool> *out) -> QCoro::Task<> {
            // waitUntil gives up after 5000 ms, stretched to at most 40000, so this limit cannot
            // be what ends the wait.
            auto waiting = s->waitFor(60000);
            *out = co_await waiting;
        }(&second, &inTime),
        QStringLiteral("in time"));
    second.complete();
    ASSERT_TRUE(waitUntil([&] { return inTime.has_value(); }));
    EXPECT_TRUE(*inTime);
}

TEST(CompletionSignalTest, AResetLetsEarlierWaitersGoForGood)
{
    // A test that re-arms a shared signal must not wake what an earlier test left waiting.
    CompletionSignal signal;
    std::vector<int> order;
    startDetached(recordAfterWait(&signal, &order, 1), QStringLiteral("left behind"));
    signal.resetForTesting();
    startDetached(recordAfterWait(&signal, &order, 2), QStringLiteral("current"));
    signal.complete();
    ASSERT_TRUE(waitUntil([&] { return !order.empty(); }));
    // One more turn gives a wrongly woken first waiter the chance to add its mark; without it the
    // check could pass too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (std::vector<int> { 2 }));
}

TEST(CompletionSignalTest, ASignalDestroyedBeforeItsResumptionRunsWakesNobody)
{
    std::vector<int> order;
    auto signal = std::make_unique<CompletionSignal>();
    startDetached(recordAfterWait(signal.get(), &order, 1), QStringLiteral("waiter"));
    signal->complete();
    // complete() has only scheduled the resumption. Destroying the signal before the loop turns
    // must cancel it.
    signal.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(order.empty());
}

TEST(NextEmissionTest, AQuickRepeatResumesTheWaiterOnce)
{
    Emitter emitter;
    int count = 0;
    startDetached(countEmissions(&emitter, &count), QStringLiteral("repeat"));
    // All three emissions happen before the loop turns, so the later ones meet a waiter that is
    // already due to resume.
    Q_EMIT emitter.ping();
    Q_EMIT emitter.ping();
    Q_EMIT emitter.ping();
    ASSERT_TRUE(waitUntil([&] { return count > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(count, 1);
}

TEST(NextEmissionTest, TheEmitterGoingAwayEndsTheWait)
{
    auto emitter = std::make_unique<Emitter>();
    int count = 0;
    startDetached(countEmissions(emitter.get(), &count), QStringLiteral("gone"));
    emitter.reset();
    // No ping was ever sent: the count of 1 only says that the wait ended.
    EXPECT_TRUE(waitUntil([&] { return count == 1; }));
}

namespace {

// One way to fail; line is the text expected in the log directly after "failed".
struct EscapedFailureCase
{
    const char *name;
    std::function<void()> fail;
    const char *line;
};

class EscapedFailureTest : public AppFolderTest,
                           public ::testing::WithParamInterface<EscapedFailureCase>
{
};

} // namespace

// Work that fails must end in one log line, both when it runs in place and when it runs as a
// detached task, and must never reach the event loop as an exception.
TEST_P(EscapedFailureTest, IsLoggedAlikeInPlaceAndDetached)
{
    openLog(1);
    const EscapedFailureCase &c = GetParam();
    bool after = false;
    runLogged(
        [&] {
            c.fail();
            after = true;
        },
        QStringLiteral("in place"));
    EXPECT_FALSE(after);
    // The function is passed as a parameter so that the task's frame holds its own copy. It throws
    // before any suspension, so the failure is already logged when startDetached returns.
    startDetached(
        [](std::function<void()> fail) -> QCoro::Task<> {
            fail();
            co_return;
        }(c.fail),
        QStringLiteral("detached"));
    const QString log = logText();
    // For the first case the whole text is "ERROR:", a tab, then "in place failed: the screens
    // went away". A thrown 7 carries no message, so its line ends in "failed." instead.
    EXPECT_EQ(log.count(QStringLiteral("ERROR:\tin place failed") + QString::fromUtf8(c.line)), 1)
        << qPrintable(log);
    EXPECT_EQ(log.count(QStringLiteral("ERROR:\tdetached failed") + QString::fromUtf8(c.line)), 1)
        << qPrintable(log);

    // The counter-check: work that does not throw runs to its end and logs no failure.
    runLogged([&] { after = true; }, QStringLiteral("fine"));
    EXPECT_TRUE(after);
    EXPECT_FALSE(logText().contains(QStringLiteral("fine failed")));
}

// The names become part of the test names, where gtest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Failures, EscapedFailureTest,
    ::testing::Values(
        EscapedFailureCase { "StandardException",
            [] { throw std::runtime_error("the screens went away"); }, ": the screens went away" },
        EscapedFailureCase { "OtherThrow", [] { throw 7; }, "." }),
    [](const ::testing::TestParamInfo<EscapedFailureCase> &info) { return info.param.name; });

#include "AsyncTest.moc"
