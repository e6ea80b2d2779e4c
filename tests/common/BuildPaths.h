#pragma once

#include <QString>

// Paths of this build, compiled into one file only: every other test file then compiles
// the same in any checkout, so a fresh clone hits the compiler cache.
QString jukeboxExecutablePath();
QString sourceDirPath();
QString iconFontPath();
