/*
 * Gives database tests a fixed clock, short ways to run raw SQL and a ready-made track record. A
 * query goes from count() through scalar() and rows() to open(), which asks mediaDatabase() for
 * its connection on each call, so a test can query without opening the database first. The clock
 * source is set through a static function and outlives the fixture object, so TearDown() clears it
 * before the base class tears down its own part.
 */
#pragma once

#include <QDateTime>

#include "TestSupport.h"
#include "core/AppFolders.h"
#include "core/Clock.h"
#include "library/MediaDatabase.h"
#include "library/ScanTimestamp.h"
#include "settings/Settings.h"

// A fresh application folder with no database yet, a fixed clock and every database
// global back at its start value.
class MediaDbTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        setClock(QDateTime(QDate(2024, 3, 5), QTime(21, 7, 9, 123)), 456);
    }
    void TearDown() override
    {
        Clock::setSource({});
        AppFolderTest::TearDown();
    }

    static Clock::TimePoint timePoint(const QDateTime &local, int extraMicros = 0)
    {
        // QDateTime carries whole milliseconds, so the microseconds are added on their own:
        // 21:07:09.123 with 456 extra reads as 9.123456 seconds past the minute.
        return Clock::TimePoint(std::chrono::milliseconds(local.toMSecsSinceEpoch())
            + std::chrono::microseconds(extraMicros));
    }
    static void setClock(const QDateTime &local, int extraMicros = 0)
    {
        // Computed once and captured by value: the clock stands still until setClock() is called
        // again.
        const Clock::TimePoint at = timePoint(local, extraMicros);
        Clock::setSource([at] { return at; });
    }

    static SqlValue text(const char *utf8) { return QString::fromUtf8(utf8); }

    MediaDatabase &db() { return mediaDatabase(); }
    SqliteConnection &open()
    {
        SqliteConnection *connection = db().getMediaDb();
        if (!connection) {
            // ADD_FAILURE only records the failure and goes on; the abort is needed because there
            // is no connection to return a reference to.
            ADD_FAILURE() << "open failed: " << db().lastOpenError().toStdString();
            std::abort();
        }
        return *connection;
    }
    SqlRows rows(const QString &sql, const SqlArgs &args = {})
    {
        return open().rawQuery(sql, args);
    }
    SqlValue scalar(const QString &sql, const SqlArgs &args = {})
    {
        const SqlRows result = rows(sql, args);
        // The first column of the first row; no row at all, or a row without columns, gives a
        // default SqlValue.
        return result.empty() || result.front().size() == 0 ? SqlValue {}
                                                            : result.front().at(0).second;
    }
    qint64 count(const QString &sql, const SqlArgs &args = {})
    {
        const SqlValue value = scalar(sql, args);
        // A result that is not a 64-bit integer, or no result, gives -1, so it cannot pass for a
        // count of 0.
        return std::holds_alternative<qint64>(value) ? std::get<qint64>(value) : -1;
    }

    // A track as the import hands it over: artist 1, album 1, audio, play count 0.
    static TrackRecord track(const QString &filename, const QString &title = QStringLiteral("Song"))
    {
        TrackRecord t;
        t.trackTitle = title;
        t.filename = filename;
        t.trackDuration = 215000.0;
        t.artistId = 1;
        t.albumId = 1;
        t.genreId = 0;
        t.mediaTypeId = audioMediaType;
        t.mediaFiletype = QStringLiteral("mp3");
        t.trackNumber = 3;
        t.trackReleaseYear = 2019;
        t.partOfSet = 1;
        t.setSize = 0;
        t.trackPlayCount = 0;
        t.trackChecksum = QString();
        return t;
    }
};
