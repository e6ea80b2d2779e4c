/*
 * Mounts a size-limited tmpfs on a temporary folder and can use up its space. A refused mount is
 * kept as a reason, not thrown, so mounted() has to be checked before fill(), which would
 * otherwise write to the ordinary disk.
 */
#include "SmallTmpfs.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QFile>

SmallTmpfs::SmallTmpfs(qint64 bytes)
{
    if (!m_dir.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder to mount on");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount(
            "tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData())
        != 0) {
        m_whyNot = QStringLiteral("mounting a tmpfs was refused: ")
            + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallTmpfs::~SmallTmpfs()
{
    // Runs before m_dir removes its folder. MNT_DETACH takes the mount away even while files on it
    // are open.
    if (m_mounted) {
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
}

bool SmallTmpfs::fill()
{
    const QByteArray filler = QFile::encodeName(path(QStringLiteral(".filler")));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    static const char chunk[4096] = {};
    bool full = false;
    // At most 2^20 writes of 4096 bytes, 4 GiB in all, so a larger disk ends the loop with false.
    // An error other than ENOSPC does so too.
    for (int i = 0; i < 1 << 20 && !full; ++i) {
        const ssize_t written = ::write(fd, chunk, sizeof chunk);
        full = written < 0 && errno == ENOSPC;
        if (written < 0 && !full) {
            break;
        }
    }
    // The last partial page as well: one byte at a time until none fits.
    while (full && ::write(fd, chunk, 1) == 1) { }
    ::close(fd);
    return full;
}
