/*
 * Keeps the shown page of title strips as global state and converts between slots, strips, sides,
 * grid cells and selection codes. rebuildPageSlots discards the old page and fills all lists in
 * step, so one slot number indexes titleSlotTexts, titleSlotColours and slotCodes, and one strip
 * number indexes stripRecords and stripArtistTexts. The slot arithmetic reads songsPerCard, which
 * must match the titlesPerStrip given to the rebuild.
 */
#include "models/TitlePages.h"

#include "core/Log.h"
#include "core/StartValues.h"

int titlesPerPage = 0;
int pageCount = 0;
int firstTitleIndex = 0;
Observable<int> selectionPointer(-1);
Observable<int> titleCardsRevision(0);

int songsPerCard = 1;
QString stripOrdering = QStringLiteral("V");
double titleMarginX = 0.0;
double titleMarginY = 0.0;
double artistMarginX = 0.0;
double artistMarginY = 0.0;

QList<StripRecord> stripRecords;
std::vector<std::shared_ptr<Observable<QString>>> titleSlotTexts;
std::vector<std::shared_ptr<Observable<QColor>>> titleSlotColours;
std::vector<std::shared_ptr<Observable<QString>>> stripArtistTexts;
QStringList slotCodes;
Observable<int> stripLayoutRevision(0);

void refreshAllCards() { titleCardsRevision.set(titleCardsRevision.value() + 1); }

// Sides count from 1 and slots from 0, hence the minus one: with two songs a card, strip 3 side 2
// is slot 3 * 2 + 2 - 1 = 7, which stripOfSlot and sideOfSlot turn back into 3 and 2.
int slotFor(int strip, int side) { return strip * songsPerCard + side - 1; }

int stripOfSlot(int slot) { return songsPerCard > 0 ? slot / songsPerCard : slot; }

int sideOfSlot(int slot) { return songsPerCard == 2 && slot % 2 != 0 ? 2 : 1; }

GridCell stripCell(int strip, const QString &ordering, int columns, int rows)
{
    // Only the rows matter here: with 3 rows, strip 4 stands at column 1, row 1. A grid without
    // rows gives cell 0, 0 instead of a division by zero.
    if (ordering == QStringLiteral("V")) {
        return rows > 0 ? GridCell { strip / rows, strip % rows } : GridCell {};
    }
    return columns > 0 ? GridCell { strip % columns, strip / columns } : GridCell {};
}

namespace {

// The remainder in 0 ... divisor - 1, also for a negative dividend.
int wrapped(int value, int divisor)
{
    const int remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

// The floor of value / divisor, also for a negative dividend.
int floorDivided(int value, int divisor) { return (value - wrapped(value, divisor)) / divisor; }

bool slotInSelectorRange(int slot, const QString &firstKeys, const QString &secondKeys)
{
    return slot >= 0 && slot < firstKeys.size() * secondKeys.size();
}

void logWrappedSlots(const QString &slots)
{
    logAtLevel(QStringLiteral("Card:\tWARNING::\tInvalid cardnum: ") + slots
            + QStringLiteral(" — out of selector range. Wrapping."),
        1);
}

// The code of the slot, its place wrapped into the codes there are.
QString wrappedSelectorCode(int slot, const QString &firstKeys, const QString &secondKeys)
{
    const int firstCount = int(firstKeys.size());
    const int secondCount = int(secondKeys.size());
    // Floor and remainder must agree below 0 for codes to wrap backwards: with keys AB and 123,
    // slot -1 gives floor -1, wrapped to B, and remainder 2, so B3, the last code; slot 7 gives
    // A2. Both alphabets must be non-empty, as their sizes are divisors.
    const int first = wrapped(floorDivided(slot, secondCount), firstCount);
    return QString(firstKeys.at(first)) + secondKeys.at(wrapped(slot, secondCount));
}

} // namespace

QString selectorCodeForSlot(int slot, const QString &firstKeys, const QString &secondKeys)
{
    if (firstKeys.isEmpty() || secondKeys.isEmpty()) {
        // No code can be formed from an empty alphabet.
        return QString();
    }
    if (!slotInSelectorRange(slot, firstKeys, secondKeys)) {
        logWrappedSlots(QString::number(slot));
    }
    return wrappedSelectorCode(slot, firstKeys, secondKeys);
}

void rebuildPageSlots(int strips, int titlesPerStrip, const QString &stripImage,
    const QString &firstKeys, const QString &secondKeys)
{
    strips = std::max(strips, 0);
    titleSlotTexts.clear();
    titleSlotColours.clear();
    stripArtistTexts.clear();
    slotCodes.clear();
    stripRecords.clear();
    const bool codes = !firstKeys.isEmpty() && !secondKeys.isEmpty();
    int wrappedFrom = -1; // the first slot beyond the codes: one log line for all of them
    for (int strip = 0; strip < strips; ++strip) {
        StripRecord record;
        record.image = stripImage;
        stripRecords.append(record);
        stripArtistTexts.push_back(std::make_shared<Observable<QString>>(QStringLiteral(" ")));
        for (int side = 0; side < titlesPerStrip; ++side) {
            const int slot = strip * titlesPerStrip + side;
            titleSlotTexts.push_back(std::make_shared<Observable<QString>>(QStringLiteral(" ")));
            titleSlotColours.push_back(std::make_shared<Observable<QColor>>(QColor()));
            // Slots rise, so the first one out of range opens a run up to the last slot: 20 slots
            // with 16 codes log 16 to 19.
            if (codes && wrappedFrom < 0 && !slotInSelectorRange(slot, firstKeys, secondKeys)) {
                wrappedFrom = slot;
            }
            // Without codes an empty entry still goes in, keeping slotCodes as long as the slots.
            slotCodes.append(codes ? wrappedSelectorCode(slot, firstKeys, secondKeys) : QString());
        }
    }
    if (wrappedFrom >= 0) {
        logWrappedSlots(QString::number(wrappedFrom) + QStringLiteral(" to ")
            + QString::number(strips * titlesPerStrip - 1));
    }
    stripLayoutRevision.set(stripLayoutRevision.value() + 1);
}

namespace {

// Stands below the globals it is given, because objects in one source file are initialised in
// order of definition and so already hold their start values here.
const StartValues startValues { titlesPerPage, pageCount, firstTitleIndex, selectionPointer,
    titleCardsRevision, songsPerCard, stripOrdering, titleMarginX, titleMarginY, artistMarginX,
    artistMarginY, stripRecords, titleSlotTexts, titleSlotColours, stripArtistTexts, slotCodes,
    stripLayoutRevision };

} // namespace

void resetTitlePagesForTesting() { startValues.restore(); }
