#pragma once

#include <optional>

#include <QString>

// The one search for every file a skin names (the skin file itself, its background,
// strip image, icons, sounds): the folder of the previous hit, the skins folder, the
// skin's own sub-folder, the application folder, then each resource folder.

// Whether a name a skin gives may be searched for: relative and without "..", so it
// stays inside the folders above. A backslash counts as a separator.
bool isConfinedResourceName(const QString &name);

// The normalised full path of the first existing file for the name, or none (logged).
std::optional<QString> findSkinResource(const QString &name);
