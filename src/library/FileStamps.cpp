#include "library/FileStamps.h"

#include <cstring>

#include <QFile>
#include <QSaveFile>

#include "core/AppFolders.h"
#include "core/FileUtils.h"
#include "library/MediaDatabase.h"

namespace {

// The last byte is the version. A stamp vouches for what the readers made of the file when
// they read it, so the version moves whenever the readers decide differently what a file
// holds: stamps of an earlier version are not used, and every file is read once more (the
// readers of version 1 gave a file without tags a duration of 10 ms whatever it held, and
// stored files that hold no stream at all as titles).
constexpr char magic[8] = { 'J', 'B', 'S', 'T', 'A', 'M', 'P', '2' };

// A check of the file name that stays the same from run to run (FNV-1a over its UTF-16).
quint64 nameCheck(const QString &name)
{
    quint64 hash = 14695981039346656037ull;
    for (const QChar c : name) {
        hash = (hash ^ c.unicode()) * 1099511628211ull;
    }
    return hash;
}

struct Record
{
    qint64 trackId;
    quint64 nameCheck;
    qint64 size;
    qint64 modified;
};
static_assert(sizeof(Record) == 32);

} // namespace

QString fileStampsPath()
{
    return normalizePath(
        dataFolder() + u'/' + databaseBaseName() + QStringLiteral("_files.stamps"));
}

FileStamps FileStamps::read(const QString &path, QString *error)
{
    FileStamps stamps;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = file.errorString();
        }
        return stamps;
    }
    const QByteArray bytes = file.readAll();
    const qsizetype count = (bytes.size() - qsizetype(sizeof magic)) / qsizetype(sizeof(Record));
    if (bytes.size() >= qsizetype(sizeof magic)
        && bytes.startsWith(QByteArrayView(magic, sizeof magic - 1))
        && bytes[sizeof magic - 1] < magic[sizeof magic - 1]) {
        if (error) {
            *error = QStringLiteral("stamps of an earlier version");
        }
        return stamps;
    }
    if (bytes.size() < qsizetype(sizeof magic)
        || !bytes.startsWith(QByteArrayView(magic, sizeof magic))
        || (bytes.size() - qsizetype(sizeof magic)) % qsizetype(sizeof(Record)) != 0) {
        if (error) {
            *error = QStringLiteral("not a file of stamps");
        }
        return stamps;
    }
    stamps.m_entries.reserve(count);
    const char *at = bytes.constData() + sizeof magic;
    for (qsizetype i = 0; i < count; ++i, at += sizeof(Record)) {
        Record r {};
        std::memcpy(&r, at, sizeof r);
        stamps.m_entries.insert(r.trackId, { r.nameCheck, { r.size, r.modified } });
    }
    return stamps;
}

bool FileStamps::write(const QString &path, const QList<TrackStamp> &tracks, QString *error)
{
    QByteArray bytes(magic, sizeof magic);
    bytes.reserve(qsizetype(sizeof magic) + tracks.size() * qsizetype(sizeof(Record)));
    for (const TrackStamp &track : tracks) {
        const Record r { track.trackId, nameCheck(track.filename), track.stamp.size,
            track.stamp.modified };
        bytes.append(reinterpret_cast<const char *>(&r), sizeof r);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

std::optional<FileStamp> FileStamps::find(qint64 trackId, const QString &filename) const
{
    const auto found = m_entries.constFind(trackId);
    if (found == m_entries.cend() || found->nameCheck != nameCheck(filename)) {
        return std::nullopt;
    }
    return found->stamp;
}
