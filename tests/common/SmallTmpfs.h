#pragma once

#include <QString>
#include <QTemporaryDir>

// A small tmpfs of its own, mounted for one test (this needs root, or a system that lets
// the user mount) and unmounted when it goes. fill() takes the rest of its space, so the
// next write meets a full disk as a real one would: with ENOSPC at the write, not at the
// open.
class SmallTmpfs
{
public:
    explicit SmallTmpfs(qint64 bytes = 256 * 1024);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return m_mounted; }
    // Why it is not mounted, for the skip message.
    QString whyNot() const { return m_whyNot; }
    QString folder() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.path() + u'/' + relative; }
    // Writes a filler file until the disk is full; true when it is.
    bool fill();

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_whyNot;
};
