#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "core/IniDocument.h"
#include "skins/SkinModels.h"

// The skin's icons, [Icon1] to [Icon49], and the actions an icon may carry.

// The 62 action names an icon may carry, in their fixed order: five file actions,
// "none", and 56 button action names.
const QList<QString> &iconActionNames();
// The action whose name equals the Action text in upper case ("none" for one that
// matches no name); none for an empty text.
std::optional<QString> iconActionFor(const QString &actionText);
// The tooltip of an action name of iconActionNames(); the empty text for none.
QString iconActionTooltip(const std::optional<QString> &action);

// Fifty records indexed by icon number; entry 0 is the fixed Icon0 and undefined icons
// keep their place as empty records. Holders already in iconImages are given each
// icon's starting image (the empty text: the blank image).
QList<SkinIcon> readIconSections(const IniDocument &skin);

// The record as the log shows it: its map form with the keys in field order.
QString skinIconMapText(const SkinIcon &icon);
