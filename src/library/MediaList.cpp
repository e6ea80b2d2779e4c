#include "library/MediaList.h"

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "core/Clock.h"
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
QList<TrackRecord> sortedByKeys(const QList<TrackRecord> &list, First first, Second second)
{
    using Keys = std::tuple<decltype(first(list.front())), decltype(second(list.front())),
        qsizetype>;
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
    QList<TrackRecord> sorted;
    sorted.reserve(list.size());
    for (const Keys &key : keys) {
        sorted.append(list[std::get<2>(key)]);
    }
    return sorted;
}

auto artistKey = [](const TrackRecord &t) { return keyOf(t.artistName); };

QList<TrackRecord> popularityOrder(const QList<TrackRecord> &list)
{
    // Most played first: compare negated counts ascending.
    return sortedByKeys(
        list, [](const TrackRecord &t) { return -t.trackPlayCount.value_or(0); }, artistKey);
}

QList<TrackRecord> randomOrder(QList<TrackRecord> list)
{
    static std::mt19937 generator { std::random_device {}() };
    std::shuffle(list.begin(), list.end(), generator);
    return list;
}

} // namespace

std::optional<QList<TrackRecord>> sortedMediaList(
    const QList<TrackRecord> &list, const QString &order)
{
    if (order == u"album") {
        return sortedByKeys(
            list, [](const TrackRecord &t) { return keyOf(t.albumName); }, artistKey);
    }
    if (order == u"artist") {
        return sortedByKeys(
            list, [](const TrackRecord &t) { return lowerKeyOf(t.artistName); },
            [](const TrackRecord &t) { return lowerKeyOf(t.trackTitle); });
    }
    if (order == u"popularity") {
        return popularityOrder(list);
    }
    if (order == u"random") {
        return randomOrder(list);
    }
    if (order == u"title") {
        return sortedByKeys(
            list, [](const TrackRecord &t) { return lowerKeyOf(t.trackTitle); },
            [](const TrackRecord &t) { return lowerKeyOf(t.artistName); });
    }
    if (order == u"type") {
        return sortedByKeys(
            list, [](const TrackRecord &t) { return -t.mediaTypeId.value_or(0); }, artistKey);
    }
    return std::nullopt;
}

void sortMediaList()
{
    if (!songSortEnabled) {
        return;
    }
    logDb(QStringLiteral("Sort media (") + songSort + QStringLiteral(") - begin:\t")
        + formatElapsed(startupStopwatch().elapsed()) + u'.');
    if (auto sorted = sortedMediaList(mediaList, songSort)) {
        mediaList = std::move(*sorted);
        ++mediaListRevision;
    }
    logDb(QStringLiteral("Sort media - complete:\t") + formatElapsed(startupStopwatch().elapsed())
        + u'.');
}

QList<TrackRecord> sortByPopularity() { return popularityOrder(mediaList); }

void resetMediaListForTesting()
{
    mediaList.clear();
    ++mediaListRevision;
}
