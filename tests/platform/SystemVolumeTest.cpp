// The system volume over the PulseAudio client API, where no sound server answers.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/PulseSystemVolume.h"

namespace {

class PulseVolume : public ::testing::Test
{
protected:
    // The environment belongs to the whole process, so the value is put back after each test, or
    // later tests would look for the wrong server.
    void SetUp() override { m_saved = qgetenv("PULSE_SERVER"); }
    void TearDown() override
    {
        // qgetenv gives an empty array for an unset variable too, so an empty saved value is
        // restored by unsetting it.
        if (m_saved.isEmpty()) {
            qunsetenv("PULSE_SERVER");
        } else {
            qputenv("PULSE_SERVER", m_saved);
        }
    }
    QByteArray m_saved;
};

TEST_F(PulseVolume, NoServerIsReportedAtOnce)
{
    QTemporaryDir dir;
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("no-server")).toUtf8());
    PulseSystemVolume volume(QStringLiteral("jukebox test"), 2000);
    QElapsedTimer clock;
    clock.start();
    const QString error = volume.setVolume(0.5);
    EXPECT_FALSE(error.isEmpty());
    // Below the 2000 ms limit given above, so an error that came only from running out of time
    // would fail here.
    EXPECT_LT(clock.elapsed(), 1500);
}

TEST_F(PulseVolume, AServerThatNeverAnswersCostsAtMostTheTimeLimit)
{
    // A socket that takes connections into its backlog and never says a word.
    QTemporaryDir dir;
    const QByteArray socketPath = dir.filePath("silent").toUtf8();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, socketPath.constData(), sizeof(address.sun_path));
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    qputenv("PULSE_SERVER", "unix:" + socketPath);
    PulseSystemVolume volume(QStringLiteral("jukebox test"), 400);
    QElapsedTimer clock;
    clock.start();
    // Runs on another thread so that the wait below can give up after 5 s even if the call blocks.
    // The lambda uses volume by reference, so volume has to outlive the call.
    auto future = QtConcurrent::run([&volume] { return volume.setVolume(0.3); });
    ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }, 5000));
    EXPECT_FALSE(future.result().isEmpty());
    // Shows that the call really waited for its 400 ms limit instead of failing at once; the 50 ms
    // of slack allow for timer precision.
    EXPECT_GE(clock.elapsed(), 350);
    EXPECT_LT(clock.elapsed(), 2500);
    ::close(listener);
}

} // namespace
