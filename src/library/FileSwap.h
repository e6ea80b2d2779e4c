#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QString>

// Renames files in the given order. When one rename fails, the ones already made are
// undone in reverse order, so the files end as they began. True when every rename
// succeeded. The rename function is renameFile unless a test passes its own.
using RenameStep = std::pair<QString, QString>; // from, to
using RenameFunction = std::function<bool(const QString &from, const QString &to)>;
bool renameAllOrNone(const std::vector<RenameStep> &steps, const RenameFunction &rename = {});
