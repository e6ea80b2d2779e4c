#include "settings/Settings.h"

QString introMusic;
bool hardMute;
bool allowStaleDupes;
int maxBackCheck;
bool writeDisplayTxt;
QString displayOutputFile;
const QString displayOutputFileDefaultName = QStringLiteral("display.txt");
const QStringList supportedAudioExtensions = { QStringLiteral("ogg"), QStringLiteral("flac"),
    QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("wma") };
const QStringList supportedVideoExtensions = { QStringLiteral("m4a"), QStringLiteral("avi"),
    QStringLiteral("flv"), QStringLiteral("m4v"), QStringLiteral("mkv"), QStringLiteral("mp4"),
    QStringLiteral("mpg"), QStringLiteral("vob") };
const QStringList supportedMediaExtensions = supportedAudioExtensions + supportedVideoExtensions;
QStringList mediaExtensions;
QStringList configuredAudioExtensions;
QStringList configuredVideoExtensions;
bool blinkCredit;
std::optional<QString> overlayFontFace1;
NamedColor overlayFontColor1;
NamedColor overlayFontColor2;
NamedColor overlayFontColor3;
double artworkTransparency;
double visualisationTransparency;
bool enableVisualisation;
bool visualizerEnabled;
QColor waveColor;
bool selectionNumberDisplayed;
QString selectionNumberFont;
double selectionNumberSize;
NamedColor selectionNumberColor;
NamedColor videoFileColor;
bool ignoreLeadingArticleArtist;
bool ignoreLeadingArticleAlbum;
QStringList resourcePaths;
int coin1Credit;
int coin2Credit;
int coin3Credit;
int coin4Credit;
int mostPopularDisplayTime;
int maxQueueSize;
bool freePlay;
int freePlayCreditBonus;
bool radioMode;
QString songSort;
bool songSortEnabled;
bool loopMode;
int songDelay;
std::optional<int> interSongDelay;
int randomSongPopularityPreference;
bool allowDuplicatesInQueue;

Observable<double> masterVolume;
double soundEffectsVolume;
int soundEffectsVolumeWhenPlaying;
int volumeIncrement;
bool setSystemVolume;

const QString controlsFileDefaultName = QStringLiteral("controls.ini");
QString controlsFileName;
QString controlsFilePath;
bool showKeys;
int keyRepeatRate;

QStringList songPaths;
bool updateIndex;
QString defaultArtist;
QString defaultAlbum;
bool useID3;
QString coverArt1;

QStringList skinNames;
Observable<bool> notificationsEnabled;
bool startFullscreen;
bool singleScreenActive;
Observable<int> primaryDisplayNumber;
QString insertCoinMsg1;
QString insertCoinMsg2;
double trackFocusBoxThickness;

bool deduplicate;
Observable<bool> hideMousePointer;
std::chrono::milliseconds hideMouseTimer;
bool backupDBOnExit;
bool exportPaletteSwatchesEnabled;
QString paletteSwatchSortOrder;

double deadZone;

std::optional<QString> skinNameAt(int number)
{
    if (number < 1 || number > skinNames.size()) {
        return std::nullopt;
    }
    return skinNames.at(number - 1);
}

void resetSettingsForTesting()
{
    introMusic.clear();
    hardMute = false;
    allowStaleDupes = false;
    maxBackCheck = -1;
    writeDisplayTxt = false;
    displayOutputFile.clear();
    mediaExtensions.clear();
    configuredAudioExtensions.clear();
    configuredVideoExtensions.clear();
    blinkCredit = false;
    overlayFontFace1.reset();
    overlayFontColor1 = overlayFontColor2 = overlayFontColor3 = NamedColor();
    artworkTransparency = -1.0;
    visualisationTransparency = -1.0;
    enableVisualisation = false;
    visualizerEnabled = true;
    waveColor = QColor();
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
    interSongDelay.reset();
    randomSongPopularityPreference = -1;
    allowDuplicatesInQueue = false;

    masterVolume.reset(100.0);
    soundEffectsVolume = 50.0;
    soundEffectsVolumeWhenPlaying = 50;
    volumeIncrement = 10;
    setSystemVolume = false;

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

    skinNames.clear();
    notificationsEnabled.reset(true); // until [Display] NotificationsEnabled is read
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

// The start values live in the reset alone; applying it once here sets them.
namespace {
[[maybe_unused]] const bool startValuesApplied = (resetSettingsForTesting(), true);
} // namespace
