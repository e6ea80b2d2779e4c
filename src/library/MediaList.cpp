#include "library/MediaList.h"

#include <algorithm>
#include <random>

#include "core/Clock.h"
#include "library/MediaDatabase.h"
#include "settings/Settings.h"

QList<TrackRecord> mediaList;

namespace {

QString keyOf(const std::optional<QString> &text) { return text.value_or(QString()); }
QString lowerKeyOf(const std::optional<QString> &text)
{
    return text.value_or(QString()).toLower();
}

// Compares by the first key, then by the second.
template <typename First, typename Second> auto byKeys(First first, Second second)
{
    return [first, second](const TrackRecord &a, const TrackRecord &b) {
        const auto fa = first(a);
        const auto fb = first(b);
        if (fa != fb) {
            return fa < fb;
        }
        return second(a) < second(b);
    };
}

auto artistKey = [](const TrackRecord &t) { return keyOf(t.artistName); };

QList<TrackRecord> sortedCopy(QList<TrackRecord> list, const auto &less)
{
    std::stable_sort(list.begin(), list.end(), less);
    return list;
}

QList<TrackRecord> popularityOrder(const QList<TrackRecord> &list)
{
    // Most played first: compare negated counts ascending.
    return sortedCopy(list,
        byKeys([](const TrackRecord &t) { return -t.trackPlayCount.value_or(0); }, artistKey));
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
        return sortedCopy(
            list, byKeys([](const TrackRecord &t) { return keyOf(t.albumName); }, artistKey));
    }
    if (order == u"artist") {
        return sortedCopy(list,
            byKeys([](const TrackRecord &t) { return lowerKeyOf(t.artistName); },
                [](const TrackRecord &t) { return lowerKeyOf(t.trackTitle); }));
    }
    if (order == u"popularity") {
        return popularityOrder(list);
    }
    if (order == u"random") {
        return randomOrder(list);
    }
    if (order == u"title") {
        return sortedCopy(list,
            byKeys([](const TrackRecord &t) { return lowerKeyOf(t.trackTitle); },
                [](const TrackRecord &t) { return lowerKeyOf(t.artistName); }));
    }
    if (order == u"type") {
        return sortedCopy(list,
            byKeys([](const TrackRecord &t) { return -t.mediaTypeId.value_or(0); }, artistKey));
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
    }
    logDb(QStringLiteral("Sort media - complete:\t") + formatElapsed(startupStopwatch().elapsed())
        + u'.');
}

QList<TrackRecord> sortByPopularity() { return popularityOrder(mediaList); }

void resetMediaListForTesting() { mediaList.clear(); }
