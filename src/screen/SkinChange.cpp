#include "screen/SkinChange.h"

#include <algorithm>
#include <optional>

#include "colors/Palette.h"
#include "core/AppFolders.h"
#include "core/Async.h"
#include "core/Log.h"
#include "core/StartValues.h"
#include "display/ScreenAreas.h"
#include "library/MediaLibrary.h"
#include "models/DisplayLines.h"
#include "models/DisplayLooks.h"
#include "models/IconGlyphs.h"
#include "models/MediaDisplayState.h"
#include "models/Notice.h"
#include "models/TitlePages.h"
#include "playback/DisplayWriters.h"
#include "playback/Messages.h"
#include "playback/Messaging.h"
#include "playback/PlayQueue.h"
#include "playback/TrackPlayer.h"
#include "playback/WallpaperController.h"
#include "screen/DisplaySetup.h"
#include "screen/IconDeckController.h"
#include "screen/TitlePageRefresh.h"
#include "screen/WallpaperLayer.h"
#include "settings/Settings.h"
#include "settings/SettingsValues.h"
#include "skins/FontRegistry.h"
#include "skins/SkinGlobals.h"
#include "skins/SkinLoader.h"
#include "skins/StripGridLayout.h"

SkinSoundPlayer skinSoundPlayer;

namespace {

const QString skinTag = QStringLiteral("[SKIN]: ");
// The longest a layout waits for the new wallpaper's picture; the old one shows meanwhile.
constexpr int wallpaperWaitMs = 1000;

bool changeRunning = false;
std::optional<int> pendingChange;
// The skin the screen is laid out for, as the notices name it; none before the first load
// that succeeded.
std::optional<QString> skinOnScreen;

// Clears the running flag however the change ends.
struct RunningChange
{
    RunningChange() { changeRunning = true; }
    ~RunningChange()
    {
        changeRunning = false;
        pendingChange.reset();
    }
};

QCoro::Task<> playActionSound()
{
    if (skinSoundPlayer) {
        auto sound = skinSoundPlayer(currentMessageName);
        co_await sound;
    }
}

int skinCount() { return static_cast<int>(skinNames.size()); }

QString skinNameFor(int n) { return skinNameAt(n).value_or(QString()); }

void notifyLoaded(int n, const QString &name)
{
    const QString title
        = QStringLiteral("Skin ") + QString::number(n) + QStringLiteral(" loaded: ") + quoted(name);
    showSnackbar(
        infoNotice(QChar(Glyphs::skin), title)
            .titleLook(Palette::amber, 30)
            .line2(QStringLiteral("Author: ") + quoted(skinAuthor.value_or(QString())),
                Palette::greenAccent, 16)
            .line3(QStringLiteral("Description: ") + quoted(skinDescription.value_or(QString())),
                Palette::greenAccent, 14)
            .within(primaryArea.value())
            .slides(250, 2000, 1250));
}

// Told also at the start, before notifications may show (it waits until they can): a
// wallpaper that is missing is the owner's to mend. skin names the skin as shown.
void notifyNoBackground(const QString &skin, const QString &problem)
{
    const SnackbarRequest request
        = errorNotice(QChar(Glyphs::missingImage), QStringLiteral("No background picture: ") + skin)
              .titleLook(Palette::amber, 24)
              .line2(problem, Palette::greenAccent, 16)
              .line3(QStringLiteral("Its titles, displays and buttons are shown on black."),
                  Palette::greenAccent, 16)
              .slides(500, 5000, 1500);
    showSnackbarWhenAllowed(request, [] { return primaryArea.value(); });
}

// Told also when it happens at the start, before notifications may show: the person
// must learn why the jukebox looks as it does. shown says which skin the screen shows.
void notifyFailed(int n, const QString &name, const QString &shown)
{
    const QString title
        = QStringLiteral("ERROR: Skin ") + QString::number(n) + QStringLiteral(" not loaded!");
    const SnackbarRequest request = errorNotice(QChar(Glyphs::error), title)
                                        .titleLook(Palette::amber, 24)
                                        .line2(quoted(name), Palette::greenAccent, 16)
                                        .line3(shown, Palette::greenAccent, 16)
                                        .slides(500, 3000, 1500);
    // At the start the primary area is laid out after the first skin: it is looked up
    // when the notice can show.
    showSnackbarWhenAllowed(request, [] { return primaryArea.value(); });
}

// After skin failed did not load: the skins after it in the list that load, in turn
// (wrapping, each once), then the skin the jukebox ships, put back into the skins folder
// when it is missing there. currentSkinNumber follows a listed skin that loads. What is
// shown instead, if anything.
QCoro::Task<std::optional<QString>> loadFallbackSkin(int failed)
{
    const int count = skinCount();
    for (int step = 1; step < count; ++step) {
        const int next = (failed - 1 + step) % count + 1;
        logAtLevel(skinTag + QStringLiteral("⚠️ Trying Skin#: ") + QString::number(next)
                + QStringLiteral(" instead."),
            1);
        currentSkinNumber = next;
        auto attempt = processSkinIni();
        if (co_await attempt) {
            co_return QStringLiteral("Skin ") + QString::number(next) + u' '
                + quoted(skinNameFor(next));
        }
    }
    currentSkinNumber = std::clamp(failed, 1, std::max(count, 1));
    // A listed shipped skin was tried above, unless it had been removed.
    const bool restored = restoreShippedSkin(skinsFolder, shippedSkinName);
    if (restored) {
        // Its fonts came back with it.
        auto fonts = registerFontFolders(appFolder);
        co_await fonts;
    }
    if (!skinNames.contains(shippedSkinName) || restored) {
        logAtLevel(skinTag + QStringLiteral("⚠️ Trying the shipped skin ")
                + quoted(shippedSkinName) + QStringLiteral(" instead."),
            1);
        auto shipped = processNamedSkin(shippedSkinName);
        if (co_await shipped) {
            co_return QStringLiteral("the shipped skin ") + quoted(shippedSkinName);
        }
        currentSkinName = skinNameFor(currentSkinNumber);
    }
    co_return std::nullopt;
}

QCoro::Task<int> runSkinChange(int n)
{
    logAtLevel(u'\n' + logSeparator() + QStringLiteral("\n(CHANGE_SKIN)\n") + logSeparator(), 5);
    logAtLevel(QStringLiteral("SKIN:\tLoading Skin#:\t") + QString::number(n), 2);
    if (n > skinCount()) {
        n = 1;
    }
    const QString name = skinNameFor(n);

    auto load = processSkinIni();
    const bool loaded = co_await load;
    if (loaded) {
        logAtLevel(skinTag + QStringLiteral("✅ Loaded Skin:\t") + quoted(name), 2);
        skinOnScreen = QStringLiteral("Skin ") + QString::number(n) + u' ' + quoted(name);
        if (skinBackgroundProblem) {
            notifyNoBackground(*skinOnScreen, *skinBackgroundProblem); // in place of the other
        } else {
            notifyLoaded(n, name);
        }
    } else {
        logAtLevel(skinTag + QStringLiteral("❌ ERROR: Something went wrong while loading Skin:\t")
                + quoted(name),
            1);
        if (skinOnScreen) {
            // A switch to a skin that cannot load: the loader changed nothing, and the skin on
            // screen stays as it is, not laid out again.
            logAtLevel(skinTag + QStringLiteral("⚠️ Kept on screen: ") + *skinOnScreen, 1);
            notifyFailed(n, name, QStringLiteral("Still shown: ") + *skinOnScreen);
            co_return n;
        }
        // At the start there is no skin to keep: the next that loads is shown instead.
        auto fallback = loadFallbackSkin(n);
        const std::optional<QString> instead = co_await fallback;
        if (instead) {
            logAtLevel(skinTag + QStringLiteral("✅ Loaded instead: ") + *instead, 1);
        }
        skinOnScreen = instead;
        notifyFailed(n, name,
            instead ? QStringLiteral("Shown instead: ") + *instead
                    : QStringLiteral("No other skin could be loaded."));
        if (instead && skinBackgroundProblem) {
            notifyNoBackground(*instead, *skinBackgroundProblem);
        }
    }
    // Until the displays are set up again no display line takes a write.
    clearDisplayLineCounts();

    auto layout = setupSkinLayout();
    co_await layout;
    copyDisplayLineCounts();

    startDetached(initialiseMessaging(), QStringLiteral("initialiseMessaging"));
    if (titlesPerPage > 0) {
        const int pages = (trackCount + titlesPerPage - 1) / titlesPerPage;
        logAtLevel(skinTag
                + QStringLiteral("Title Card page count (number of pages of Title Cards):\t")
                + QString::number(pages),
            4);
    }
    refreshAllCards();
    if (nowPlayingLineCount > 0) {
        // Display 2 shows after every skin change, whatever its skin section says.
        setQueueDisplayEnabled(true);
        resetRunTimeLine(queuePosition);
    }
    playerExpanded.set(false);
    updateQueueDisplay();
    ShowPlayer();
    raiseMsgStartSkin();
    layoutRevision = layoutRevision.value() + 1;
    snackbarsSuppressed = false;
    co_return n;
}

QCoro::Task<> changeToCurrentSkin()
{
    auto change = changeSkin(currentSkinNumber);
    co_await change;
}

} // namespace

QCoro::Task<int> changeSkin(int n)
{
    if (changeRunning) {
        // A repeating key: only the latest request matters, after the running one.
        pendingChange = n;
        logAtLevel(skinTag + QStringLiteral("⏳ Skin change to ") + QString::number(n)
                + QStringLiteral(" waits for the running one."),
            4);
        co_return n;
    }
    RunningChange running;
    auto first = runSkinChange(n);
    int used = co_await first;
    while (pendingChange) {
        const int next = *pendingChange;
        pendingChange.reset();
        auto again = runSkinChange(next);
        used = co_await again;
    }
    co_return used;
}

QCoro::Task<> previousSkin()
{
    auto sound = playActionSound();
    co_await sound;
    currentSkinNumber -= 1;
    if (currentSkinNumber < 1) {
        currentSkinNumber = skinCount();
    }
    logAtLevel(QStringLiteral("\tChanging Skin#: ") + QString::number(currentSkinNumber), 3);
    auto change = changeToCurrentSkin();
    co_await change;
}

QCoro::Task<> nextSkin()
{
    auto sound = playActionSound();
    co_await sound;
    currentSkinNumber += 1;
    if (currentSkinNumber > skinCount()) {
        currentSkinNumber = 1;
    }
    logAtLevel(QStringLiteral("\tChanging Skin#: ") + QString::number(currentSkinNumber), 3);
    auto change = changeToCurrentSkin();
    co_await change;
}

QCoro::Task<> selectSkin(int n)
{
    auto sound = playActionSound();
    co_await sound;
    currentSkinNumber = std::min(n, skinCount());
    auto change = changeToCurrentSkin();
    co_await change;
}

QCoro::Task<> setupSkinLayout()
{
    logAtLevel(QStringLiteral("\n\t\t") + logSeparator()
            + QStringLiteral("\n\t\tUI 🧬 - Layout setup.\n\t\t") + logSeparator(),
        2);
    resetWallpaperLayer();
    // The new parts come with the new wallpaper, not over the black between two pictures.
    auto wallpaper = wallpapersDecoded(wallpaperWaitMs);
    co_await wallpaper;
    // The displays: their line counts bound every write. A skin that never loaded has
    // no display definitions, and its displays take no lines.
    auto displays = setupDisplays();
    co_await displays;
    initIconDeck();

    // The strip grid: the page model of the title strips.
    if (stripGridRows == 0) {
        logAtLevel(QStringLiteral("GUI:\t\tStripGrid undefined. Searching for ")
                + quoted(QStringLiteral("StripGrid1")),
            3);
        logAtLevel(QStringLiteral(
                       "GUI:\t\tNo strip grid is defined in the skin: no title strips are shown."),
            3);
    }
    connectTitlePageRefresh();
    resetCardDeck();
    layoutStripGrid();
    logAtLevel(QStringLiteral("GUI:\t[STRIPGRID] Layout complete."), 4);
    mediaDisplayVisible.set(enableVisualisation);
    logAtLevel(enableVisualisation
            ? QStringLiteral("GUI:\tVisualisation enabled. Activating.")
            : QStringLiteral("GUI:\tVisualisation disabled. No video will be displayed, no audio "
                             "visualisation will be displayed."),
        5);
    // A pointer the new page has no slot for goes to the page's last slot.
    if (selectionPointer.value() >= titlesPerPage) {
        selectionPointer = std::max(titlesPerPage - 1, 0);
    }
    logAtLevel(QStringLiteral("GUI:\tLayout complete."), 2);
    resetIconDeckOpacity();
    co_return;
}

bool skinChangeRunning() { return changeRunning; }

namespace {

const StartValues startValues { changeRunning, pendingChange, skinOnScreen, skinSoundPlayer };

} // namespace

void resetSkinChangeForTesting() { startValues.restore(); }
