#pragma once

// Puts every global of this floor back to its start value (tests only): the media
// database closed, the library and media list empty, the import's memo, the scan time
// stamp, the media-kind flags.
void resetLibraryFloorForTesting();
