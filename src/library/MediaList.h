#pragma once

#include <QList>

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
// A copy of mediaList, most played first, ties by artist.
QList<TrackRecord> sortByPopularity();
// The list in a named order; an unknown name gives nothing.
std::optional<QList<TrackRecord>> sortedMediaList(
    const QList<TrackRecord> &list, const QString &order);

void resetMediaListForTesting();
