/*
 * Holds the screen saver options as global variables, first the general ones, then a group for
 * each saver that has its own. Each definition carries its default, and the reset function writes
 * the same defaults again. Apart from screenSaverEnabled these are plain variables, so code that
 * has copied a value does not see a later change until it reads the variable again.
 */
#include "savers/SaverSettings.h"

// Must stay above screenSaverNames: globals in one source file are initialised from top to bottom,
// and that list is copied from this one.
const QStringList builtInScreenSaverNames = {
    QStringLiteral("blank"),     QStringLiteral("bubbles"), QStringLiteral("life"),
    QStringLiteral("lines"),     QStringLiteral("mondrian"), QStringLiteral("rain"),
    QStringLiteral("slideshow"), QStringLiteral("stars"),   QStringLiteral("warp"),
    QStringLiteral("maze"),      QStringLiteral("tron"),    QStringLiteral("pipes"),
};

Observable<bool> screenSaverEnabled(false);
// A separate value that can be changed without touching the built-in list, which the reset copies
// back.
QStringList screenSaverNames = builtInScreenSaverNames;

// Not one of the built-in names, and makeSaver returns nullptr for it.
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
int starsPoints = 8;
int starsMaxSize = 8;

bool warpUseColor = true;
int warpPointSize = 4;
int warpPoints = 200;
double warpSpeed = 6.0;

int mazeMaxRows = 80;
int mazeMaxCols = 80;
// An empty optional means that no colour has been set, which stays distinct from every real
// colour, black included.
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
// With these defaults the bounds of each channel span the full range of a byte, 0 to 255.
int linesMinRed = 0;
int linesMaxRed = 255;
int linesMinGreen = 0;
int linesMaxGreen = 255;
int linesMinBlue = 0;
int linesMaxBlue = 255;

// Every default is repeated here by hand. A default changed above, or a variable added there,
// needs the same change here; otherwise a value left by one test leaks into the next, or a reset
// differs from a fresh start.
void resetSaverSettingsForTesting()
{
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
    // Goes back to unset, not to some default colour.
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
