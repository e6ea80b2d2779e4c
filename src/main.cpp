#include <clocale>
#include <csignal>
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

#include "app/JukeboxServices.h"
#include "app/Shutdown.h"
#include "app/Startup.h"
#include "core/Async.h"
#include "core/FreedMemory.h"
#include "core/InstanceLock.h"
#include "display/DisplayManager.h"
#include "platform/PlatformChoice.h"
#include "platform/QtDisplayService.h"
#include "platform/QtWindowService.h"
#include "screen/JukeboxApp.h"
#include "screen/TapGesture.h"
#include "skins/ProgramFonts.h"

namespace {

int signalPipe[2] = { -1, -1 };

void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGINT, SIGTERM and SIGHUP (Ctrl+C, a service manager, a terminal or a remote login that
// closes) end in the same orderly shutdown as the exit button; the handler only wakes the
// event loop.
void installStopSignals(QObject *owner)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        return;
    }
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        startDetached(ShutdownApp(0), QStringLiteral("ShutdownApp"));
    });
    struct sigaction action
    {
    };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    boundHeapRetention();
    preferX11Platform();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    registerProgramFonts();
    useDoubleTapWindow();

    // Before anything is read or written in the application folder.
    InstanceLock instanceLock;
    const QString folder
        = QFileInfo(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
              .absolutePath();
    switch (instanceLock.acquire(folder)) {
    case InstanceLock::Result::acquired:
        break;
    case InstanceLock::Result::heldByAnother:
        fprintf(stderr, "jukebox: %s; this one stops and changes nothing.\n",
            instanceLock.problem().toLocal8Bit().constData());
        return 2;
    case InstanceLock::Result::unavailable:
        // A folder the jukebox cannot write to is reported by the start-up itself.
        fprintf(stderr, "jukebox: %s; starting without it.\n",
            instanceLock.problem().toLocal8Bit().constData());
        break;
    }
    installStopSignals(&app);

    JukeboxServices services;
    setAppServices(&services);

    auto window = std::make_unique<JukeboxApp>();
    QtDisplayService displays;
    QtWindowService windowControl(window.get());
    setDisplayPlatform(&displays, &windowControl);
    AppArguments appArguments { app.arguments() };
    // main does not wait for the sequence: it runs on the event loop beside the window.
    QTimer::singleShot(0, &app, [appArguments, &services] {
        startDetached(runStartupGuarded(appArguments, &services), QStringLiteral("The start-up"));
    });
    const int exitCode = app.exec();
    setDisplayPlatform(nullptr, nullptr);
    window.reset();
    return exitCode;
}
