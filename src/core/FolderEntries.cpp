#include "core/FolderEntries.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>

int openFolder(const char *path)
{
    return ::open(path, O_RDONLY | O_NDELAY | O_DIRECTORY | O_CLOEXEC);
}

bool forEachFolderEntry(
    int folder, const std::function<void(const char *name, unsigned char type)> &each)
{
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
            at += entry->d_reclen;
            const char *name = entry->d_name;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
                each(name, entry->d_type);
            }
        }
    }
}
