#include "library/MediaList.h"

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "core/Clock.h"
#include "core/StartValues.h"
#include "library/MediaDatabase.h"
#include "settings/Settings.h"

QList<TrackRecord> mediaList;
quint64 mediaListRevision = 0;

namespace {

QString keyOf(const std::optional<QString> &text) { return text.value_or(QString()); }
QString lowerKeyOf(const std::optional<QString> &text)
{
    return text.value_or(QString()).toLower();
}

// Sorts by the first key, then by the second; equal tracks keep their order. Each key is
// computed once a track rather than once a comparison, and indices move instead of whole
// records: a library of thousands of titles is sorted at every start.
template <typename First, typename Second>
QList<TrackRecord> sortedByKeys(QList<TrackRecord> list, First first, Second second)
{
    using Keys
        = std::tuple<decltype(first(list.front())), decltype(second(list.front())), qsizetype>;
    // Read through a const view: a list still shared (with the result of the load that
    // delivered it) is not copied whole only to compute its keys.
    const QList<TrackRecord> &view = list;
    std::vector<Keys> keys;
    keys.reserve(size_t(view.size()));
    for (qsizetype i = 0; i < view.size(); ++i) {
        keys.emplace_back(first(view[i]), second(view[i]), i);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Keys &a, const Keys &b) {
        if (std::get<0>(a) != std::get<0>(b)) {
            return std::get<0>(a) < std::get<0>(b);
        }
        return std::get<1>(a) < std::get<1>(b);
    });
    // The records move into their places: copying a hundred thousand of them costs more
    // than the sort itself.
    if (!list.isDetached()) {
        // A shared list keeps its records for its other holders: they are copied, once,
        // rather than the whole list copied first so that they could be moved.
        QList<TrackRecord> sorted;
        sorted.reserve(view.size());
        for (const Keys &key : keys) {
            sorted.append(view[std::get<2>(key)]);
        }
        return sorted;
    }
    // The list is this sort's alone: its records move round the cycles of the order in their
    // own block. A new block of a hundred thousand records costs more than the sort itself.
    std::vector<qsizetype> source(keys.size()); // the index of the record that goes to each place
    for (size_t place = 0; place < keys.size(); ++place) {
        source[place] = std::get<2>(keys[place]);
    }
    keys = {};
    TrackRecord *records = list.data();
    for (size_t start = 0; start < source.size(); ++start) {
        if (source[start] == qsizetype(start) || source[start] < 0) {
            continue;
        }
        TrackRecord first = std::move(records[start]);
        size_t place = start;
        for (;;) {
            const qsizetype from = source[place];
            source[place] = -1; // filled
            if (from == qsizetype(start)) {
                records[place] = std::move(first);
                break;
            }
            records[place] = std::move(records[from]);
            place = size_t(from);
        }
    }
    return list;
}

auto artistKey = [](const TrackRecord &t) { return keyOf(t.artistName); };

QList<TrackRecord> popularityOrder(QList<TrackRecord> list)
{
    // Most played first: compare negated counts ascending.
    return sortedByKeys(
        std::move(list), [](const TrackRecord &t) { return -t.trackPlayCount.value_or(0); },
        artistKey);
}

QList<TrackRecord> randomOrder(QList<TrackRecord> list)
{
    static std::mt19937 generator { std::random_device {}() };
    std::shuffle(list.begin(), list.end(), generator);
    return list;
}

// Sorts the list in the order named; false, leaving it as it is, for an order it does not know.
bool sortInOrder(QList<TrackRecord> &list, const QString &order)
{
    if (order == u"album") {
        list = sortedByKeys(
            std::move(list), [](const TrackRecord &t) { return keyOf(t.albumName); }, artistKey);
        return true;
    }
    if (order == u"artist") {
        list = sortedByKeys(
            std::move(list), [](const TrackRecord &t) { return lowerKeyOf(t.artistName); },
            [](const TrackRecord &t) { return lowerKeyOf(t.trackTitle); });
        return true;
    }
    if (order == u"popularity") {
        list = popularityOrder(std::move(list));
        return true;
    }
    if (order == u"random") {
        list = randomOrder(std::move(list));
        return true;
    }
    if (order == u"title") {
        list = sortedByKeys(
            std::move(list), [](const TrackRecord &t) { return lowerKeyOf(t.trackTitle); },
            [](const TrackRecord &t) { return lowerKeyOf(t.artistName); });
        return true;
    }
    if (order == u"type") {
        list = sortedByKeys(
            std::move(list), [](const TrackRecord &t) { return -t.mediaTypeId.value_or(0); },
            artistKey);
        return true;
    }
    return false;
}

} // namespace

std::optional<QList<TrackRecord>> sortedMediaList(
    const QList<TrackRecord> &list, const QString &order)
{
    QList<TrackRecord> sorted = list;
    if (!sortInOrder(sorted, order)) {
        return std::nullopt;
    }
    return sorted;
}

void sortMediaList()
{
    if (!songSortEnabled) {
        return;
    }
    logDb(QStringLiteral("Sort media (") + songSort + QStringLiteral(") - begin:\t")
        + formatElapsed(startupStopwatch().elapsed()) + u'.');
    sortInOrder(mediaList, songSort); // the records move through the sort, not copied
    ++mediaListRevision;
    logDb(QStringLiteral("Sort media - complete:\t") + formatElapsed(startupStopwatch().elapsed())
        + u'.');
}

QList<TrackRecord> sortByPopularity() { return popularityOrder(mediaList); }

namespace {

const StartValues startValues { mediaList };

} // namespace

void resetMediaListForTesting()
{
    startValues.restore();
    // The revision only grows: a cache keyed on it never takes the emptied list for one it
    // has seen.
    ++mediaListRevision;
}
