/*
 * Reads an open folder's entries in batches from the kernel on Linux, or through readdir
 * elsewhere, and passes each name on to the caller's function. The descriptor comes from
 * openFolder and stays the caller's to close. A listing moves its read position, so a second one
 * over the same descriptor does not start at the beginning.
 */
#include "core/FolderEntries.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

int openFolder(const char *path)
{
    return ::open(path, O_RDONLY | O_NDELAY | O_DIRECTORY | O_CLOEXEC);
}

bool forEachFolderEntry(
    int folder, const std::function<void(const char *name, unsigned char type)> &each)
{
    const auto tell = [&](const char *name, unsigned char type) {
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
            each(name, type);
        }
    };
#if defined(__linux__)
    alignas(dirent64) char buffer[16 * 1024];
    for (;;) {
        const ssize_t filled = ::getdents64(folder, buffer, sizeof buffer);
        if (filled < 0 && errno == EINTR) {
            continue;
        }
        if (filled <= 0) {
            return filled == 0;
        }
        for (ssize_t at = 0; at < filled;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + at);
            // Records differ in length: after one of 24 bytes at 0, the next is read at 24.
            at += entry->d_reclen;
            tell(entry->d_name, entry->d_type);
        }
    }
#else
    // Elsewhere the C library's folder stream, over a copy of the descriptor so that the
    // caller's stays open.
    const int copy = ::dup(folder);
    DIR *stream = copy < 0 ? nullptr : ::fdopendir(copy);
    if (!stream) {
        if (copy >= 0) {
            ::close(copy);
        }
        return false;
    }
    errno = 0;
    while (const dirent *entry = ::readdir(stream)) {
        tell(entry->d_name, entry->d_type);
    }
    const int failure = errno;
    ::closedir(stream);
    // closedir may change errno, which must still tell the caller why readdir stopped.
    errno = failure;
    return failure == 0;
#endif
}
