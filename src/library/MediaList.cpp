#include "library/MediaList.h"

#include <algorithm>
#include <random>
#include <tuple>
#include <utility>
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

// The order of a list by the first key, then by the second; equal tracks keep their order.
// Each key is computed once a track rather than once a comparison. Only reads the list, so it
// may run on any thread while nobody changes it.
template <typename First, typename Second>
MediaListOrder orderByKeys(const QList<TrackRecord> &list, First first, Second second)
{
    if (list.isEmpty()) {
        return {};
    }
    using Keys
        = std::tuple<decltype(first(list.front())), decltype(second(list.front())), qsizetype>;
    std::vector<Keys> keys;
    keys.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        keys.emplace_back(first(list[i]), second(list[i]), i);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Keys &a, const Keys &b) {
        if (std::get<0>(a) != std::get<0>(b)) {
            return std::get<0>(a) < std::get<0>(b);
        }
        return std::get<1>(a) < std::get<1>(b);
    });
    MediaListOrder order(keys.size());
    for (size_t place = 0; place < keys.size(); ++place) {
        order[place] = std::get<2>(keys[place]);
    }
    return order;
}

// The list with its records in the places the order gives them. The records move into their
// places: copying a hundred thousand of them costs more than the sort itself.
QList<TrackRecord> arranged(QList<TrackRecord> list, MediaListOrder source)
{
    if (!list.isDetached()) {
        // A shared list keeps its records for its other holders: they are copied, once,
        // rather than the whole list copied first so that they could be moved.
        const QList<TrackRecord> &view = list;
        QList<TrackRecord> sorted;
        sorted.reserve(view.size());
        for (const qsizetype from : source) {
            sorted.append(view[from]);
        }
        return sorted;
    }
    // The list is this sort's alone: its records move round the cycles of the order in their
    // own block. A new block of a hundred thousand records costs more than the sort itself.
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

MediaListOrder popularityOrder(const QList<TrackRecord> &list)
{
    // Most played first: compare negated counts ascending.
    return orderByKeys(
        list, [](const TrackRecord &t) { return -t.trackPlayCount.value_or(0); }, artistKey);
}

QList<TrackRecord> randomOrder(QList<TrackRecord> list)
{
    static std::mt19937 generator { std::random_device {}() };
    std::shuffle(list.begin(), list.end(), generator);
    return list;
}

// The order named for the list, for the orders by keys.
std::optional<MediaListOrder> keyOrder(const QList<TrackRecord> &list, const QString &order)
{
    if (order == u"album") {
        return orderByKeys(
            list, [](const TrackRecord &t) { return keyOf(t.albumName); }, artistKey);
    }
    if (order == u"artist") {
        return orderByKeys(
            list, [](const TrackRecord &t) { return lowerKeyOf(t.artistName); },
            [](const TrackRecord &t) { return lowerKeyOf(t.trackTitle); });
    }
    if (order == u"popularity") {
        return popularityOrder(list);
    }
    if (order == u"title") {
        return orderByKeys(
            list, [](const TrackRecord &t) { return lowerKeyOf(t.trackTitle); },
            [](const TrackRecord &t) { return lowerKeyOf(t.artistName); });
    }
    if (order == u"type") {
        return orderByKeys(
            list, [](const TrackRecord &t) { return -t.mediaTypeId.value_or(0); }, artistKey);
    }
    return std::nullopt;
}

// Sorts the list in the order named; false, leaving it as it is, for an order it does not know.
bool sortInOrder(QList<TrackRecord> &list, const QString &order)
{
    if (order == u"random") {
        list = randomOrder(std::move(list));
        return true;
    }
    std::optional<MediaListOrder> places = keyOrder(list, order);
    if (!places) {
        return false;
    }
    list = arranged(std::move(list), std::move(*places));
    return true;
}

// The revision of mediaList known to be in an order already, and that order.
struct SortedState
{
    quint64 revision = 0;
    QString order;
};

std::optional<SortedState> &sortedState()
{
    static std::optional<SortedState> state;
    return state;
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
    const std::optional<SortedState> sorted = std::exchange(sortedState(), std::nullopt);
    if (!sorted || sorted->revision != mediaListRevision || sorted->order != songSort
        || songSort == u"random") {
        sortInOrder(mediaList, songSort); // the records move through the sort, not copied
    }
    ++mediaListRevision;
    logDb(QStringLiteral("Sort media - complete:\t") + formatElapsed(startupStopwatch().elapsed())
        + u'.');
}

bool sortsByKeys(const QString &order) { return keyOrder({}, order).has_value(); }

QList<TrackRecord> presortedMediaList(QList<TrackRecord> list, QString order)
{
    std::optional<MediaListOrder> places = keyOrder(list, order);
    if (!places) {
        return list;
    }
    return arranged(std::move(list), std::move(*places));
}

void noteMediaListSorted(QString order)
{
    sortedState() = SortedState { mediaListRevision, order };
}

QList<TrackRecord> sortByPopularity() { return arranged(mediaList, popularityOrder(mediaList)); }

namespace {

const StartValues startValues { mediaList };

} // namespace

void resetMediaListForTesting()
{
    startValues.restore();
    sortedState().reset();
    // The revision only grows: a cache keyed on it never takes the emptied list for one it
    // has seen.
    ++mediaListRevision;
}
