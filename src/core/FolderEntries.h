#pragma once

#include <functional>

// The entries of an open folder straight from the system, without the C library's folder
// stream and the buffer it allocates for each folder: a scan lists every folder of a
// library, and its readers look into each again for a picture.
//
// Calls each with the name and the type the listing gives (DT_REG, DT_DIR, DT_LNK, ...,
// DT_UNKNOWN where the file system does not say) of every entry but "." and "..", in the
// order the system lists them. False when the listing failed before its end, with errno
// telling why.
bool forEachFolderEntry(
    int folder, const std::function<void(const char *name, unsigned char type)> &each);

// Opens a folder for forEachFolderEntry and for fstatat: a file descriptor, or -1 with errno
// (as opendir sets it).
int openFolder(const char *path);
