// Feeds arbitrary bytes to the byte-buffer tag reader. Only the reader's own error may leave
// it; any other exception, a crash, a hang or an unbounded allocation is a finding.
#include "tagreader/MediaTagReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    MediaTagReader reader;
    initMediaTagReader(reader, bytes);
    try {
        readTagsFromBytes(reader, bytes);
    } catch (const TagReadError &) {
    }
    return 0;
}
