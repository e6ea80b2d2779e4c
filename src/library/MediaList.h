#pragma once

#include <optional>
#include <vector>

#include <QList>
#include <QString>

#include "library/MediaRecords.h"

// The selectable titles in display order. Card numbers, selection codes, the play queue and
// random picks all index it. A load, a scan and a sort each put a new list in place; only
// the track import appends while a scan runs.
extern QList<TrackRecord> mediaList;
// Raised by every change of mediaList, so that what is derived from the list (the browsing's
// sort letters) knows when to make it again.
extern quint64 mediaListRevision;

// Replaces mediaList by a copy in the songSort order (nothing when sorting is off or the
// order is unknown).
void sortMediaList();
// The places of a list's records in a sort: entry i is the index of the record that goes to
// place i.
using MediaListOrder = std::vector<qsizetype>;
// Whether the order named is a sort by keys: every songSort order but "random".
bool sortsByKeys(const QString &order);
// The list sorted in an order by keys, on any thread; its records move through the sort when
// the list is its own. Any other order leaves the list as it is.
QList<TrackRecord> presortedMediaList(QList<TrackRecord> list, QString order);
// Notes that mediaList, as it is now, is in the order named already: the next sortMediaList
// in that order only logs and counts the sort.
void noteMediaListSorted(QString order);
// A copy of mediaList, most played first, ties by artist.
QList<TrackRecord> sortByPopularity();
// The list in a named order; an unknown name gives nothing.
std::optional<QList<TrackRecord>> sortedMediaList(
    const QList<TrackRecord> &list, const QString &order);

void resetMediaListForTesting();
