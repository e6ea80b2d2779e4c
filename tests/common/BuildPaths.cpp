/*
 * Returns three build paths from macros that the build has to define.
 */
#include "BuildPaths.h"

QString jukeboxExecutablePath() { return QStringLiteral(JUKEBOX_EXECUTABLE); }

QString sourceDirPath() { return QStringLiteral(JUKEBOX_SOURCE_DIR); }

QString iconFontPath() { return QStringLiteral(JUKEBOX_ICON_FONT); }
