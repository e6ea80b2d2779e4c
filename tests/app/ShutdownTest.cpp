/*
 * Runs the shutdown paths against a services object that records calls by name, then checks which
 * steps ran and in what order. The cleanup states append to that same list, so page cleanups and
 * service calls share one timeline. The fixture installs the recorder before a test body and
 * removes it afterwards. Log checks read the file back from disk once the shutdown task has
 * finished.
 */
#include <gtest/gtest.h>

#include "RecordingServices.h"
#include "TestSupport.h"
#include "app/Shutdown.h"
#include "core/Log.h"
#include "screen/AsyncCleanupState.h"

namespace {

// Each run of asyncCleanup() appends one entry, so counting entries counts runs. The list is
// borrowed and must outlive the state.
class CountingState : public AsyncCleanupState
{
public:
    explicit CountingState(QStringList *calls, QString name)
        : m_calls(calls)
        , m_name(std::move(name))
    {
    }
    QCoro::Task<> asyncCleanup() override
    {
        *m_calls << "cleanup " + m_name;
        // Makes the body a coroutine; without it the function would have to return a task object
        // itself.
        co_return;
    }
    QString typeName() const override { return m_name; }

private:
    QStringList *m_calls;
    QString m_name;
};

// Differs from its base in C++ type alone, so the order test registers two states of different
// types.
class OtherState : public CountingState
{
    using CountingState::CountingState;
};

} // namespace

class ShutdownTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        setAppServices(&services);
    }
    void TearDown() override
    {
        // Clears the pointer while services still exists; the fixture's members are destroyed
        // after TearDown().
        setAppServices(nullptr);
        AppFolderTest::TearDown();
    }
    RecordingServices services;
};

TEST_F(ShutdownTest, OrderAndLogLinesAtLevelFour)
{
    openLog(4);
    services.audioInitialised = true;
    CountingState first(&services.calls, "first");
    OtherState second(&services.calls, "second");
    first.registerForCleanup();
    second.registerForCleanup();
    runTask(ShutdownApp());
    // Cleanups follow registration order and sit between audio disposal and the database steps.
    // The exit comes last because nothing may follow it.
    const QStringList expected = { "disposeAudioController", "cleanup first", "cleanup second",
        "backupMediaDatabase", "closeMediaDatabase", "exitProcess 0" };
    EXPECT_EQ(services.calls, expected);
    const QString log = readFileText(logFilePath);
    const qsizetype backing = log.indexOf("[ShutdownApp]:\t[DB]:🗄️💾\tBacking up database.");
    const qsizetype closing = log.indexOf("[ShutdownApp]:\t[DB]:🗄️\tClosing database.");
    const qsizetype done = log.indexOf("⏻ Shutdown complete. Exiting. ⏻");
    EXPECT_TRUE(backing >= 0 && backing < closing && closing < done);
    EXPECT_TRUE(log.contains(QString(18, QChar(0x23FB)) + "\n⏻ Shutdown complete"));
    EXPECT_FALSE(log.contains("Logging terminated"));
    EXPECT_FALSE(logOpen);
}

TEST_F(ShutdownTest, LevelTwoWritesOnlyTheClosingBlockAndNoBackupWhenOff)
{
    openLog(2);
    services.backup = false;
    runTask(ShutdownApp());
    EXPECT_FALSE(services.calls.contains("backupMediaDatabase"));
    EXPECT_FALSE(services.calls.contains("disposeAudioController"));
    const QString log = readFileText(logFilePath);
    // The first entry has no line break before it, so a second entry starting with its year would
    // give the first match.
    EXPECT_EQ(log.count("\n20"), 0); // one entry only
    EXPECT_TRUE(log.contains("Shutdown complete. Exiting."));
}

TEST_F(ShutdownTest, ASecondRequestIsIgnored)
{
    runTask(ShutdownApp());
    runTask(ShutdownApp());
    EXPECT_EQ(services.calls.count("backupMediaDatabase"), 1);
    EXPECT_EQ(services.calls.count("exitProcess 0"), 1);
}

TEST_F(ShutdownTest, ACleanupRunsAtMostOnce)
{
    CountingState state(&services.calls, "page");
    state.registerForCleanup();
    runTask(state.disposeState());
    runTask(disposeRegisteredPages());
    EXPECT_EQ(services.calls.count("cleanup page"), 1);
}

TEST_F(ShutdownTest, WindowCloseHidesTheWindowFirst)
{
    runTask(onAppWindowClose());
    ASSERT_FALSE(services.calls.isEmpty());
    EXPECT_EQ(services.calls.first(), QString("hideMainWindow"));
    EXPECT_EQ(services.calls.last(), QString("exitProcess 0"));
}

TEST_F(ShutdownTest, ExitButtonPlaysItsSoundAndShutsDown)
{
    openLog(1);
    services.messageName = "BTN_EXIT";
    exitProgram();
    // exitProgram() is not run through runTask(), so the test polls for the recorded exit code.
    ASSERT_TRUE(waitUntil([&] { return services.exitCode == 0; }));
    EXPECT_EQ(services.calls.first(), QString("playSound BTN_EXIT"));
    EXPECT_TRUE(readFileText(logFilePath).contains("* Program Exit.\t*"));
}
