/*
 * Reads the [ScreenSaver] section into the saver globals, bringing values into range and logging
 * what was settled. The saver name is resolved first, falling back to the nearest known name, and
 * then only the tuning of the savers that can run is read, which for "random" means all the
 * tunable ones. Timing comes last and only if the saver is still enabled, because both choosing a
 * saver and loading its keys can end in switching it off. screenSaver, screenSaverNames and
 * screenSaverEnabled carry the state between these steps, so their order matters.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "core/Log.h"
#include "settings/JukeboxIni.h"
#include "settings/SaverSettings.h"
#include "settings/SettingsValues.h"

namespace {

const QString saverTag = korvenTag + QStringLiteral("\tScreenSaver:\t");
const QString deprecatedSaverTag = korvenTag + QStringLiteral("🙈\tScreenSaver:\t");
// Saver times end up as int milliseconds in timers; keep seconds where that still fits.
constexpr long long maxSaverSeconds = 2'147'483;
// These three are upper bounds only; loadLinesKeys deals with zero or low values itself.
constexpr int maxLineCount = 1000;
constexpr int maxLineQuantity = 1000;
constexpr int maxKaleidoscopeSegments = 360;

bool saverSelected(const QString &configured, const QString &saverName)
{
    // "random" selects every tuning, since the saver to run is not known yet. With "stars", just
    // the stars keys are read and the other savers keep their start values.
    return configured.contains(saverName) || configured.contains(QStringLiteral("random"));
}

// Levenshtein distance over UTF-16 code units.
int editDistance(const QString &a, const QString &b)
{
    // Two rows of the distance table are enough, because each cell depends only on the row above
    // and the cell to its left. Both rows have one extra column for the empty prefix.
    std::vector<int> previous(b.size() + 1);
    std::vector<int> current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j) {
        // Row zero: turning an empty text into the first j units of b takes j insertions.
        previous[j] = static_cast<int>(j);
    }
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            // The cheapest of deleting a unit of a, inserting a unit of b, or substituting, which
            // is free when the units are equal.
            current[j] = std::min({ previous[j] + 1, current[j - 1] + 1, substitution });
        }
        // After the swap the finished row is in previous, so the result is read from there. This
        // also covers an empty a: the loop does not run and the answer is b's length.
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// The entry nearest to name; on ties the earlier entry wins.
std::optional<QString> nearestSaverName(const QStringList &names, const QString &name)
{
    std::optional<QString> best;
    // A candidate must be closer than 999 edits to count, so nothing is returned for an empty list
    // or an extremely long name. For "pipe", "pipes" at distance 1 beats "life" at distance 2.
    int bestDistance = 999;
    for (const QString &candidate : names) {
        const int distance = editDistance(candidate, name);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

// The empty path is ruled out before pathKind is asked, so an unset folder never counts as
// existing.
bool isFolder(const QString &path) { return !path.isEmpty() && pathKind(path) == pathKindDir; }

QString settingText(const QString &prefix, const QString &key, const QString &value,
    const QString &end = QStringLiteral("."))
{
    return saverTag + prefix + quoted(key) + QStringLiteral(":\t") + value + end;
}

void logSetting(const QString &prefix, const QString &key, const QString &value,
    const QString &end = QStringLiteral("."))
{
    // Passes a callable, so the text is built only if logAtLevel invokes it. The captures are
    // references and hold only for the duration of this call.
    logAtLevel(3, [&] { return settingText(prefix, key, value, end); });
}

// Typed access to one section, so the loaders below can name a key and get a converted value. It
// keeps its own IniSection, taken by value and moved in.
class SaverKeys
{
public:
    explicit SaverKeys(IniSection section)
        : m_section(std::move(section))
    {
    }

    std::optional<QString> text(const char *key) const
    {
        return m_section.iniLookup(QString::fromLatin1(key));
    }
    bool flag(const char *key) const { return iniBool(text(key)); }
    int number(const char *key) const { return iniIntSetting(text(key)); }
    double real(const char *key) const { return iniReal(text(key)); }
    // The arguments after the key are default, low and high: 5, 3, 12 for StarsPoints means
    // default 5 within 3 to 12.
    int clamped(const char *key, int defaultValue, int low, int high) const
    {
        return static_cast<int>(
            clampSetting(static_cast<long long>(number(key)), defaultValue, low, high));
    }
    // The colour and the name the log shows: the configured one, or the default's.
    std::pair<NamedColor, QString> color(const char *key, const QString &defaultName) const
    {
        const std::optional<QString> value = text(key);
        if (auto resolved = lookupColor(value)) {
            // The configured text is dereferenced only after a successful lookup, which relies on
            // lookupColor finding nothing for an absent key.
            return { *resolved, *value };
        }
        // An unknown colour name ends here just like an absent one, and the log then shows the
        // default's name rather than the text in the file.
        return { resolveColorSetting(std::nullopt, defaultName), defaultName };
    }

private:
    IniSection m_section;
};

void logColorSetting(const char *key, const std::pair<NamedColor, QString> &color)
{
    logSetting(QString(), QString::fromLatin1(key),
        quoted(color.second) + QStringLiteral(" ( ") + namedColorHex(color.first),
        QStringLiteral(" )."));
}

void loadLinesKeys(const SaverKeys &keys)
{
    linesShowSettingsButton = keys.flag("ShowSettingsButton");
    // The cap comes first and the lower limit after it: 5000 becomes 1000, while zero or a
    // negative count becomes 80.
    linesLineCount = std::min(keys.number("LineCount"), maxLineCount);
    if (linesLineCount < 1) {
        linesLineCount = 80;
        logAbove(2,
            saverTag
                + QStringLiteral("Screen saver Line Count not specified. Using default (80)."));
    }
    linesLineQuantity = keys.number("LineQuantity");
    // Zero stands for unspecified and becomes 1; large values stop at 1000. The segments below
    // follow the same pattern with 6 and 360.
    linesLineQuantity = linesLineQuantity == 0 ? 1 : std::min(linesLineQuantity, maxLineQuantity);
    linesCornerMirror = keys.flag("CornerMirror");
    linesFullKaleidoscope = keys.flag("FullKaleidoscope");
    linesKaleidoscopeSegments = keys.number("KaleidoscopeSegments");
    linesKaleidoscopeSegments = linesKaleidoscopeSegments == 0
        ? 6
        : std::min(linesKaleidoscopeSegments, maxKaleidoscopeSegments);
    linesEnableRotation = keys.flag("LinesEnableRotation");
    double rotation = keys.real("RotationSpeed");
    // A speed out of range stops the rotation instead of being pulled to the limit: 150 gives 0,
    // not 100.
    if (rotation < -100.0 || rotation > 100.0) {
        rotation = 0.0;
    }
    // The file's -100 to 100 is scaled to -0.1 to 0.1, so 50 is stored as 0.05, and that scaled
    // number is what the log shows.
    linesRotationSpeed = rotation / 1000.0;
    linesUseRainbowColor = keys.flag("UseRainbowColor");
    linesMinSpeed = clampSetting(keys.real("LinesMinSpeed"), 0.5, 0.1, 50.0);
    linesMaxSpeed = clampSetting(keys.real("LinesMaxSpeed"), 15.0, 0.1, 50.0);
    linesColorStep = keys.clamped("ColorStep", 10, 1, 5000);
    // Keeps the minimum at or below the maximum when the file has them the wrong way round: 20 and
    // 10 become 10 and 20. It has to follow both clamps, since a default may take part in the
    // comparison.
    if (linesMaxSpeed < linesMinSpeed) {
        std::swap(linesMinSpeed, linesMaxSpeed);
    }
    int colorVariance = keys.number("ColorVariance");
    // The variance goes only to the deprecated entry in the log; no setting is stored from it.
    colorVariance = colorVariance < 1 ? 100 : std::min(colorVariance, 5000);
    linesMinRed = keys.number("MinRed");
    linesMaxRed = keys.number("MaxRed");
    linesMinGreen = keys.number("MinGreen");
    linesMaxGreen = keys.number("MaxGreen");
    linesMinBlue = keys.number("MinBlue");
    linesMaxBlue = keys.number("MaxBlue");

    // Runs after all the lines settings are final, because the callback reads the globals and
    // should report the adjusted values, not the raw ones. It returns the whole block as one list.
    logAtLevel(3, [&] {
        const QString setting = QStringLiteral("Screen saver setting ");
        QStringList entries {
            saverTag + QStringLiteral("Screen saver Line Count:\t")
                + QString::number(linesLineCount) + u'.',
            settingText(
                setting, QStringLiteral("LineQuantity"), QString::number(linesLineQuantity)),
            settingText(setting, QStringLiteral("CornerMirror"), flagText(linesCornerMirror)),
            settingText(
                setting, QStringLiteral("FullKaleidoscope"), flagText(linesFullKaleidoscope)),
            settingText(setting, QStringLiteral("KaleidoscopeSegments"),
                QString::number(linesKaleidoscopeSegments)),
            settingText(
                setting, QStringLiteral("LinesEnableRotation"), flagText(linesEnableRotation)),
            settingText(setting, QStringLiteral("RotationSpeed"), realText(linesRotationSpeed)),
            settingText(setting, QStringLiteral("UseRainbowColor"), flagText(linesUseRainbowColor)),
        };
        const std::pair<const char *, int> channels[] = {
            { "MinRed", linesMinRed },
            { "MaxRed", linesMaxRed },
            { "MinGreen", linesMinGreen },
            { "MaxGreen", linesMaxGreen },
            { "MinBlue", linesMinBlue },
            { "MaxBlue", linesMaxBlue },
        };
        for (const auto &[name, value] : channels) {
            entries << saverTag + QStringLiteral("Screen saver Line ") + QString::fromLatin1(name)
                    + QStringLiteral(":\t") + QString::number(value) + u'.';
        }
        entries << deprecatedSaverTag
                + QStringLiteral("Screen saver Line Colour Variance (deprecated):\t")
                + QString::number(colorVariance) + u'.';
        return entries;
    });
}

// The folder as written first; its lower-cased form only when the written one does not
// exist (file names are case-sensitive). Each form is tried as given, then under the
// application folder.
void loadSlideshowKeys(const SaverKeys &keys)
{
    const QString value = keys.text("SlideShowPath").value_or(QString());
    bool valid = false;
    if (!value.isEmpty()) {
        // Set before any folder is checked, so the error below can quote the expanded path even
        // when no candidate exists.
        slideShowPath = expandPath(value);
        for (const QString &form : { value, value.toLower() }) {
            for (const QString &candidate :
                { expandPath(form), normalizePath(appFolder + u'/' + form) }) {
                // The first existing folder wins, since valid stops later candidates from being
                // checked or stored. For "Photos" the order is Photos as given, Photos under
                // appFolder, then photos in the same two places.
                if (!valid && isFolder(candidate)) {
                    slideShowPath = candidate;
                    valid = true;
                }
            }
        }
    }
    if (valid) {
        // Interval and order are read only for a usable folder; otherwise they keep their earlier
        // values. The minimum is taken as long long, so a huge number is cut to the limit before
        // the narrowing cast.
        slideShowInterval = static_cast<int>(
            std::min<long long>(iniInt(keys.text("SlideShowInterval")), maxSaverSeconds));
        slideShowRandom = keys.flag("SlideShowRandom");
        logAbove(2,
            saverTag + QStringLiteral("Slide Show:\tUsing path:\t") + quoted(slideShowPath) + u'.');
        logAbove(2,
            saverTag + QStringLiteral("Slide Show:\tSlideShowInterval:\t")
                + QString::number(slideShowInterval) + u'.');
        logAbove(2,
            saverTag + QStringLiteral("Slide Show:\tSlideShowRandom:\t") + flagText(slideShowRandom)
                + u'.');
        return;
    }
    logAbove(0,
        korvenTag + QStringLiteral("\tERROR:\tScreen saver Slide Show:\tInvalid slideshow path:\t")
            + quoted(slideShowPath) + u'.');
    // Taking the name off the list keeps the chooser from picking a slide show without a folder,
    // while a configured "random" carries on with the remaining savers.
    screenSaverNames.removeAll(QStringLiteral("slideshow"));
    if (screenSaver == QStringLiteral("slideshow")) {
        logAbove(0,
            korvenTag
                + QStringLiteral("\tERROR:\tScreen saver \"slideshow\" is not valid. "
                                 "Setting to \"none\"."));
        // "none" is only a marker here: chooseSaver turns it into an empty name and disables the
        // saver once the loaders have run.
        screenSaver = QStringLiteral("none");
    }
}

void loadStarsKeys(const SaverKeys &keys)
{
    starsMono = keys.flag("StarsMono");
    starsQuantity = keys.clamped("StarsQuantity", 400, 10, 1000);
    starsPoints = keys.clamped("StarsPoints", 5, 3, 12);
    starsMaxSize = keys.clamped("StarsMaxSize", 8, 2, 20);
    const QString prefix = QStringLiteral("Stars setting ");
    logSetting(prefix, QStringLiteral("StarsQuantity"), QString::number(starsQuantity));
    logSetting(prefix, QStringLiteral("StarsMono"), flagText(starsMono));
    logSetting(prefix, QStringLiteral("StarsMaxSize"), QString::number(starsMaxSize));
    logSetting(prefix, QStringLiteral("StarsPoints"), QString::number(starsPoints));
}

void loadWarpKeys(const SaverKeys &keys)
{
    const bool warpMono = keys.flag("WarpMono");
    // The file asks for mono while the setting stores colour, so the flag is inverted here; the
    // log keeps the file's sense.
    warpUseColor = !warpMono;
    warpPointSize = keys.clamped("WarpPointSize", 4, 2, 5);
    warpPoints = keys.clamped("WarpPoints", 200, 10, 10000);
    warpSpeed = clampSetting(keys.real("WarpSpeed"), 6.0, 2.0, 10.0);
    const QString prefix = QStringLiteral("Warp setting ");
    logSetting(prefix, QStringLiteral("WarpMono"), flagText(warpMono));
    logSetting(prefix, QStringLiteral("WarpPoints"), QString::number(warpPoints));
    logSetting(prefix, QStringLiteral("WarpPointSize"), QString::number(warpPointSize));
    logSetting(prefix, QStringLiteral("WarpSpeed"), realText(warpSpeed));
}

// As written when that folder exists or neither form does (the saver creates it);
// the lower-cased form only when just that one exists.
QString exportFolder(const QString &value)
{
    const QString written = expandPath(value);
    const QString lowered = expandPath(value.toLower());
    return !isFolder(written) && isFolder(lowered) ? lowered : written;
}

void loadMazeKeys(const SaverKeys &keys)
{
    mazeMaxRows = keys.clamped("MazeMaxRows", 80, 10, 200);
    mazeMaxCols = keys.clamped("MazeMaxCols", 80, 10, 200);
    // The colours stay paired with their names until the log lines below, as the globals hold only
    // the resolved colour.
    const auto solution = keys.color("MazeSolutionColor", QStringLiteral("blue"));
    const auto wall = keys.color("MazeWallColor", QStringLiteral("blue"));
    const auto path = keys.color("MazePathColor", QStringLiteral("transparent"));
    const auto start = keys.color("MazeStartColor", QStringLiteral("red"));
    const auto finish = keys.color("MazeFinishColor", QStringLiteral("yellow"));
    mazeSolutionColor = solution.first;
    mazeWallColor = wall.first;
    mazePathColor = path.first;
    mazeStartColor = start.first;
    mazeFinishColor = finish.first;
    mazeFinalDelay = keys.clamped("MazeFinalDelay", 5, 2, 60);
    mazeSolveSpeed = keys.clamped("MazeSolveSpeed", 40, 10, 500);
    mazeMinCellWidth = keys.clamped("MazeMinCellWidth", 10, 10, 50);
    mazeMinCellHeight = keys.clamped("MazeMinCellHeight", 10, 10, 50);
    mazeExportFrames = keys.flag("MazeExportFrames");
    mazeOnlyExportSolution = keys.flag("MazeOnlyExportSolution");
    const std::optional<QString> dir = keys.text("MazeExportDir");
    // Without a configured folder the current screenshotFolder is copied, so that one must be set
    // before this section loads and later changes to it do not carry over.
    mazeExportDir = dir ? exportFolder(*dir) : screenshotFolder;

    const QString prefix = QStringLiteral("Maze setting ");
    logSetting(prefix, QStringLiteral("MazeMaxRows"), QString::number(mazeMaxRows));
    logSetting(prefix, QStringLiteral("MazeMaxCols"), QString::number(mazeMaxCols));
    for (const auto &[key, color] : { std::pair { "MazeSolutionColor", solution },
             std::pair { "MazeWallColor", wall }, std::pair { "MazePathColor", path },
             std::pair { "MazeStartColor", start }, std::pair { "MazeFinishColor", finish } }) {
        logAbove(2,
            saverTag + prefix + quoted(QString::fromLatin1(key)) + QStringLiteral(":\t")
                + quoted(color.second) + QStringLiteral(" ( ") + namedColorHex(color.first)
                + QStringLiteral(" )."));
    }
    logSetting(prefix, QStringLiteral("MazeFinalDelay"), QString::number(mazeFinalDelay),
        QStringLiteral(" (seconds)."));
    logSetting(prefix, QStringLiteral("MazeSolveSpeed"), QString::number(mazeSolveSpeed),
        QStringLiteral(" (milliseconds)."));
    logSetting(prefix, QStringLiteral("MazeMinCellWidth"), QString::number(mazeMinCellWidth));
    logSetting(prefix, QStringLiteral("MazeMinCellHeight"), QString::number(mazeMinCellHeight));
    logSetting(prefix, QStringLiteral("MazeExportFrames"), flagText(mazeExportFrames));
    logSetting(prefix, QStringLiteral("MazeOnlyExportSolution"), flagText(mazeOnlyExportSolution));
    logSetting(prefix, QStringLiteral("MazeExportDir"), quoted(mazeExportDir));
}

// Settles screenSaver on a known name, loads the tuning that belongs to it and finally deals with
// "none". On return either a saver is named and still enabled, or screenSaverEnabled is false.
void chooseSaver(const SaverKeys &keys)
{
    // Added before the check so that these three count as valid names and as targets for a near
    // match: "nne" resolves to "none" at distance 1.
    screenSaverNames << QStringLiteral("windows") << QStringLiteral("random")
                     << QStringLiteral("none");
    logAtLevel(4, [&] {
        QString available;
        for (const QString &name : screenSaverNames) {
            available += quoted(name) + u' ';
        }
        return saverTag + QStringLiteral("Screen savers available:\t") + available;
    });
    logAbove(
        2, saverTag + QStringLiteral("Screen saver specified:\t") + quoted(screenSaver) + u'.');
    // The comparison is case-sensitive, so "Stars" is not valid as such but is then matched to
    // "stars", one edit away.
    if (screenSaverNames.contains(screenSaver)) {
        logAbove(2,
            saverTag + QStringLiteral("Specified screensaver ") + quoted(screenSaver)
                + QStringLiteral(" is valid."));
    } else {
        logAbove(2,
            saverTag + QStringLiteral("Specified screensaver ") + quoted(screenSaver)
                + QStringLiteral(" is not valid."));
        const std::optional<QString> match = nearestSaverName(screenSaverNames, screenSaver);
        // The list has at least the three names added above, so this happens only when the given
        // name is 999 or more edits from all of them.
        if (!match) {
            logAbove(0, saverTag + QStringLiteral("No matches found. Disabling screen saving."));
            screenSaverEnabled.set(false);
        } else {
            logAbove(2,
                saverTag + QStringLiteral("Nearest match for ") + quoted(screenSaver)
                    + QStringLiteral(" is ") + quoted(*match) + u'.');
            screenSaver = *match;
        }
    }
    // From here on the resolved name counts, not the one in the file, so a misspelled saver still
    // gets its tuning.
    if (saverSelected(screenSaver, QStringLiteral("lines"))) {
        loadLinesKeys(keys);
    }
    if (saverSelected(screenSaver, QStringLiteral("slideshow"))) {
        loadSlideshowKeys(keys);
    }
    if (saverSelected(screenSaver, QStringLiteral("stars"))) {
        loadStarsKeys(keys);
    }
    if (saverSelected(screenSaver, QStringLiteral("warp"))) {
        loadWarpKeys(keys);
    }
    if (saverSelected(screenSaver, QStringLiteral("maze"))) {
        loadMazeKeys(keys);
    }
    // Must follow the loaders, since loadSlideshowKeys may have just set "none". The name is
    // cleared because an empty screenSaver is how the other code sees that there is no saver.
    if (screenSaver == QStringLiteral("none")) {
        screenSaver.clear();
        screenSaverEnabled.set(false);
    }
}

void loadTiming(const SaverKeys &keys)
{
    const double minutes = keys.real("ScreenSaverTimeout");
    // Written as a negated comparison so that a NaN is treated as disabled too, along with zero
    // and negative times.
    if (!(minutes > 0.0)) {
        screenSaverEnabled.set(false);
        // The timeout still gets a usable number while disabled: 600 seconds unless an earlier
        // load has stored another fallback.
        screenSaverTimeoutSeconds = screenSaverTimeoutFallback;
        logAbove(2, saverTag + QStringLiteral("Screen saver disabled."));
        return;
    }
    // Minutes may be fractional: 1.5 gives 90 seconds. The limit is applied while the value is
    // still a double, because casting one that does not fit an int is undefined.
    screenSaverTimeoutSeconds = static_cast<int>(
        std::min(std::trunc(60.0 * minutes), static_cast<double>(maxSaverSeconds)));
    logAbove(2,
        saverTag + QStringLiteral("Screen saver will start after:\t")
            + QString::number(screenSaverTimeoutSeconds)
            + QStringLiteral(" second(s) of inactivity."));
    // Remembers the configured time, so a later load that finds the saver disabled falls back to
    // it rather than to the start value.
    screenSaverTimeoutFallback = screenSaverTimeoutSeconds;
    showCoverArt = keys.flag("ShowCoverArt");
    showSongInfo = keys.flag("ShowSongInfo");
    int songInfoLines = keys.number("SongInfoLines");
    // Anything outside 0 to 5 becomes 5, so -1 and 9 end up the same.
    if (songInfoLines < 0 || songInfoLines > 5) {
        songInfoLines = 5;
    }
    const int songInfoWidth = keys.number("SongInfoWidth");
    const int songInfoHeight = keys.number("SongInfoHeight");
    const auto songInfoColor = keys.color("SongInfoColor", QStringLiteral("pale green"));
    const auto songInfoBgcolor = keys.color("SongInfoBgcolor", QStringLiteral("black"));
    const long long cancelMinutes = iniInt(keys.text("ScreenSaverCancelTimeout"));
    // Clamped in minutes before multiplying, so the product can neither overflow nor exceed the
    // limit: 5 gives 300 seconds, and 100000 is cut to 35791 minutes, or 2147460 seconds. Negative
    // values stay negative, which means no automatic cancel.
    screenSaverCancelTimeout = static_cast<int>(
        std::clamp(cancelMinutes, -maxSaverSeconds / 60, maxSaverSeconds / 60) * 60);

    const QString setting = QStringLiteral("Screen saver setting ");
    logSetting(setting, QStringLiteral("ShowCoverArt"), flagText(showCoverArt));
    logSetting(setting, QStringLiteral("SongInfoLines"), QString::number(songInfoLines));
    logSetting(setting, QStringLiteral("ShowSongInfo"), flagText(showSongInfo));
    logColorSetting("SongInfoColor", songInfoColor);
    logColorSetting("SongInfoBgcolor", songInfoBgcolor);
    logSetting(setting, QStringLiteral("SongInfoWidth"), QString::number(songInfoWidth));
    logSetting(setting, QStringLiteral("SongInfoHeight"), QString::number(songInfoHeight));
    logAbove(2,
        saverTag + QStringLiteral("Screen saver Cancel Timeout:\t")
            + QString::number(screenSaverCancelTimeout) + u'.');
    if (const auto maxImageSize = keys.text("SlideShowMaxImageSize")) {
        logAbove(2,
            deprecatedSaverTag + setting + quoted(QStringLiteral("SlideShowMaxImageSize"))
                + QStringLiteral(":\t") + *maxImageSize + QStringLiteral(" (deprecated)."));
    }
}

} // namespace

// Entry point for the section. An absent or empty ScreenSaver key disables the saver without
// touching screenSaver or the tuning, so those keep the values they had.
void loadScreenSaverSection(const IniDocument &document)
{
    const SaverKeys keys(document.iniSection(QStringLiteral("ScreenSaver")));
    const QString configured = keys.text("ScreenSaver").value_or(QString());
    if (configured.isEmpty()) {
        screenSaverEnabled.set(false);
    } else {
        screenSaver = configured;
        // Enabled before choosing, because chooseSaver only ever switches it off; setting it
        // afterwards would undo a "none" or a failed slide show.
        screenSaverEnabled.set(true);
        chooseSaver(keys);
    }
    logAbove(2, saverTag + QStringLiteral("Screen saver selected:\t") + quoted(screenSaver) + u'.');
    // Asked again since chooseSaver may have disabled the saver; in that case the timeouts and
    // song-info settings are left alone.
    if (screenSaverEnabled) {
        loadTiming(keys);
    }
}
