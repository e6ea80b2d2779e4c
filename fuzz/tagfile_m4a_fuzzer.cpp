/*
 * Passes each input to the shared check as an .m4a file.
 */
#include "TagFileFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzTagFile(data, size, "fuzz.m4a");
    return 0;
}
