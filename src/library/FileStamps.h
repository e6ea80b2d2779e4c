#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>

// The size and modification time of every stored media file as the last scan saw it, kept
// in a small file beside the database, so that a later scan can tell a file that is as it
// was from one that changed without reading it. The stamps only spare reading: a missing,
// damaged or outdated file of stamps means the files are read, and nothing is lost.

struct FileStamp
{
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds since the epoch
    bool operator==(const FileStamp &) const = default;
};

// One stored file: its track row and its stamp.
struct TrackStamp
{
    qint64 trackId = 0;
    QString filename;
    FileStamp stamp;
};

// dataFolder/<database base name>_files.stamps
QString fileStampsPath();

// The stamps of the file, by track id; each entry also carries a check of the file name, so
// a track id that names another file now (a database put back from a backup) finds nothing.
class FileStamps
{
public:
    // Reads the file; empty (with error set) when it is missing, not a stamps file, or one of
    // an earlier version.
    static FileStamps read(const QString &path, QString *error = nullptr);
    // Writes the stamps of the tracks, replacing the file as a whole. False with error set when
    // the file cannot be written (the old one then stays).
    static bool write(
        const QString &path, const QList<TrackStamp> &tracks, QString *error = nullptr);

    // The stamp noted for this track when it is still the same file.
    std::optional<FileStamp> find(qint64 trackId, const QString &filename) const;
    qsizetype size() const { return m_entries.size(); }

private:
    struct Entry
    {
        quint64 nameCheck = 0;
        FileStamp stamp;
    };
    QHash<qint64, Entry> m_entries;
};
