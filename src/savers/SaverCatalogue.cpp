/*
 * Turns a saver's name into a newly built saver by comparing it with one literal after another.
 * The caller owns the result, but the saver holds only references to the timers and the random
 * source. Both must outlive it, as its destructor still calls stopAll on the timers.
 */
#include "savers/SaverCatalogue.h"

#include "savers/BlankSaver.h"
#include "savers/BubblesSaver.h"
#include "savers/LifeSaver.h"
#include "savers/LinesSaver.h"
#include "savers/MazeSaver.h"
#include "savers/MondrianSaver.h"
#include "savers/PipesSaver.h"
#include "savers/RainSaver.h"
#include "savers/SlideshowSaver.h"
#include "savers/StarsSaver.h"
#include "savers/TronSaver.h"
#include "savers/WarpSaver.h"

// The match is exact and case-sensitive: "rain" gives a RainSaver, "Rain" gives nullptr. Each name
// in builtInScreenSaverNames has a branch here, so a new one needs both.
std::unique_ptr<Saver> makeSaver(const QString &name, SaverTimers &timers, SaverRandom &random)
{
    if (name == QLatin1String("blank")) {
        return std::make_unique<BlankSaver>(timers, random);
    }
    if (name == QLatin1String("bubbles")) {
        return std::make_unique<BubblesSaver>(timers, random);
    }
    if (name == QLatin1String("life")) {
        return std::make_unique<LifeSaver>(timers, random);
    }
    if (name == QLatin1String("mondrian")) {
        return std::make_unique<MondrianSaver>(timers, random);
    }
    if (name == QLatin1String("rain")) {
        return std::make_unique<RainSaver>(timers, random);
    }
    if (name == QLatin1String("slideshow")) {
        return std::make_unique<SlideshowSaver>(timers, random);
    }
    if (name == QLatin1String("stars")) {
        return std::make_unique<StarsSaver>(timers, random);
    }
    if (name == QLatin1String("warp")) {
        return std::make_unique<WarpSaver>(timers, random);
    }
    if (name == QLatin1String("tron")) {
        return std::make_unique<TronSaver>(timers, random);
    }
    if (name == QLatin1String("pipes")) {
        return std::make_unique<PipesSaver>(timers, random);
    }
    if (name == QLatin1String("lines")) {
        return makeLinesSaver(timers, random);
    }
    if (name == QLatin1String("maze")) {
        return makeMazeSaver(timers, random);
    }
    // The default setting "random" also ends here, so a concrete name has to be picked before the
    // call.
    return nullptr;
}
