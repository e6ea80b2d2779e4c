#pragma once

#include <chrono>
#include <optional>

#include <QColor>
#include <QString>
#include <QStringList>

#include "colors/NamedColors.h"
#include "core/Observable.h"
#include "settings/VisualizerMode.h"

// The settings globals: one per jukebox.ini key, named after the key in lower camel case,
// filled once at start-up by the section loaders (JukeboxIni.h). Other subsystems read
// them; the few that change at run time say who changes them.

// [Settings]
extern QString introMusic; // full path of the intro music
extern bool hardMute;
extern bool allowStaleDupes;
extern int maxBackCheck; // -1 until read, then at least 1
extern bool writeDisplayTxt;
extern QString displayOutputFile; // the now-playing text file
extern const QString displayOutputFileDefaultName; // "display.txt"
extern const QStringList supportedAudioExtensions;
extern const QStringList supportedVideoExtensions;
extern const QStringList supportedMediaExtensions; // both lists, audio first
extern QStringList mediaExtensions; // extensions the scan accepts, lower case
// The accepted pieces of ExtensionsAudio and ExtensionsVideo: an extension outside the
// built-in lists is audio or video by the list that names it.
extern QStringList configuredAudioExtensions;
extern QStringList configuredVideoExtensions;
extern bool blinkCredit;
extern std::optional<QString> overlayFontFace1;
extern NamedColor overlayFontColor1;
extern NamedColor overlayFontColor2;
extern NamedColor overlayFontColor3;
extern double artworkTransparency; // 0 to 255 scale, -1.0 when not set
extern double visualisationTransparency; // percent, -1.0 when not set
extern bool enableVisualisation;
extern bool visualizerEnabled; // built-in start value true
extern QColor waveColor;

extern bool selectionNumberDisplayed;
extern QString selectionNumberFont;
extern double selectionNumberSize;
extern NamedColor selectionNumberColor;
extern NamedColor videoFileColor; // fallback colour of video titles
extern bool ignoreLeadingArticleArtist;
extern bool ignoreLeadingArticleAlbum;
extern QStringList resourcePaths; // first entry: the skins folder
extern int coin1Credit;
extern int coin2Credit;
extern int coin3Credit;
extern int coin4Credit;
extern int mostPopularDisplayTime;
extern int maxQueueSize; // 1 to 500
extern bool freePlay; // changed later by the free-play buttons
extern int freePlayCreditBonus;
extern bool radioMode; // changed later by the radio buttons
extern QString songSort;
extern bool songSortEnabled; // built-in start value true
extern bool loopMode;
extern int songDelay; // milliseconds; the skin's [Timers] replaces it
extern std::optional<int> interSongDelay; // milliseconds, from the skin's [Timers]
extern int randomSongPopularityPreference; // at most 10; below 1 means uniform picks
extern bool allowDuplicatesInQueue;

// [VolumeControl], all percent 0 to 100
extern Observable<double> masterVolume; // changed later by the volume buttons
extern double soundEffectsVolume;
extern int soundEffectsVolumeWhenPlaying;
extern int volumeIncrement;
extern bool setSystemVolume;

// [Controls]
extern const QString controlsFileDefaultName; // "controls.ini", also the asset's name
extern QString controlsFileName; // the key-bindings file's name in messages
extern QString controlsFilePath; // full path of the key-bindings file
extern bool showKeys;
extern int keyRepeatRate; // per second, 1 to 30

// [Index]
extern QStringList songPaths;
extern bool updateIndex;
extern QString defaultArtist; // DefaultArtist, "Various Artists"
extern QString defaultAlbum; // DefaultAlbum, "Singles"
extern bool useID3;
extern QString coverArt1; // "folder.jpg"

// [Display]
extern QStringList skinNames; // skins are numbered from 1 in this order
extern Observable<bool> notificationsEnabled; // true until jukebox.ini is read
extern bool startFullscreen;
extern bool singleScreenActive; // also set by the screen set-up
extern Observable<int> primaryDisplayNumber;
extern QString insertCoinMsg1;
extern QString insertCoinMsg2;
extern double trackFocusBoxThickness;
// The name of skin number (counted from 1), or none when the list has no such entry.
std::optional<QString> skinNameAt(int number);

// [system]
extern bool deduplicate; // always false
extern Observable<bool> hideMousePointer;
extern std::chrono::milliseconds hideMouseTimer;
extern bool backupDBOnExit; // BackupDBOnExit; built-in start value true
extern bool exportPaletteSwatchesEnabled;
extern QString paletteSwatchSortOrder; // "HSV" unless [system] names one
// paletteSwatchesFilename and paletteExportPath live with the folders (AppFolders.h).

// [joystick]
extern double deadZone; // percent, above 0

// Restores every settings global to its built-in start value.
void resetSettingsForTesting();
