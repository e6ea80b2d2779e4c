#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "colors/NamedColors.h"
#include "core/Observable.h"

// The screen-saver choice, timing and tuning, filled by the [ScreenSaver] loader of
// jukebox.ini and read by the idle timer and the savers. A saver's tuning keeps these
// start values unless that saver (or random choice) is configured.

// Whether a screen saver may start now: only while no blocker holds it back. Written
// through holdScreenSaver and releaseScreenSaver, so one blocker's release never lets a
// saver start while another still holds it; besides, the auto-cancel of a saver run clears
// it until the next release.
extern Observable<bool> screenSaverAllowed;
enum class SaverBlocker { startup, optionsMenu, mediaZoom, fullScreenPlayer };
void holdScreenSaver(SaverBlocker blocker);
void releaseScreenSaver(SaverBlocker blocker);
bool screenSaverHeldBy(SaverBlocker blocker);
// True while a modal dialog of the screen savers is open.
extern Observable<bool> screenSaverDialogActive;
extern Observable<bool> screenSaverActive;
extern Observable<bool> screenSaverReady; // a saver is chosen and showing
extern Observable<bool> screenSaverEnabled; // the idle timer runs only while it is true
extern QStringList screenSaverNames; // the savers the chooser may pick from
extern const QStringList builtInScreenSaverNames;

extern QString screenSaver; // the configured saver, "" for none
extern int screenSaverTimeoutSeconds;
extern int screenSaverTimeoutFallback; // seconds
extern int screenSaverCancelTimeout; // seconds; below 1 runs until user activity
extern bool showCoverArt;
extern bool showSongInfo;

extern QString slideShowPath;
extern int slideShowInterval; // seconds per picture
extern bool slideShowRandom;

extern bool starsMono;
extern int starsQuantity;
extern int starsPoints;
extern int starsMaxSize;

extern bool warpUseColor;
extern int warpPointSize;
extern int warpPoints;
extern double warpSpeed;

extern int mazeMaxRows;
extern int mazeMaxCols;
extern std::optional<NamedColor> mazeSolutionColor;
extern std::optional<NamedColor> mazeWallColor;
extern std::optional<NamedColor> mazePathColor;
extern std::optional<NamedColor> mazeStartColor;
extern std::optional<NamedColor> mazeFinishColor;
extern int mazeFinalDelay; // seconds
extern int mazeSolveSpeed; // milliseconds per step
extern int mazeMinCellWidth;
extern int mazeMinCellHeight;
extern bool mazeExportFrames;
extern bool mazeOnlyExportSolution;
extern QString mazeExportDir; // empty: the screenshot folder

extern bool linesShowSettingsButton;
extern int linesLineCount;
extern int linesLineQuantity;
extern bool linesCornerMirror;
extern bool linesFullKaleidoscope;
extern int linesKaleidoscopeSegments;
extern bool linesEnableRotation;
extern double linesRotationSpeed;
extern bool linesUseRainbowColor;
extern double linesMinSpeed;
extern double linesMaxSpeed;
extern int linesColorStep;
extern int linesMinRed;
extern int linesMaxRed;
extern int linesMinGreen;
extern int linesMaxGreen;
extern int linesMinBlue;
extern int linesMaxBlue;

// Restores every global above to its start value.
void resetSaverSettingsForTesting();
