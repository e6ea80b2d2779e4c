#pragma once

#include <optional>

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class TitleCard;

// Choosing a title for the play queue, in the three ways a user has: typing its selection
// code with the symbol buttons (BTN_0 to BTN_9, BTN_A to BTN_Z), pressing a select button
// while it has the focus, or tapping it on its card. All three end in ValidateSelection,
// which checks and reports the outcome itself.
//
// A code follows the loaded skin's [Selection] (skins/SkinGlobals.h) and names a slot of
// the page shown; the title is the one the page's strip records hold for that slot.
// Display 3 shows the code being typed.

// The media-list index of the title in a slot of the page shown, or nothing.
std::optional<int> titleInSlot(int slot);

bool isNumericKey(const QString &key);
// Whether the key is a code symbol of the skin; an empty key is none.
bool isSelectorKey(const QString &key);
// The symbol buttons: a code symbol enters the code, any other symbol jumps to the first
// title starting with it.
QCoro::Task<> processSelectorKey(QString symbol);
QCoro::Task<> enterSelectorSymbol(QString symbol);

// BTN_SELECT and BTN_GUI_SELECT: the focused title.
QCoro::Task<> selectFocusedTitle();
QCoro::Task<> guiSelectAction();

// A tap on a title of a card (side 1 for A or the only title, 2 for B). While the tap's
// selection is being checked the side is highlighted; a second tap then only ends the
// highlight.
QCoro::Task<> selectTappedTitle(QPointer<TitleCard> card, int side);
// Lets taps on the cards select their titles (the home page does this when it starts).
void connectTitleTaps();
