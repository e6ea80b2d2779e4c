#pragma once

#include <functional>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

// The entry of selection codes by the symbol buttons (BTN_0 to BTN_9, BTN_A to BTN_Z):
// symbols build a code on display 3; a complete code names a slot of the page shown, and
// the slot's title goes to ValidateSelection.
//
// The codes follow the loaded skin's [Selection] (skins/SkinGlobals.h). This is the part
// of the selector that a code typed on the keyboard needs: the title strips of the page
// are not laid out yet, so slot n of the page is title songCardIndex + n until their strip
// records say which title a slot shows (titleInSlot).

// The media-list index of the title in a slot of the page shown, or nothing.
extern std::function<std::optional<int>(int slot)> titleInSlot;

bool isNumericKey(const QString &key);
bool isSelectorKey(const QString &key);
QCoro::Task<> processSelectorKey(QString symbol);
QCoro::Task<> enterSelectorSymbol(QString symbol);

void resetSelectorEntryForTesting();
