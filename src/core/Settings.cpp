/*
 * Defines the program's settings as global variables with their start values, open to any code
 * that includes the header. Most are plain variables, so a change to them goes unnoticed; the few
 * Observable ones tell their listeners when a new value differs. Two small lookups turn a
 * visualizer mode into its name and a skin number into a skin name. resetSettingsForTesting puts
 * the start values back, so each of them stands twice here and both places must be changed
 * together.
 */
#include "core/Settings.h"

QString introMusic;
bool hardMute = false;
bool allowStaleDupes = false;
int maxBackCheck = -1;
bool writeDisplayTxt = false;
QString displayOutputFile;
const QString displayOutputFileDefaultName = QStringLiteral("display.txt");
const QStringList supportedAudioExtensions = { QStringLiteral("ogg"), QStringLiteral("flac"),
                                               QStringLiteral("mp3"), QStringLiteral("wav"),
                                               QStringLiteral("wma") };
const QStringList supportedVideoExtensions = { QStringLiteral("m4a"), QStringLiteral("avi"),
                                               QStringLiteral("flv"), QStringLiteral("m4v"),
                                               QStringLiteral("mkv"), QStringLiteral("mp4"),
                                               QStringLiteral("mpg"), QStringLiteral("vob") };
// Audio extensions come first, then video. Variables in one file are initialised from top to
// bottom, so this line must stay below both lists; above them it would join lists not yet
// constructed.
const QStringList supportedMediaExtensions = supportedAudioExtensions + supportedVideoExtensions;
// Starts empty and is not filled from the supported list here.
QStringList mediaExtensions;
bool blinkCredit = false;
// An optional, so having no font name stays distinct from having an empty one.
std::optional<QString> overlayFontFace1;
NamedColor overlayFontColor1;
NamedColor overlayFontColor2;
NamedColor overlayFontColor3;
double artworkTransparency = -1.0;
double visualisationTransparency = -1.0;
bool enableVisualisation = false;
bool visualizerEnabled = true;
QColor waveColor;
VisualizerMode visualizerMode = VisualizerMode::none;
bool selectionNumberDisplayed = false;
QString selectionNumberFont = QStringLiteral("Arial");
double selectionNumberSize = 20.0;
NamedColor selectionNumberColor;
NamedColor videoFileColor;
bool ignoreLeadingArticleArtist = false;
bool ignoreLeadingArticleAlbum = false;
QStringList resourcePaths;
int coin1Credit = -1;
int coin2Credit = -1;
int coin3Credit = -1;
int coin4Credit = -1;
int mostPopularDisplayTime = -1;
int maxQueueSize = 250;
bool freePlay = true;
int freePlayCreditBonus = 1;
bool radioMode = false;
QString songSort = QStringLiteral("artist");
bool songSortEnabled = true;
bool loopMode = false;
int songDelay = 0;
int randomSongPopularityPreference = -1;
bool allowDuplicatesInQueue = false;

Observable<double> masterVolume(100.0);
double soundEffectsVolume = 50.0;
int soundEffectsVolumeWhenPlaying = 50;
int volumeIncrement = 10;
bool setSystemVolume = false;

const QString controlsFileDefaultName = QStringLiteral("controls.ini");
// Copies the constant above, so it has to be defined after it.
QString controlsFileName = controlsFileDefaultName;
QString controlsFilePath;
bool showKeys = false;
int keyRepeatRate = 1;

QStringList songPaths;
bool updateIndex = false;
QString defaultArtist = QStringLiteral("Various Artists");
QString defaultAlbum = QStringLiteral("Singles");
bool useID3 = false;
QString coverArt1 = QStringLiteral("folder.jpg");

QStringList skinNames;
Observable<bool> notificationsEnabled(false);
bool startFullscreen = false;
bool singleScreenActive = false;
Observable<int> primaryDisplayNumber(0);
QString insertCoinMsg1 = QStringLiteral("No Selections Remaining");
QString insertCoinMsg2 = QStringLiteral("Insert Coin");
double trackFocusBoxThickness = 0.0;

bool deduplicate = false;
Observable<bool> hideMousePointer(false);
// Braces are needed because a duration does not convert implicitly from a bare number; the unit is
// part of the type.
std::chrono::milliseconds hideMouseTimer { -1 };
bool backupDBOnExit = true;
bool exportPaletteSwatchesEnabled = false;
QString paletteSwatchSortOrder = QStringLiteral("HSV");

double deadZone = 60.0;

// There is no default case, so a compiler can warn when a new mode has no name. The mode none, and
// a value outside the enumerators, reach the last line and give "none".
QString visualizerModeName(VisualizerMode mode)
{
    switch (mode) {
    case VisualizerMode::waveform:
        return QStringLiteral("waveform");
    case VisualizerMode::bars:
        return QStringLiteral("bars");
    case VisualizerMode::zoned:
        return QStringLiteral("zoned");
    case VisualizerMode::zonedLED:
        return QStringLiteral("zonedLED");
    case VisualizerMode::none:
        break;
    }
    return QStringLiteral("none");
}

// Numbers count from 1 while the list counts from 0: with three skins, 1 gives the first, 3 the
// last, and 0 or 4 give nothing. With an empty list every number gives nothing.
std::optional<QString> skinNameAt(int number)
{
    if (number < 1 || number > skinNames.size()) {
        return std::nullopt;
    }
    return skinNames.at(number - 1);
}

// Restores the start values by hand, one by one. A setting added above needs a line here too, or
// its value leaks from one test into the next. The const lists and default names cannot change and
// are left out.
void resetSettingsForTesting()
{
    introMusic.clear();
    hardMute = false;
    allowStaleDupes = false;
    maxBackCheck = -1;
    writeDisplayTxt = false;
    displayOutputFile.clear();
    mediaExtensions.clear();
    blinkCredit = false;
    overlayFontFace1.reset();
    // Chained assignment gives all three the same default-constructed colour, as at start-up.
    overlayFontColor1 = overlayFontColor2 = overlayFontColor3 = NamedColor();
    artworkTransparency = -1.0;
    visualisationTransparency = -1.0;
    enableVisualisation = false;
    visualizerEnabled = true;
    waveColor = QColor();
    visualizerMode = VisualizerMode::none;
    selectionNumberDisplayed = false;
    selectionNumberFont = QStringLiteral("Arial");
    selectionNumberSize = 20.0;
    selectionNumberColor = videoFileColor = NamedColor();
    ignoreLeadingArticleArtist = false;
    ignoreLeadingArticleAlbum = false;
    resourcePaths.clear();
    coin1Credit = coin2Credit = coin3Credit = coin4Credit = -1;
    mostPopularDisplayTime = -1;
    maxQueueSize = 250;
    freePlay = true;
    freePlayCreditBonus = 1;
    radioMode = false;
    songSort = QStringLiteral("artist");
    songSortEnabled = true;
    loopMode = false;
    songDelay = 0;
    randomSongPopularityPreference = -1;
    allowDuplicatesInQueue = false;

    // reset, not assignment: assigning would tell the listeners of a changed value in the middle
    // of the clean-up, while other settings still hold old values. Subscriptions are not removed
    // by this; they end with their handles.
    masterVolume.reset(100.0);
    soundEffectsVolume = 50.0;
    soundEffectsVolumeWhenPlaying = 50;
    volumeIncrement = 10;
    setSystemVolume = false;

    // Uses the same constant as the definition, so these two cannot drift apart.
    controlsFileName = controlsFileDefaultName;
    controlsFilePath.clear();
    showKeys = false;
    keyRepeatRate = 1;

    songPaths.clear();
    updateIndex = false;
    defaultArtist = QStringLiteral("Various Artists");
    defaultAlbum = QStringLiteral("Singles");
    useID3 = false;
    coverArt1 = QStringLiteral("folder.jpg");

    // From here skinNameAt gives nothing for any number until the list is filled again.
    skinNames.clear();
    notificationsEnabled.reset(false);
    startFullscreen = false;
    singleScreenActive = false;
    primaryDisplayNumber.reset(0);
    insertCoinMsg1 = QStringLiteral("No Selections Remaining");
    insertCoinMsg2 = QStringLiteral("Insert Coin");
    trackFocusBoxThickness = 0.0;

    deduplicate = false;
    hideMousePointer.reset(false);
    hideMouseTimer = std::chrono::milliseconds(-1);
    backupDBOnExit = true;
    exportPaletteSwatchesEnabled = false;
    paletteSwatchSortOrder = QStringLiteral("HSV");

    deadZone = 60.0;
}
