/*
 * Moves the browsing position through the title list. The position has two parts: firstTitleIndex
 * is the title in the first slot of the shown page and selectionPointer is the slot in focus, so
 * their sum is the focused title. Page actions change the first part, grid steps change the slot
 * or turn the page at its edge, and letter searches find a title and pass it to
 * moveSelectionPointer. Wheel, scroll and swipe input ends in previousPageCommand and
 * nextPageCommand. When the page changes, refreshAllCards is called after both parts are set.
 */
#include "screen/Browsing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QHash>
#include <QStringList>

#include "core/Log.h"
#include "core/StartValues.h"
#include "core/StartupSignals.h"
#include "library/MediaLibrary.h"
#include "library/MediaList.h"
#include "models/TitlePages.h"
#include "playback/Messages.h"
#include "playback/SoundEffects.h"
#include "settings/Settings.h"
#include "skins/SkinGlobals.h"

// May stay empty; rumble then does nothing.
std::function<void(int durationMs, bool leftMotor, bool rightMotor)> pageRumble;

namespace {

// The message goes out one level higher than the number given: logAbove(4, ...) logs at level 5.
void logAbove(int level, const QString &message) { logAtLevel(message, level + 1); }

void rumble(int durationMs, bool leftMotor, bool rightMotor)
{
    if (pageRumble) {
        pageRumble(durationMs, leftMotor, rightMotor);
    }
}

// Is -1 when there are no titles, so callers check browsable() before they use it as an index.
int lastTitle() { return trackCount - 1; }

// Whether there is anything to browse: titles, and a page to show them on.
bool browsable() { return trackCount > 0 && titlesPerPage > 0; }

// The move of a direction button: the step of the pointer on the grid.
enum class Direction { up, down, left, right };

// How many titles a step covers, which depends on the direction the strips are filled in. With 3
// columns, 4 rows and 2 songs a card, vertical ordering moves 1 down and 8 right; any other
// ordering moves 6 down and 1 right.
int gridStep(Direction direction)
{
    const bool vertical = stripOrdering == QStringLiteral("V");
    const int down = vertical ? 1 : stripGridColumns * songsPerCard;
    const int right = vertical ? stripGridRows * songsPerCard : 1;
    switch (direction) {
    case Direction::up:
        return -down;
    case Direction::down:
        return down;
    case Direction::left:
        return -right;
    case Direction::right:
        return right;
    }
    return 0;
}

// Up and left: a step before the first slot turns one page back and keeps the slot.
void moveBackward(Direction direction)
{
    if (!browsable()) {
        return;
    }
    const int p = selectionPointer.value();
    const int q = p + gridStep(direction);
    int first = firstTitleIndex;
    int pointer = p;
    // Either the slot or the page changes here, not both. With 20 titles a page, first title 20
    // and slot 2, a step of -6 gives -4, so the page goes back to 0 and the slot stays 2. On the
    // first page the same step changes nothing.
    if (q >= 0) {
        pointer = q;
    } else {
        first = firstTitleIndex - titlesPerPage;
        logAbove(4, QStringLiteral("Moving Title Card display LEFT one page"));
        if (first < 0) {
            first = 0;
            logAbove(4, QStringLiteral("Reached Card 0."));
        }
    }
    if (pointer != p) {
        startDetachedSound(currentMessageName);
        logAbove(4, QStringLiteral("Selection Pointer moved to card: ") + QString::number(pointer));
        selectionPointer = pointer;
    }
    if (first != firstTitleIndex) {
        firstTitleIndex = first;
        logAbove(4,
            QStringLiteral("Moving Title Card display LEFT one page. Setting first card to: ")
                + QString::number(first));
        startDetachedSound(QStringLiteral("BTN_PREVPG"));
        refreshAllCards();
    }
}

// Down and right: a step past the last slot turns one page on and keeps the slot; a step
// past the last title does nothing, and a page turn onto no title falls back on one.
void moveForward(Direction direction)
{
    if (!browsable()) {
        return;
    }
    const bool right = direction == Direction::right;
    const QString prefix = right ? QStringLiteral("BTN_GUI_RIGHT: ") : QString();
    const int p = selectionPointer.value();
    const int q = p + gridStep(direction);
    // Tests the title the step would reach, before any page turn. If it exists, the next page has
    // at least one title, which keeps the fallback below from going negative.
    if (firstTitleIndex + q > lastTitle()) {
        return;
    }
    int first = firstTitleIndex;
    int pointer = p;
    if (q > titlesPerPage - 1) {
        first = firstTitleIndex + titlesPerPage;
    } else {
        pointer = q;
    }
    // Only a page turn can lead here. With 45 titles, 20 a page, first title 20 and slot 18, a
    // step of 6 aims at title 44 and passes the test above. The page becomes 40, but slot 18 would
    // be title 58, so right goes to slot 0 and down to slot 4, the last title.
    if (first + pointer > lastTitle()) {
        pointer = right ? 0 : lastTitle() - first;
        logAbove(4,
            prefix
                + QStringLiteral("Selection Pointer is now on invalid selection. Moving to card: ")
                + QString::number(pointer));
    }
    // Remembered now, because the next step overwrites firstTitleIndex. The page is written before
    // the slot, so whatever reacts to selectionPointer finds the new page in place.
    const bool turned = first != firstTitleIndex;
    if (turned) {
        firstTitleIndex = first;
    }
    if (pointer != p) {
        logAbove(4,
            prefix + QStringLiteral("Selection Pointer moved to card: ")
                + QString::number(pointer));
        selectionPointer = pointer;
    }
    if (turned) {
        logAbove(4,
            prefix
                + QStringLiteral(
                    "Moving Title Card display RIGHT one page. Setting first card to: ")
                + QString::number(first));
        refreshAllCards();
        if (!right) {
            startDetachedSound(QStringLiteral("BTN_NEXTPG"));
        }
    }
}

// After a page turn the focus stays on a title: on the last page a slot past the last
// title gives way to the last title.
void keepFocusOnATitle()
{
    if (firstTitleIndex + selectionPointer.value() > lastTitle()) {
        selectionPointer = std::max(lastTitle() - firstTitleIndex, 0);
    }
}

} // namespace

int currentPageCount()
{
    // Rounds up, so a partly filled last page counts: 45 titles at 20 a page give 64 / 20 = 3.
    return titlesPerPage > 0 ? (std::max(trackCount, 0) + titlesPerPage - 1) / titlesPerPage : 0;
}

void firstPageAction()
{
    // On the first page nothing happens at all, so the focus keeps its slot.
    if (firstTitleIndex == 0) {
        return;
    }
    firstTitleIndex = 0;
    selectionPointer = 0;
    logAbove(3, QStringLiteral("FirstCard to display set to: 0"));
    startDetachedSound(currentMessageName);
    rumble(50, true, true);
    refreshAllCards();
}

void lastPageAction()
{
    if (!browsable()) {
        return;
    }
    // Pages start at multiples of titlesPerPage: with 45 titles and 20 a page, the last one starts
    // at (3 - 1) * 20 = 40.
    const int first = (currentPageCount() - 1) * titlesPerPage;
    logAbove(3, QStringLiteral("First Card to display set to: ") + QString::number(first));
    if (first == firstTitleIndex) {
        return;
    }
    firstTitleIndex = first;
    selectionPointer = 0;
    startDetachedSound(currentMessageName);
    rumble(50, true, true);
    refreshAllCards();
}

void pageRightAction()
{
    logAbove(4, QStringLiteral("Moving Title Card display RIGHT one page"));
    if (!browsable()) {
        return;
    }
    const int first = firstTitleIndex + titlesPerPage;
    // With 45 titles and 20 a page, first title 20 leads to 40 and the page turns; from 40 the
    // next start would be 60, past title 44, and the page stays.
    const bool noNextPage = lastTitle() < titlesPerPage || lastTitle() < first;
    logAbove(3,
        QStringLiteral("First Card to display set to: ")
            + QString::number(noNextPage ? firstTitleIndex : first));
    logAbove(3,
        QStringLiteral("Selection Pointer set to: ")
            + QString::number(noNextPage ? 0 : selectionPointer.value()));
    if (noNextPage) {
        return;
    }
    firstTitleIndex = first;
    if (firstTitleIndex + selectionPointer.value() > lastTitle()) {
        // The new page is shorter than the slot in focus. The last title lies on this page, so
        // only the slot changes.
        moveSelectionPointer(lastTitle());
    }
    rumble(40, false, true);
    refreshAllCards();
}

void pageLeftAction()
{
    logAbove(4, QStringLiteral("Moving Title Card display LEFT one page"));
    if (!browsable()) {
        return;
    }
    int first = firstTitleIndex - titlesPerPage;
    // Reached from the first page, and also from a first title that is not a multiple of the page
    // size; the latter still moves to 0.
    if (first < 0) {
        first = 0;
        logAbove(4, QStringLiteral("Already at first page."));
    } else {
        logAbove(3, QStringLiteral("First Card to display set to:") + QString::number(first));
    }
    if (first == firstTitleIndex) {
        return;
    }
    firstTitleIndex = first;
    rumble(40, false, true);
    refreshAllCards();
}

void previousPageCommand()
{
    // The name and its sound come before the checks, so the command is heard even when the page
    // cannot move. Other actions later play whatever name is left here.
    currentMessageName = QStringLiteral("CMD_PREVPG");
    startDetachedSound(currentMessageName);
    if (!browsable()) {
        return;
    }
    const int first = std::max(firstTitleIndex - titlesPerPage, 0);
    if (first == firstTitleIndex) {
        return;
    }
    firstTitleIndex = first;
    logAtLevel(QStringLiteral("New songCardIndex: ") + QString::number(first), 5);
    refreshAllCards();
}

void nextPageCommand()
{
    currentMessageName = QStringLiteral("CMD_NEXTPG");
    startDetachedSound(currentMessageName);
    // Stops when the shown page already reaches the last title: with 40 titles and 20 a page,
    // first title 20 is not below 40 - 20.
    if (!browsable() || firstTitleIndex >= trackCount - titlesPerPage) {
        return;
    }
    firstTitleIndex += titlesPerPage;
    logAtLevel(QStringLiteral("New songCardIndex: ") + QString::number(firstTitleIndex), 5);
    keepFocusOnATitle();
    refreshAllCards();
}

// Focuses a title by its index in the whole list; an index out of range goes to the nearest end.
// The page stays if it already shows the title, otherwise the page that holds it is opened: at 20
// a page, title 47 gives first title 40 and slot 7. The cards are refreshed even when nothing
// moved.
void moveSelectionPointer(int titleIndex)
{
    if (!browsable()) {
        return;
    }
    // browsable() has made sure of at least one title; std::clamp needs an upper bound that is not
    // below the lower one.
    const int n = std::clamp(titleIndex, 0, lastTitle());
    if (n >= firstTitleIndex && n < firstTitleIndex + titlesPerPage) {
        selectionPointer = n - firstTitleIndex;
    } else {
        firstTitleIndex = titlesPerPage * (n / titlesPerPage);
        selectionPointer = n % titlesPerPage;
    }
    refreshAllCards();
}

namespace {

// The sort letters of the titles: one small number per title of mediaList (0 for a title
// without a letter), made once for each list and sort order, so that a letter move compares
// numbers instead of building a string for every title it passes.
struct SortLetters
{
    quint64 revision = 0;
    const TrackRecord *data = nullptr;
    qsizetype size = -1;
    QString order;
    QStringList letters; // by number; the first is no letter
    std::vector<quint32> ofTitle;
};

// Returns a reference into the track to avoid a copy, valid only while the track stays in place. A
// sort order other than the three named here uses the artist.
const std::optional<QString> &sortFieldOf(const TrackRecord &track, const QString &order)
{
    if (order == QStringLiteral("title")) {
        return track.trackTitle;
    }
    if (order == QStringLiteral("album")) {
        return track.albumName;
    }
    if (order == QStringLiteral("type")) {
        return track.mediaFiletype;
    }
    return track.artistName;
}

const SortLetters &sortLetters()
{
    static SortLetters table;
    // The table is kept while all four values match. An edit of mediaList that keeps its storage
    // and size is noticed only through mediaListRevision. The shared table has no lock, so use it
    // from one thread.
    if (table.revision == mediaListRevision && table.data == mediaList.constData()
        && table.size == mediaList.size() && table.order == songSort) {
        return table;
    }
    table.revision = mediaListRevision;
    table.data = mediaList.constData();
    table.size = mediaList.size();
    table.order = songSort;
    // Takes number 0 for titles without a letter, so real letters count from 1.
    table.letters = { QString() };
    table.ofTitle.assign(std::size_t(mediaList.size()), 0);
    // The letter is the first UTF-16 unit in lower case: one look-up a distinct unit.
    QHash<char16_t, quint32> numberOfUnit;
    for (qsizetype i = 0; i < mediaList.size(); ++i) {
        const std::optional<QString> &field = sortFieldOf(mediaList.at(i), songSort);
        if (!field || field->isEmpty()) {
            continue;
        }
        const char16_t unit = field->front().unicode();
        auto found = numberOfUnit.constFind(unit);
        // Upper and lower case are separate units but share one number: titles starting with A, a
        // and B get 1, 1 and 2. The list of letters is searched only the first time a unit turns
        // up.
        if (found == numberOfUnit.constEnd()) {
            const QString letter = field->left(1).toLower();
            qsizetype number = table.letters.indexOf(letter);
            if (number < 0) {
                number = table.letters.size();
                table.letters.append(letter);
            }
            found = numberOfUnit.insert(unit, quint32(number));
        }
        table.ofTitle[std::size_t(i)] = *found;
    }
    return table;
}

// The number of the title's letter; 0 for none.
quint32 letterNumberOf(const SortLetters &table, int titleIndex)
{
    // trackCount and the table's size are separate values, so the index is tested against both.
    if (titleIndex < 0 || titleIndex >= trackCount
        || std::size_t(titleIndex) >= table.ofTitle.size()) {
        return 0;
    }
    return table.ofTitle[std::size_t(titleIndex)];
}

} // namespace

std::optional<QString> sortLetterOfTitle(int titleIndex)
{
    const SortLetters &table = sortLetters();
    const quint32 number = letterNumberOf(table, titleIndex);
    if (number == 0) {
        return std::nullopt;
    }
    return table.letters.at(number);
}

void nextLetterAction()
{
    startDetachedSound(currentMessageName);
    logAbove(4, currentMessageName + QStringLiteral(": Searching for next title/artist name."));
    if (!startupComplete || !browsable()) {
        return;
    }
    const int f = firstTitleIndex + selectionPointer.value();
    // From the last title the search starts over at the first one.
    if (f >= lastTitle()) {
        moveSelectionPointer(0);
        return;
    }
    const SortLetters &table = sortLetters();
    const quint32 letter = letterNumberOf(table, f);
    // The last title is the answer when no change of letter is found, so the loop can stop before
    // it. With letters a a b b c, title 0 leads to 2 and title 2 leads to 4.
    int target = lastTitle();
    for (int j = f + 1; j < lastTitle(); ++j) {
        // Tests only for a different letter, not a later one, so it works for either sort
        // direction.
        if (letterNumberOf(table, j) != letter) {
            target = j;
            break;
        }
    }
    moveSelectionPointer(target);
}

void previousLetterAction()
{
    startDetachedSound(currentMessageName);
    logAbove(4, currentMessageName + QStringLiteral(": Searching for previous title/artist name."));
    if (!startupComplete || !browsable()) {
        return;
    }
    const int f = firstTitleIndex + selectionPointer.value();
    if (f <= 0) {
        moveSelectionPointer(lastTitle());
        return;
    }
    const SortLetters &table = sortLetters();
    const quint32 letter = letterNumberOf(table, f);
    // Walking back stops at the nearest title with another letter, which is the end of the group
    // before, not its start. With a a b b c, title 4 leads to 3, title 3 to 1 and title 1 to 0.
    int target = 0;
    for (int j = f - 1; j >= 1; --j) {
        if (letterNumberOf(table, j) != letter) {
            target = j;
            break;
        }
    }
    moveSelectionPointer(target);
}

void JumpAlphaNumeric(QString symbol)
{
    if (!startupComplete) {
        return;
    }
    // The letters in the table are lower case.
    symbol = symbol.toLower();
    logAbove(4,
        QStringLiteral(
            "JumpAlphaNumeric: Searching for first title/artist name with first letter \"")
            + symbol + QStringLiteral("\"."));
    const SortLetters &table = sortLetters();
    const qsizetype wanted = table.letters.indexOf(symbol);
    // -1 means that no title starts with the symbol. 0 is the entry for titles without a letter
    // and is no target either.
    if (wanted <= 0) {
        return;
    }
    for (int i = 0; i < trackCount; ++i) {
        if (letterNumberOf(table, i) == quint32(wanted)) {
            moveSelectionPointer(i);
            return;
        }
    }
}

void guiUpAction()
{
    logAtLevel(QStringLiteral("BTN_GUI_UP ⬆️"), 4);
    moveBackward(Direction::up);
}

void guiLeftAction()
{
    logAtLevel(QStringLiteral("BTN_GUI_LEFT ⬅️"), 4);
    moveBackward(Direction::left);
}

void guiDownAction()
{
    logAtLevel(QStringLiteral("BTN_GUI_DOWN ⬇️"), 4);
    moveForward(Direction::down);
}

void guiRightAction()
{
    logAtLevel(QStringLiteral("BTN_GUI_RIGHT ➡️"), 4);
    if (stripOrdering == QStringLiteral("V")) {
        logAbove(4,
            QStringLiteral("BTN_GUI_RIGHT: Vertical Strip ordering, moving to next COLUMN (")
                + QString::number(gridStep(Direction::right)) + QStringLiteral(" items)."));
    } else {
        logAbove(
            4, QStringLiteral("BTN_GUI_RIGHT: Horizontal Strip ordering, moving to next ROW."));
    }
    moveForward(Direction::right);
}

// A rate of 30 gives an interval of 33. A rate of zero or less gives 0, which also avoids the
// division by zero.
WheelPageLimiter::WheelPageLimiter(int keyRepeatRate)
    : m_interval(keyRepeatRate > 0 ? 1000 / keyRepeatRate : 0)
{
}

bool WheelPageLimiter::accept()
{
    const Clock::TimePoint now = Clock::now();
    if (m_last && now - *m_last <= m_interval) {
        return false;
    }
    // Moved only when a page turn is accepted, so a steady stream of events still gets one through
    // after each interval instead of being held back for good.
    m_last = now;
    return true;
}

void WheelNotches::add(double delta)
{
    // A change of direction drops the unfinished part of a notch, so the new direction starts from
    // zero.
    if (delta * m_rest < 0) {
        m_rest = 0.0;
    }
    m_rest += delta;
    // One large delta can turn several pages: two and a half notches turn two and leave half a
    // notch for the next call. After both loops the rest is smaller than one notch either way.
    while (m_rest >= notch) {
        m_rest -= notch;
        nextPageCommand();
    }
    while (m_rest <= -notch) {
        m_rest += notch;
        previousPageCommand();
    }
}

void handlePointerScroll(const ScrollInput &scroll, WheelPageLimiter &limiter)
{
    const double angle = std::atan2(scroll.dy, scroll.dx);
    logAtLevel(QStringLiteral("🖱️Scroll direction: ") + QString::number(angle), 5);
    // The order matters: the limiter is asked only for a scroll without a vertical part, so
    // vertical scrolling does not use up the interval. A scroll to the right does count, though it
    // turns no page.
    if (scroll.dy != 0.0 || !limiter.accept()) {
        return;
    }
    // Sideways only: to the left (an angle of pi) the next page, to the right (0) nothing.
    if (scroll.dx < 0) {
        nextPageCommand();
    }
}

void handleSwipe(SwipeDirection direction)
{
    if (direction == SwipeDirection::right) {
        logAtLevel(QStringLiteral("[HOME]: 🏠🫳 Swipe Right"), 5);
        previousPageCommand();
    } else {
        logAtLevel(QStringLiteral("[HOME]: 🏠🫳 Swipe Left"), 5);
        nextPageCommand();
    }
}

namespace {

// Defined after pageRumble in this unit and so built from the hook's initial, empty state.
const StartValues startValues { pageRumble };

} // namespace

void resetBrowsingForTesting() { startValues.restore(); }
