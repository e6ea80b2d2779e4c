// What the game-controller poll costs: four SDL virtual pads read through the real SDL
// backend, polled by the 250 ms timer on the event loop as in the program, for a number of
// seconds, first with the pads at rest, then with a button held on every pad (bound to an
// action that does nothing, so the poll's own work is what is measured). For each it
// prints the processor time of the whole process as a share of one core, and the mean
// time of one poll cycle measured directly.
//
//   SDL_AUDIODRIVER=dummy build/bench/bench_gamepads [seconds]

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "VirtualGamepad.h"
#include "core/Async.h"
#include "platform/SdlGamepadBackend.h"
#include "screen/ButtonAction.h"
#include "screen/Gamepads.h"
#include "settings/KeyBindings.h"
#include "settings/Settings.h"

namespace {

double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The share of one core the process used while the poll ran on its timer.
double pollingCpuShare(int seconds)
{
    auto start = startGamepadPolling();
    QCoro::waitFor(std::move(start));
    const double cpuBefore = cpuMs();
    QElapsedTimer wall;
    wall.start();
    runEventLoop(seconds * 1000);
    const double cpu = cpuMs() - cpuBefore;
    const double elapsed = double(wall.elapsed());
    stopGamepadPolling();
    return cpu / elapsed * 100.0;
}

// The mean time of one cycle, polled back to back.
double cycleMicroseconds(int cycles)
{
    QElapsedTimer timer;
    timer.start();
    for (int n = 0; n < cycles; ++n) {
        auto cycle = pollGamepads();
        QCoro::waitFor(std::move(cycle));
    }
    return double(timer.nsecsElapsed()) / 1e3 / cycles;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    deadZone = 60.0;

    SdlGamepadBackend backend;
    const QString problem = backend.open();
    if (!problem.isEmpty()) {
        fprintf(stderr, "SDL game controllers unavailable: %s\n", qPrintable(problem));
        return 1;
    }
    std::vector<std::unique_ptr<VirtualGamepad>> pads;
    for (int n = 0; n < 4; ++n) {
        pads.push_back(std::make_unique<VirtualGamepad>());
        if (!pads.back()->attached()) {
            fprintf(stderr, "a virtual pad could not be attached: %s\n", SDL_GetError());
            return 1;
        }
    }
    setGamepadBackend(&backend);
    detectGamepads();
    if (connectedGamepads.size() != 4) {
        fprintf(stderr, "%d pads found, 4 expected\n", int(connectedGamepads.size()));
        return 1;
    }
    int actions = 0;
    setButtonRunnerForTesting([&actions](ButtonRow) -> QCoro::Task<> {
        ++actions;
        co_return;
    });
    for (int n = 1; n <= 4; ++n) {
        keyBindings.push_back(
            { QStringLiteral("JOY%1_BUTTON1").arg(n), QStringLiteral("BTN_SELECT") });
    }

    printf("four virtual pads, polled every 250 ms for %d s\n", seconds);
    printf("  at rest:        %.3f %% of a core, %.1f us a cycle\n", pollingCpuShare(seconds),
        cycleMicroseconds(2000));
    for (auto &pad : pads) {
        pad->setButton(SDL_CONTROLLER_BUTTON_A, true);
    }
    actions = 0;
    const double heldShare = pollingCpuShare(seconds);
    const int heldActions = actions;
    printf("  A held on each: %.3f %% of a core, %.1f us a cycle (%d actions run)\n", heldShare,
        cycleMicroseconds(2000), heldActions);
    setButtonRunnerForTesting({});
    setGamepadBackend(nullptr);
    return 0;
}
