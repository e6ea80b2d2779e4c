/*
 * Reads the [Settings] section of jukebox.ini into the settings globals and logs the outcome. The
 * loader fetches each key through small typed lambdas, corrects values that are out of range, and
 * hands the settings that need more work to the helpers above it. Those helpers write the globals
 * directly and return nothing. Some steps depend on earlier ones: the text-file switch is read
 * before the output path is chosen, and the visualisation transparency before the visualiser
 * switch. The summary lines come last, so they show the corrected values and not the raw text of
 * the file.
 */
#include <algorithm>

#include <QDebug>

#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "settings/JukeboxIni.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"

namespace {

const QString settingsTag = korvenTag + QStringLiteral("\tSETTINGS:\t");
const QString introMusicDefault = QStringLiteral("/skins/sounds/intro_ambient.mp3");
constexpr int queueSizeDefault = 250;
constexpr int queueSizeLimit = 500;
constexpr int resourcePathCount = 256;

// Splits a comma-separated extension list into trimmed, lower-cased, distinct pieces.
QStringList extensionPieces(const std::optional<QString> &value, const QStringList &builtIn)
{
    // A missing key means the built-in list, but a key that is present and empty does not:
    // splitting the empty text gives one empty piece, which acceptedExtensions then ignores.
    if (!value) {
        return builtIn;
    }
    QStringList pieces;
    for (const QString &piece : value->split(u',')) {
        const QString extension = piece.trimmed().toLower();
        // The first occurrence keeps its place: "ogg, MP3,mp3" becomes ogg, mp3.
        if (!pieces.contains(extension)) {
            pieces << extension;
        }
    }
    return pieces;
}

// Any extension the owner lists is taken: the players and tag sources read far more formats
// than the built-in lists name (aiff, opus, m4b, mov, ...). Only a piece that cannot be a
// file extension (empty, with a dot or other punctuation, with blanks) is ignored.
bool isExtensionText(const QString &piece)
{
    // The check for empty text is needed because all_of is true for an empty range. "mp3" passes;
    // ".mp3" and "tar.gz" do not.
    return !piece.isEmpty()
        && std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The pieces of one list that are extensions; the others are added to ignored.
QStringList acceptedExtensions(const QStringList &pieces, QStringList &ignored)
{
    // The order of the accepted pieces is kept. The caller passes the same ignored list for audio
    // and video, so one warning can name the rejects of both.
    QStringList accepted;
    for (const QString &piece : pieces) {
        if (!isExtensionText(piece)) {
            ignored << piece;
        } else {
            accepted << piece;
        }
    }
    return accepted;
}

// Fills the two configured lists and their union, mediaExtensions. For example, "mp3, .ogg" for
// audio with no video key gives mp3 as the only audio extension, all eight built-in video
// extensions, nine media extensions in total, and a warning that names .ogg.
void applyMediaExtensions(const IniSection &section)
{
    QStringList ignored;
    configuredAudioExtensions
        = acceptedExtensions(extensionPieces(section.iniLookup(QStringLiteral("ExtensionsAudio")),
                                 supportedAudioExtensions),
            ignored);
    configuredVideoExtensions
        = acceptedExtensions(extensionPieces(section.iniLookup(QStringLiteral("ExtensionsVideo")),
                                 supportedVideoExtensions),
            ignored);
    // Cleared first because the loop below only appends; otherwise extensions from an earlier load
    // would remain.
    mediaExtensions.clear();
    for (const QString &piece : configuredAudioExtensions + configuredVideoExtensions) {
        // An extension named in both lists is entered once here, yet stays in both configured
        // lists.
        if (!mediaExtensions.contains(piece)) {
            mediaExtensions << piece;
        }
    }
    logAbove(2,
        settingsTag + QStringLiteral("EXTENSIONS:\tSpecified (and supported) media extensions: ")
            + setText(mediaExtensions));
    if (!ignored.isEmpty()) {
        logAbove(2,
            settingsTag + QStringLiteral("EXTENSIONS:\tWARNING:\tIgnored unsupported extensions: ")
                + listText(ignored));
    }
    // Reached only when both lists came out empty. One usable extension in either list is enough
    // to keep the owner's choice, even if the other list is then empty. All three lists are reset
    // together so that they keep agreeing with each other.
    if (mediaExtensions.isEmpty()) {
        mediaExtensions = supportedMediaExtensions;
        configuredAudioExtensions = supportedAudioExtensions;
        configuredVideoExtensions = supportedVideoExtensions;
        logAbove(0,
            settingsTag
                + QStringLiteral("EXTENSIONS:\tERROR:: No supported media extensions specified!"));
        logAbove(0,
            settingsTag + QStringLiteral("EXTENSIONS:\tUsing defaults (all supported extensions)"));
    }
}

// Sets visualizerMode to the mode whose name matches, ignoring case. The loader passes "None" for
// a missing key, so the waveform fallback at the end is for a name that matches no mode.
void applyVisualizerModeName(const QString &name)
{
    for (VisualizerMode mode : { VisualizerMode::waveform, VisualizerMode::bars,
             VisualizerMode::zoned, VisualizerMode::zonedLED, VisualizerMode::none }) {
        if (visualizerModeName(mode).compare(name, Qt::CaseInsensitive) == 0) {
            visualizerMode = mode;
            return;
        }
    }
    qDebug().noquote() << QStringLiteral("Invalid visualizer mode: ") + quoted(name)
            + QStringLiteral(". Using default.");
    visualizerMode = VisualizerMode::waveform;
}

// ResourcePath, ResourcePath1 ... ResourcePath255; ResourcePath0N stands in for a missing
// ResourcePathN (ResourcePath0 itself is never read).
void applyResourcePaths(const IniSection &section)
{
    // Gaps in the numbering do not end the search: all 256 positions are tried, and the order of
    // the numbers becomes the order of the paths.
    for (int n = 0; n < resourcePathCount; ++n) {
        QString key
            = n == 0 ? QStringLiteral("ResourcePath") : QStringLiteral("ResourcePath%1").arg(n);
        std::optional<QString> value = section.iniLookup(key);
        if (!value) {
            // Only one zero is put in front, whatever the length of the number: position 7 falls
            // back to ResourcePath07 and position 12 to ResourcePath012. For position 0 the
            // fallback is ResourcePath00. The key variable is overwritten so that the log line
            // names the key that was really found.
            key = QStringLiteral("ResourcePath0%1").arg(n);
            value = section.iniLookup(key);
        }
        if (!value) {
            continue;
        }
        // Trimmed after expansion, so the tests for empty and repeated paths below see the final
        // text.
        const QString path = expandPath(*value).trimmed();
        // An empty entry would make the application folder itself the skins folder.
        if (path.isEmpty() || resourcePaths.contains(path)) {
            continue;
        }
        resourcePaths << path;
        logAbove(4, settingsTag + key + QStringLiteral(":\t") + quoted(path));
    }
    // The skins folder is always searchable: it goes to the end unless the owner has already
    // listed it, in which case it keeps the owner's position.
    if (!resourcePaths.contains(QStringLiteral("skins"))) {
        resourcePaths << QStringLiteral("skins");
    }
}

// Stores the sort name in lower case, so "Artist" and "artist" are the same. The name is not
// checked against a list of known ones here.
void applySongSort(const IniSection &section)
{
    const std::optional<QString> value = section.iniLookup(QStringLiteral("SongSort"));
    if (!value) {
        songSort = QStringLiteral("artist");
        songSortEnabled = true;
    } else {
        songSort = value->toLower();
        // Only "unsorted" turns sorting off. Other names leave songSortEnabled as it was, which is
        // true from its start value.
        if (songSort == QStringLiteral("unsorted")) {
            songSortEnabled = false;
        }
    }
    logAbove(1, settingsTag + QStringLiteral("Media sorting will be by:\t") + songSort);
}

// Settles whether the now-playing text is written and where. It must run after WriteDisplayTxt has
// been read, because it can turn that switch off but never on.
void applyDisplayOutputFile(const IniSection &section)
{
    std::optional<QString> value = section.iniLookup(QStringLiteral("DisplayOutputFile"));
    // An empty value or the exact lower-case word "disabled" overrides WriteDisplayTxt. A missing
    // key does not: the file then goes to display.txt in the application folder.
    if (value && (value->isEmpty() || *value == QStringLiteral("disabled"))) {
        writeDisplayTxt = false;
        value.reset();
    }
    if (writeDisplayTxt) {
        displayOutputFile = value ? expandPath(*value)
                                  : normalizePath(appFolder + u'/' + displayOutputFileDefaultName);
        logAbove(
            3, settingsTag + QStringLiteral("Display output file: ") + quoted(displayOutputFile));
    } else {
        logAbove(3,
            settingsTag + QStringLiteral("Display output file writing is disabled. (")
                + quoted(QStringLiteral("WriteDisplayTxt")) + QStringLiteral(" not set to ")
                + quoted(QStringLiteral("true")) + QStringLiteral(" in ") + settingsFileName
                + QStringLiteral(", or ") + quoted(QStringLiteral("DisplayOutputFile"))
                + QStringLiteral(" is undefined)."));
    }
}

} // namespace

// Fills the globals from one section, in an order that the helpers rely on. The lambdas refer to
// the local section, so they must not outlive this call.
void loadSettingsSection(const IniDocument &document)
{
    const IniSection section = document.iniSection(QStringLiteral("Settings"));
    auto text = [&](const char *key) { return section.iniLookup(QString::fromLatin1(key)); };
    auto flag = [&](const char *key) { return iniBool(text(key)); };
    auto number = [&](const char *key) { return iniIntSetting(text(key)); };
    auto real = [&](const char *key) { return iniReal(text(key)); };
    auto color = [&](const char *key, const char *defaultName) {
        return resolveColorSetting(text(key), QString::fromLatin1(defaultName));
    };

    const std::optional<QString> intro = text("IntroMusic");
    // A value of blanks only counts as missing. The path is taken relative to the application
    // folder in both cases.
    const QString introPath = intro && !intro->trimmed().isEmpty() ? *intro : introMusicDefault;
    introMusic = normalizePath(appFolder + u'/' + introPath);
    hardMute = flag("HardMute");
    allowStaleDupes = flag("AllowStaleDupes");
    maxBackCheck = number("MaxBackCheck");
    if (maxBackCheck < 1) {
        maxBackCheck = 10;
    }
    writeDisplayTxt = flag("WriteDisplayTxt");
    applyMediaExtensions(section);
    blinkCredit = flag("BlinkCredit");
    overlayFontFace1 = text("OverlayFontFace1");
    overlayFontColor1 = color("OverlayFontColor1", "White");
    overlayFontColor2 = color("OverlayFontColor2", "Old Glory Red");
    overlayFontColor3 = color("OverlayFontColor3", "Light Blue");
    // Kept in a local because it is used only for the log summary below.
    const NamedColor dropShadowColor = color("OverlayDropShadowColor", "Grey");
    artworkTransparency = real("ArtworkTransparency");
    visualisationTransparency = real("VisualisationTransparency");
    // A transparency of exactly 0.0 switches the visualiser off even when the flag is true, so the
    // transparency has to be read first.
    enableVisualisation = flag("EnableVisualisation") && visualisationTransparency != 0.0;
    visualizerEnabled = enableVisualisation;
    // The named form is kept beside waveColor because the log line below prints the name as well
    // as the colour.
    const NamedColor wave = color("WaveColor", "red");
    waveColor = namedColorToColor(wave);
    applyVisualizerModeName(text("VisualiserMode").value_or(QStringLiteral("None")));
    selectionNumberDisplayed = flag("SelectionNumberDisplayed");
    selectionNumberFont = text("SelectionNumberFont").value_or(QStringLiteral("Arial"));
    selectionNumberSize = real("SelectionNumberSize");
    // Sizes below 1.0 fall back to 20.0, and the call that follows cuts off the upper end: 0.5
    // becomes 20.0, 48.0 stays, and 1500.0 becomes 1000.0 with a log line.
    if (selectionNumberSize < 1.0) {
        selectionNumberSize = 20.0;
    }
    selectionNumberSize = boundedFontSize(
        settingsTag, QStringLiteral("[Settings] SelectionNumberSize"), selectionNumberSize);
    selectionNumberColor = color("SelectionNumberColor", "White");
    videoFileColor = color("VideoFileColor", "Violet");
    ignoreLeadingArticleArtist = flag("IgnoreLeadingArticleArtist");
    ignoreLeadingArticleAlbum = flag("IgnoreLeadingArticleAlbum");
    applyResourcePaths(section);
    coin1Credit = number("Coin1Credit");
    coin2Credit = number("Coin2Credit");
    coin3Credit = number("Coin3Credit");
    coin4Credit = number("Coin4Credit");
    mostPopularDisplayTime = number("MostPopularDisplayTime");
    // A queue of size 0 or below would refuse every selection as full.
    maxQueueSize = number("MaxQueueSize");
    // Too small falls back to the default, too large is cut to the limit: 0 becomes 250, 900
    // becomes 500, and 1 and 500 are kept.
    if (maxQueueSize < 1) {
        maxQueueSize = queueSizeDefault;
    } else if (maxQueueSize > queueSizeLimit) {
        maxQueueSize = queueSizeLimit;
    }
    // One key drives two globals that must agree: with credits required, free play is off and the
    // bonus is 0; otherwise it is on and the bonus is 1.
    const bool requireCredits = flag("RequireCredits");
    freePlay = !requireCredits;
    freePlayCreditBonus = requireCredits ? 0 : 1;
    radioMode = flag("RadioMode");
    applySongSort(section);
    applyDisplayOutputFile(section);
    loopMode = flag("LoopMode");
    songDelay = number("SongDelay") / 100;
    // Only the upper end is limited: 25 becomes 10, while zero and negative numbers pass through
    // because they select uniform picks.
    randomSongPopularityPreference = std::min(number("RandomSongPopularityPreference"), 10);
    allowDuplicatesInQueue = flag("AllowDuplicatesInQueue");

    logAbove(4, settingsTag + QStringLiteral("IntroMusic:\t") + quoted(introMusic));
    logAbove(1,
        settingsTag + QStringLiteral("Audio visualizer enabled: ")
            + quoted(flagText(visualizerEnabled)) + u'.');
    logAbove(1,
        settingsTag + QStringLiteral("Audio visualizer waveform color: ")
            + colorLogText(wave, QStringLiteral(".( ")));
    logAbove(1,
        settingsTag + QStringLiteral("Audio visualizer mode set to: ")
            + quoted(visualizerModeName(visualizerMode)) + u'.');
    logAbove(1,
        settingsTag + QStringLiteral("Free Play Mode: 🆓\t")
            + (requireCredits ? QStringLiteral("DISABLED") : QStringLiteral("ENABLED")));
    logAbove(1,
        settingsTag + QStringLiteral("Radio Mode: 📻 ")
            + (radioMode ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")));
    logAtLevel(4, [&] {
        QStringList lines = {
            QStringLiteral("Artwork Transparency: ") + realText(artworkTransparency),
            QStringLiteral("Selection Number Font: ") + quoted(selectionNumberFont),
            QStringLiteral("Selection Number Size: ") + realText(selectionNumberSize),
            QStringLiteral("Selection Number Displayed: ") + flagText(selectionNumberDisplayed),
            QStringLiteral("Selection Number Color: ")
                + colorLogText(selectionNumberColor, QStringLiteral("( ")),
            QStringLiteral("MostPopularDisplayTime:\t") + QString::number(mostPopularDisplayTime),
            QStringLiteral("Max Queue Size:\t") + QString::number(maxQueueSize),
            QStringLiteral("Coin 1 Credit:\t") + QString::number(coin1Credit),
            QStringLiteral("Coin 2 Credit:\t") + QString::number(coin2Credit),
            QStringLiteral("Coin 3 Credit:\t") + QString::number(coin3Credit),
            QStringLiteral("Coin 4 Credit:\t") + QString::number(coin4Credit),
            QStringLiteral("Video title font color (fallback): ") + colorLogText(videoFileColor),
            QStringLiteral("Overlay Font Color 1: ") + colorLogText(overlayFontColor1),
            QStringLiteral("Overlay Font Color 2: ") + colorLogText(overlayFontColor2),
            QStringLiteral("Overlay Font Color 3: ") + colorLogText(overlayFontColor3),
            QStringLiteral("Overlay Drop Shadow Color: ") + colorLogText(dropShadowColor),
        };
        // The tag is added in one place, so a new entry in the list above must not carry it
        // itself.
        for (QString &line : lines) {
            line.prepend(settingsTag);
        }
        return lines;
    });
}
