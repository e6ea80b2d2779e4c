#pragma once

#include <QList>
#include <QStringList>

#include "library/MediaRecords.h"

// The built-in genre list, read once from the bundled "assets/data/genres.txt": the 192
// ID3v1 genre names at the position of their code, then the extended names (1877 names
// in all). Empty, with a level-1 line, when the asset cannot be read.
const QStringList &genreNames();

// One record per entry of the genre list, in order: genreID is the position + 1 and the
// name is title-cased. Several entries title-case to the same name.
QList<DBGenres> buildGenreRecords();
