/*
 * Holds the state of the code being typed in plain globals and returns it to empty, with a sound,
 * a reset display 3 and the selector messages raised again.
 */
#include "playback/SelectorState.h"

#include "core/Log.h"
#include "core/StartValues.h"
#include "models/DisplayLines.h"
#include "playback/Messages.h"
#include "playback/Messaging.h"
#include "playback/SoundEffects.h"
#include "skins/SkinGlobals.h"

QString selectorSymbol1;
QString selectorSymbol2;
QString selectorCode;
QString selectorDisplayText;
bool selectorActive = false;
bool selectorSelecting = false;
bool selectionValid = true;

void fixEmptySelectorText()
{
    if (emptySelectorText.isEmpty()) {
        // qMax keeps at least one dash, so a code length of 0 gives "-" and the text never stays
        // empty; a length of 3 gives "---".
        emptySelectorText = QString(qMax(1, selectorCodeLength), u'-');
    }
}

void clearSelector()
{
    fixEmptySelectorText();
    startDetachedSound(currentMessageName);
    logAtLevel(QStringLiteral("\t\tClearing the selector."), 5);
    selectorSymbol1.clear();
    selectorSymbol2.clear();
    selectorCode.clear();
    selectorDisplayText = emptySelectorText;
    updateDisplayLine(3, 1, emptySelectorText);
    // Each flag is set before its message is raised, because the messages read these variables.
    selectorActive = false;
    raiseMsgSelectionReady();
    selectorSelecting = false;
    raiseMsgSelecting();
    selectionValid = true;
    raiseMsgInvalid();
}

namespace {

const StartValues startValues { selectorSymbol1, selectorSymbol2, selectorCode, selectorDisplayText,
    selectorActive, selectorSelecting, selectionValid };

} // namespace

void resetSelectorStateForTesting() { startValues.restore(); }
