/*
 * Defines the settings globals with the values they hold before jukebox.ini is loaded, and can put
 * those values back. The section loaders overwrite the globals in place and other code reads them
 * directly. A snapshot object below the definitions is handed the changeable globals during static
 * initialisation, and the test reset asks it to restore them. Order therefore matters: a global
 * has to be defined above any object here whose initialiser uses it. The skin lookup turns a
 * number counted from 1 into an entry of the skin list.
 */
#include "settings/Settings.h"

#include "core/StartValues.h"

QString introMusic;
bool hardMute = false;
bool allowStaleDupes = false;
// The loader replaces a value below 1 with 10, so -1 only shows that nothing has been loaded yet.
int maxBackCheck = -1;
bool writeDisplayTxt = false;
QString displayOutputFile;
const QString displayOutputFileDefaultName = QStringLiteral("display.txt");
const QStringList supportedAudioExtensions = { QStringLiteral("ogg"), QStringLiteral("flac"),
    QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("wma") };
// An extension counts as video by being in this list, so with no ExtensionsVideo key m4a lands in
// configuredVideoExtensions. Entries are lower case because the pieces read from jukebox.ini are
// lowered before they are used.
const QStringList supportedVideoExtensions = { QStringLiteral("m4a"), QStringLiteral("avi"),
    QStringLiteral("flv"), QStringLiteral("m4v"), QStringLiteral("mkv"), QStringLiteral("mp4"),
    QStringLiteral("mpg"), QStringLiteral("vob") };
// Built from the two lists above, which must stay defined before it. It is the fallback when
// jukebox.ini leaves no usable extension at all.
const QStringList supportedMediaExtensions = supportedAudioExtensions + supportedVideoExtensions;
QStringList mediaExtensions;
QStringList configuredAudioExtensions;
QStringList configuredVideoExtensions;
bool blinkCredit = false;
std::optional<QString> overlayFontFace1;
NamedColor overlayFontColor1;
NamedColor overlayFontColor2;
NamedColor overlayFontColor3;
double artworkTransparency = -1.0;
double visualisationTransparency = -1.0;
bool enableVisualisation = false;
bool visualizerEnabled = true;
QColor waveColor;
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
// Equal to queueSizeDefault in SettingsSection.cpp, which replaces a configured size below 1; keep
// the two numbers in step.
int maxQueueSize = 250;
// Goes with the bonus below: free play starts with a bonus of 1, the same pair the loader sets
// when credits are not required.
bool freePlay = true;
int freePlayCreditBonus = 1;
bool radioMode = false;
QString songSort = QStringLiteral("artist");
bool songSortEnabled = true;
bool loopMode = false;
int songDelay = 0;
std::optional<int> interSongDelay;
int randomSongPopularityPreference = -1;
bool allowDuplicatesInQueue = false;

Observable<double> masterVolume(100.0);
double soundEffectsVolume = 50.0;
int soundEffectsVolumeWhenPlaying = 50;
int volumeIncrement = 10;
bool setSystemVolume = false;

const QString controlsFileDefaultName = QStringLiteral("controls.ini");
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
Observable<bool> notificationsEnabled(true); // until [Display] NotificationsEnabled is read
bool startFullscreen = false;
bool singleScreenActive = false;
Observable<int> primaryDisplayNumber(0);
QString insertCoinMsg1 = QStringLiteral("No Selections Remaining");
QString insertCoinMsg2 = QStringLiteral("Insert Coin");
double trackFocusBoxThickness = 0.0;

bool deduplicate = false;
Observable<bool> hideMousePointer(false);
std::chrono::milliseconds hideMouseTimer = std::chrono::milliseconds(-1);
bool backupDBOnExit = true;
bool exportPaletteSwatchesEnabled = false;
QString paletteSwatchSortOrder = QStringLiteral("HSV");

double deadZone = 60.0;

namespace {

// Static objects in one source file are initialised from top to bottom, so this one has to stay
// below the globals for it to see their start values. A new changeable setting must be defined
// above it and added to this list, or the test reset will not cover it. The const names and lists
// are left out because they cannot change.
const StartValues startValues { introMusic, hardMute, allowStaleDupes, maxBackCheck,
    writeDisplayTxt, displayOutputFile, mediaExtensions, configuredAudioExtensions,
    configuredVideoExtensions, blinkCredit, overlayFontFace1, overlayFontColor1, overlayFontColor2,
    overlayFontColor3, artworkTransparency, visualisationTransparency, enableVisualisation,
    visualizerEnabled, waveColor, selectionNumberDisplayed, selectionNumberFont,
    selectionNumberSize, selectionNumberColor, videoFileColor, ignoreLeadingArticleArtist,
    ignoreLeadingArticleAlbum, resourcePaths, coin1Credit, coin2Credit, coin3Credit, coin4Credit,
    mostPopularDisplayTime, maxQueueSize, freePlay, freePlayCreditBonus, radioMode, songSort,
    songSortEnabled, loopMode, songDelay, interSongDelay, randomSongPopularityPreference,
    allowDuplicatesInQueue, masterVolume, soundEffectsVolume, soundEffectsVolumeWhenPlaying,
    volumeIncrement, setSystemVolume, controlsFileName, controlsFilePath, showKeys, keyRepeatRate,
    songPaths, updateIndex, defaultArtist, defaultAlbum, useID3, coverArt1, skinNames,
    notificationsEnabled, startFullscreen, singleScreenActive, primaryDisplayNumber, insertCoinMsg1,
    insertCoinMsg2, trackFocusBoxThickness, deduplicate, hideMousePointer, hideMouseTimer,
    backupDBOnExit, exportPaletteSwatchesEnabled, paletteSwatchSortOrder, deadZone };

} // namespace

std::optional<QString> skinNameAt(int number)
{
    // With three skins, 1 to 3 are valid and 3 reads index 2; 0, negative numbers and 4 give none.
    // An empty list gives none for every number.
    if (number < 1 || number > skinNames.size()) {
        return std::nullopt;
    }
    return skinNames.at(number - 1);
}

void resetSettingsForTesting() { startValues.restore(); }
