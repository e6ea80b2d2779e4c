/*
 * Holds the screen-saver settings with their start values, and decides whether a saver may start.
 * The decision rests on a set of blockers: holding adds one and clears screenSaverAllowed,
 * releasing removes one and sets the flag only when the set is empty. The set begins with the
 * startup blocker, which matches the flag's initial false, so nothing can start until that blocker
 * is released. The test reset has to restore the globals and the set together to keep the two in
 * step.
 */
#include "settings/SaverSettings.h"

#include <set>

#include "core/StartValues.h"

const QStringList builtInScreenSaverNames = {
    QStringLiteral("blank"),
    QStringLiteral("bubbles"),
    QStringLiteral("life"),
    QStringLiteral("lines"),
    QStringLiteral("mondrian"),
    QStringLiteral("rain"),
    QStringLiteral("slideshow"),
    QStringLiteral("stars"),
    QStringLiteral("warp"),
    QStringLiteral("maze"),
    QStringLiteral("tron"),
    QStringLiteral("pipes"),
};

Observable<bool> screenSaverAllowed(false);
Observable<bool> screenSaverDialogActive(false);
Observable<bool> screenSaverActive(false);
Observable<bool> screenSaverReady(false);
Observable<bool> screenSaverEnabled(false);
// A working copy that the [ScreenSaver] loader extends and may shorten, while the built-in list
// stays constant. It must be defined after that list, which it copies during initialisation.
QStringList screenSaverNames = builtInScreenSaverNames;

QString screenSaver = QStringLiteral("random");
int screenSaverTimeoutSeconds = 0;
int screenSaverTimeoutFallback = 600;
int screenSaverCancelTimeout = 0;
bool showCoverArt = true;
bool showSongInfo = true;

QString slideShowPath;
int slideShowInterval = 10;
bool slideShowRandom = false;

bool starsMono = false;
int starsQuantity = 400;
// Start values can differ from the loader's defaults: 8 holds until loadStarsKeys runs, and that
// passes 5 as its default.
int starsPoints = 8;
int starsMaxSize = 8;

bool warpUseColor = true;
int warpPointSize = 4;
int warpPoints = 200;
double warpSpeed = 6.0;

int mazeMaxRows = 80;
int mazeMaxCols = 80;
std::optional<NamedColor> mazeSolutionColor;
std::optional<NamedColor> mazeWallColor;
std::optional<NamedColor> mazePathColor;
std::optional<NamedColor> mazeStartColor;
std::optional<NamedColor> mazeFinishColor;
int mazeFinalDelay = 2;
int mazeSolveSpeed = 40;
int mazeMinCellWidth = 16;
int mazeMinCellHeight = 16;
bool mazeExportFrames = false;
bool mazeOnlyExportSolution = true;
QString mazeExportDir;

bool linesShowSettingsButton = false;
int linesLineCount = 80;
int linesLineQuantity = 1;
bool linesCornerMirror = true;
bool linesFullKaleidoscope = false;
int linesKaleidoscopeSegments = 6;
bool linesEnableRotation = true;
double linesRotationSpeed = 0.0;
bool linesUseRainbowColor = true;
double linesMinSpeed = 0.2;
double linesMaxSpeed = 5.0;
int linesColorStep = 10;
int linesMinRed = 0;
int linesMaxRed = 255;
int linesMinGreen = 0;
int linesMaxGreen = 255;
int linesMinBlue = 0;
int linesMaxBlue = 255;

namespace {
// The start-up holds the saver back from the first moment.
std::set<SaverBlocker> &saverBlockers()
{
    static std::set<SaverBlocker> blockers { SaverBlocker::startup };
    return blockers;
}
} // namespace

void holdScreenSaver(SaverBlocker blocker)
{
    // A set, not a counter: holding twice with the same blocker needs just one release.
    saverBlockers().insert(blocker);
    screenSaverAllowed = false;
}

void releaseScreenSaver(SaverBlocker blocker)
{
    saverBlockers().erase(blocker);
    // With startup and optionsMenu both held, releasing startup leaves the flag false, and
    // releasing optionsMenu then makes it true. Releasing a blocker that is not held still
    // recomputes the flag, so it can turn true again after being cleared elsewhere.
    screenSaverAllowed = saverBlockers().empty();
}

bool screenSaverHeldBy(SaverBlocker blocker) { return saverBlockers().count(blocker) > 0; }

namespace {

// A new setting has to be listed here as well, or the test reset will leave it changed. The object
// must also stay below the globals, whose initial values it takes.
const StartValues startValues { screenSaverAllowed, screenSaverDialogActive, screenSaverActive,
    screenSaverReady, screenSaverEnabled, screenSaverNames, screenSaver, screenSaverTimeoutSeconds,
    screenSaverTimeoutFallback, screenSaverCancelTimeout, showCoverArt, showSongInfo, slideShowPath,
    slideShowInterval, slideShowRandom, starsMono, starsQuantity, starsPoints, starsMaxSize,
    warpUseColor, warpPointSize, warpPoints, warpSpeed, mazeMaxRows, mazeMaxCols, mazeSolutionColor,
    mazeWallColor, mazePathColor, mazeStartColor, mazeFinishColor, mazeFinalDelay, mazeSolveSpeed,
    mazeMinCellWidth, mazeMinCellHeight, mazeExportFrames, mazeOnlyExportSolution, mazeExportDir,
    linesShowSettingsButton, linesLineCount, linesLineQuantity, linesCornerMirror,
    linesFullKaleidoscope, linesKaleidoscopeSegments, linesEnableRotation, linesRotationSpeed,
    linesUseRainbowColor, linesMinSpeed, linesMaxSpeed, linesColorStep, linesMinRed, linesMinGreen,
    linesMinBlue, linesMaxRed, linesMaxGreen, linesMaxBlue };

} // namespace

void resetSaverSettingsForTesting()
{
    startValues.restore();
    // The blocker set is not among the start values, so it is put back separately; otherwise a
    // blocker left by one test would carry over to the next.
    saverBlockers() = { SaverBlocker::startup };
}
