#include "settings/SaverSettings.h"

#include <set>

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
Observable<bool> screenSaverEnabled;
QStringList screenSaverNames;

QString screenSaver;
int screenSaverTimeoutSeconds;
int screenSaverTimeoutFallback;
int screenSaverCancelTimeout;
bool showCoverArt;
bool showSongInfo;

QString slideShowPath;
int slideShowInterval;
bool slideShowRandom;

bool starsMono;
int starsQuantity;
int starsPoints;
int starsMaxSize;

bool warpUseColor;
int warpPointSize;
int warpPoints;
double warpSpeed;

int mazeMaxRows;
int mazeMaxCols;
std::optional<NamedColor> mazeSolutionColor;
std::optional<NamedColor> mazeWallColor;
std::optional<NamedColor> mazePathColor;
std::optional<NamedColor> mazeStartColor;
std::optional<NamedColor> mazeFinishColor;
int mazeFinalDelay;
int mazeSolveSpeed;
int mazeMinCellWidth;
int mazeMinCellHeight;
bool mazeExportFrames;
bool mazeOnlyExportSolution;
QString mazeExportDir;

bool linesShowSettingsButton;
int linesLineCount;
int linesLineQuantity;
bool linesCornerMirror;
bool linesFullKaleidoscope;
int linesKaleidoscopeSegments;
bool linesEnableRotation;
double linesRotationSpeed;
bool linesUseRainbowColor;
double linesMinSpeed;
double linesMaxSpeed;
int linesColorStep;
int linesMinRed;
int linesMaxRed;
int linesMinGreen;
int linesMaxGreen;
int linesMinBlue;
int linesMaxBlue;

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
    saverBlockers().insert(blocker);
    screenSaverAllowed = false;
}

void releaseScreenSaver(SaverBlocker blocker)
{
    saverBlockers().erase(blocker);
    screenSaverAllowed = saverBlockers().empty();
}

bool screenSaverHeldBy(SaverBlocker blocker) { return saverBlockers().count(blocker) > 0; }

void resetSaverSettingsForTesting()
{
    saverBlockers() = { SaverBlocker::startup };
    screenSaverAllowed.reset(false);
    screenSaverDialogActive.reset(false);
    screenSaverActive.reset(false);
    screenSaverReady.reset(false);
    screenSaverEnabled.reset(false);
    screenSaverNames = builtInScreenSaverNames;
    screenSaver = QStringLiteral("random");
    screenSaverTimeoutSeconds = 0;
    screenSaverTimeoutFallback = 600;
    screenSaverCancelTimeout = 0;
    showCoverArt = showSongInfo = true;
    slideShowPath.clear();
    slideShowInterval = 10;
    slideShowRandom = false;
    starsMono = false;
    starsQuantity = 400;
    starsPoints = 8;
    starsMaxSize = 8;
    warpUseColor = true;
    warpPointSize = 4;
    warpPoints = 200;
    warpSpeed = 6.0;
    mazeMaxRows = mazeMaxCols = 80;
    mazeSolutionColor.reset();
    mazeWallColor.reset();
    mazePathColor.reset();
    mazeStartColor.reset();
    mazeFinishColor.reset();
    mazeFinalDelay = 2;
    mazeSolveSpeed = 40;
    mazeMinCellWidth = mazeMinCellHeight = 16;
    mazeExportFrames = false;
    mazeOnlyExportSolution = true;
    mazeExportDir.clear();
    linesShowSettingsButton = false;
    linesLineCount = 80;
    linesLineQuantity = 1;
    linesCornerMirror = true;
    linesFullKaleidoscope = false;
    linesKaleidoscopeSegments = 6;
    linesEnableRotation = true;
    linesRotationSpeed = 0.0;
    linesUseRainbowColor = true;
    linesMinSpeed = 0.2;
    linesMaxSpeed = 5.0;
    linesColorStep = 10;
    linesMinRed = linesMinGreen = linesMinBlue = 0;
    linesMaxRed = linesMaxGreen = linesMaxBlue = 255;
}

// The start values live in the reset alone; applying it once here sets them.
namespace {
[[maybe_unused]] const bool startValuesApplied = (resetSaverSettingsForTesting(), true);
} // namespace
