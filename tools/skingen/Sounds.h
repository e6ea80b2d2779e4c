#pragma once

#include <QString>

// The default skin's sounds, synthesised: short effects for the messages and buttons
// and the intro music. Each is a mono 16-bit WAV file.
// False when the name has no recipe or the file cannot be written.
bool writeEffect(const QString &baseName, const QString &path);
bool writeIntroMusic(const QString &path);
