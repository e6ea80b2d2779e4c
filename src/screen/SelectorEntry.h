#pragma once

#include <functional>
#include <optional>

#include <QString>

#include <qcoro/qcorotask.h>

// The entry of selection codes by the symbol buttons (BTN_0 to BTN_9, BTN_A to BTN_Z):
// symbols build a code on display 3; a complete code names a slot of the page shown, and
// the slot's title goes to ValidateSelection.
//
// This is the part of the selector that a code typed on the keyboard needs; the skin's
// [Selection] rules and the page's strip records are read by the layout of the title
// strips, which fills the two values below. Until then codes are two symbols, A to H then
// 1 to 8, and slot n of the page is title songCardIndex + n.

struct SelectorCodeRules
{
    QString method = QStringLiteral("alphanumeric");  // lower case
    QString firstKeys = QStringLiteral("ABCDEFGH");
    QString secondKeys = QStringLiteral("12345678");
    QString highNumber = QStringLiteral("8");
    int codeLength = 2;
};
extern SelectorCodeRules selectorCodeRules;

// The media-list index of the title in a slot of the page shown, or nothing.
extern std::function<std::optional<int>(int slot)> titleInSlot;

bool isNumericKey(const QString &key);
bool isSelectorKey(const QString &key);
QCoro::Task<> processSelectorKey(QString symbol);
QCoro::Task<> enterSelectorSymbol(QString symbol);

void resetSelectorEntryForTesting();
