/*
 * Sets the volume of the sound server's default output in one blocking exchange per call.
 * setVolume builds a Conversation, connects, asks for the default sink's name, then for its
 * channel count, and last sets that many channels to one level. The replies arrive in callbacks
 * that run while await turns the mainloop, and they write into locals of setVolume. All steps
 * share the deadline fixed when the Conversation is built. The result is an error text, or an
 * empty string on success.
 */
#include "platform/PulseSystemVolume.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/volume.h>

namespace {

struct MainloopFree
{
    void operator()(pa_mainloop *loop) const { pa_mainloop_free(loop); }
};
struct ContextRelease
{
    void operator()(pa_context *context) const
    {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};
struct OperationRelease
{
    void operator()(pa_operation *operation) const { pa_operation_unref(operation); }
};

using Clock = std::chrono::steady_clock;

// One connection to the server, run by hand on this thread until a deadline.
class Conversation
{
public:
    Conversation(const QString &clientName, int timeoutMs)
        : m_loop(pa_mainloop_new())
        , m_deadline(Clock::now() + std::chrono::milliseconds(timeoutMs))
    {
        if (m_loop) {
            m_context.reset(
                pa_context_new(pa_mainloop_get_api(m_loop.get()), clientName.toUtf8().constData()));
        }
    }

    QString connect()
    {
        if (!m_context) {
            return QStringLiteral("the PulseAudio client could not be created");
        }
        // Null takes the default server, and the flag keeps the client library from starting one
        // when none runs.
        if (pa_context_connect(m_context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            return contextError();
        }
        while (true) {
            // The state moves only while iterate() dispatches events, so it is read afresh each
            // round.
            const pa_context_state_t state = pa_context_get_state(m_context.get());
            if (state == PA_CONTEXT_READY) {
                return QString();
            }
            if (!PA_CONTEXT_IS_GOOD(state)) {
                return contextError();
            }
            if (!iterate()) {
                return QStringLiteral("the sound server did not answer in time");
            }
        }
    }

    // Runs the loop until the operation is done; false on the deadline or a lost server.
    bool await(pa_operation *raw)
    {
        // The library returns null when it could not start the operation.
        if (!raw) {
            return false;
        }
        const std::unique_ptr<pa_operation, OperationRelease> operation(raw);
        while (pa_operation_get_state(operation.get()) == PA_OPERATION_RUNNING) {
            if (!iterate() || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context.get()))) {
                // Cancelling keeps the callback from running later with a pointer to the caller's
                // data.
                pa_operation_cancel(operation.get());
                return false;
            }
        }
        // The operation has ended, which does not mean it worked; callers check what the callback
        // stored.
        return true;
    }

    pa_context *context() const { return m_context.get(); }
    QString contextError() const
    {
        return QString::fromUtf8(pa_strerror(pa_context_errno(m_context.get())));
    }

private:
    bool iterate()
    {
        const auto left
            = std::chrono::duration_cast<std::chrono::microseconds>(m_deadline - Clock::now());
        // A negative timeout would make the poll wait without end, so a passed deadline must stop
        // here.
        if (left.count() <= 0) {
            return false;
        }
        if (pa_mainloop_prepare(m_loop.get(), static_cast<int>(left.count())) < 0
            || pa_mainloop_poll(m_loop.get()) < 0 || pa_mainloop_dispatch(m_loop.get()) < 0) {
            return false;
        }
        return true;
    }

    // Declared before the context so that it is destroyed after it, as the context works through
    // this loop's API.
    std::unique_ptr<pa_mainloop, MainloopFree> m_loop;
    std::unique_ptr<pa_context, ContextRelease> m_context;
    Clock::time_point m_deadline;
};

struct SinkQuery
{
    QByteArray name;
    int channels = 0;
};

} // namespace

PulseSystemVolume::PulseSystemVolume(QString clientName, int timeoutMs)
    : m_clientName(std::move(clientName))
    , m_timeoutMs(timeoutMs)
{
}

QString PulseSystemVolume::setVolume(double level)
{
    // One exchange at a time: a second caller first waits for the running one to finish.
    const QMutexLocker lock(&m_mutex);
    Conversation talk(m_clientName, m_timeoutMs);
    if (const QString error = talk.connect(); !error.isEmpty()) {
        return error;
    }

    SinkQuery sink;
    auto serverInfo = [](pa_context *, const pa_server_info *info, void *data) {
        auto *query = static_cast<SinkQuery *>(data);
        if (info && info->default_sink_name) {
            // Copied into the QByteArray, since the server info is valid only during the callback.
            query->name = info->default_sink_name;
        }
    };
    if (!talk.await(pa_context_get_server_info(talk.context(), serverInfo, &sink))) {
        return QStringLiteral("the sound server did not name its default output");
    }
    if (sink.name.isEmpty()) {
        return QStringLiteral("the sound server has no default output");
    }
    auto sinkInfo = [](pa_context *, const pa_sink_info *info, int eol, void *data) {
        auto *query = static_cast<SinkQuery *>(data);
        // The list ends with an extra call whose eol is not 0 and which carries no sink. When no
        // sink came, channels stays 0, which the caller checks.
        if (eol == 0 && info) {
            query->channels = info->volume.channels;
        }
    };
    if (!talk.await(pa_context_get_sink_info_by_name(
            talk.context(), sink.name.constData(), sinkInfo, &sink))
        || sink.channels <= 0) {
        return QStringLiteral("the default output could not be read");
    }

    pa_cvolume volume;
    const double clamped = std::clamp(level, 0.0, 1.0);
    // Every channel gets the same level, so a balance between them is lost. Adding 0.5 rounds: 0.3
    // * 65536 is 19660.8 and becomes 19661, not 19660.
    pa_cvolume_set(&volume, static_cast<unsigned>(sink.channels),
        static_cast<pa_volume_t>(clamped * PA_VOLUME_NORM + 0.5));
    int succeeded = 0;
    auto done = [](pa_context *, int success, void *data) { *static_cast<int *>(data) = success; };
    if (!talk.await(pa_context_set_sink_volume_by_name(
            talk.context(), sink.name.constData(), &volume, done, &succeeded))
        || !succeeded) {
        return QStringLiteral("the sound server refused the volume: ") + talk.contextError();
    }
    return QString();
}
