#pragma once

#include <memory>

#include <QString>

#include "savers/Saver.h"

// Creates the saver of the given (lower-case) name on the given timers and random source;
// nullptr for a name that is no drawing saver of this catalogue.
std::unique_ptr<Saver> makeSaver(const QString &name, SaverTimers &timers, SaverRandom &random);
