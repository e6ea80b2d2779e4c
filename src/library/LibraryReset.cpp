#include "library/LibraryReset.h"

#include "library/MediaDatabase.h"
#include "library/MediaKindFlags.h"
#include "library/MediaLibrary.h"
#include "library/ScanTimestamp.h"

void resetLibraryFloorForTesting()
{
    resetMediaDatabaseForTesting();
    resetMediaLibraryForTesting(); // with the media list and the import
    resetScanTimestampForTesting();
    resetMediaKindFlagsForTesting();
}
