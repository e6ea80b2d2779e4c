#pragma once

#include <optional>

#include <QString>

// The one search for every file a skin names (the skin file itself, its background,
// strip image, icons, sounds): the folder of the previous hit, the skins folder, the
// skin's own sub-folder, the application folder, then each resource folder.

// Whether a name a skin gives may be searched for at all: relative (no root, no drive). A
// backslash counts as a separator. A name with ".." is searched too, but each place it
// leads to counts only while it lies inside one of the folders above.
bool isRelativeResourceName(const QString &name);

// The normalised full path of the first existing file for the name, or none (logged).
std::optional<QString> findSkinResource(const QString &name);
