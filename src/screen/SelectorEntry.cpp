#include "screen/SelectorEntry.h"

#include "core/Async.h"
#include "core/Log.h"
#include "core/StartupSignals.h"
#include "library/MediaLibrary.h"
#include "models/DisplayLines.h"
#include "models/TitlePages.h"
#include "playback/Messages.h"
#include "playback/Messaging.h"
#include "playback/PlayQueue.h"
#include "playback/SelectorState.h"
#include "playback/SoundEffects.h"
#include "screen/Browsing.h"
#include "screen/TitleCard.h"
#include "settings/SettingsValues.h"
#include "skins/SkinGlobals.h"

namespace {

const QString firstSymbolPlaceholder = QStringLiteral("-");
const QString secondSymbolPlaceholder = QStringLiteral("-");

QString quotedText(const QString &text) { return u'"' + text + u'"'; }

// The title index a side of a strip holds; -1 (a side the colouring found no title for)
// counts as none.
std::optional<int> titleOfStrip(int strip, int side)
{
    if (strip < 0 || strip >= stripRecords.size()) {
        return std::nullopt;
    }
    const StripRecord &record = stripRecords.at(strip);
    const std::optional<int> &index = side == 2 ? record.trackIndexB : record.trackIndexA;
    if (!index || *index < 0) {
        return std::nullopt;
    }
    return index;
}

// The title a slot of the page shows: strip slot / 2 and its side with two titles a strip.
std::optional<int> titleOfSlot(int slot)
{
    if (slot < 0) {
        return std::nullopt;
    }
    if (songsPerCard == 2) {
        return titleOfStrip(slot / 2, slot % 2 == 1 ? 2 : 1);
    }
    return titleOfStrip(slot, 1);
}

QCoro::Task<> selectPointedTitle()
{
    auto sound = playSound(currentMessageName);
    co_await sound;
    if (!startupComplete) {
        co_return;
    }
    auto select = ValidateSelection(titleOfSlot(selectionPointer.value()));
    co_await select;
}

} // namespace

std::optional<int> titleInSlot(int slot)
{
    const std::optional<int> index = titleOfSlot(slot);
    if (!index || *index >= trackCount) {
        return std::nullopt;
    }
    return index;
}

bool isNumericKey(const QString &key)
{
    bool ok = false;
    const int value = key.trimmed().toInt(&ok);
    return ok && value != -1;
}

bool isSelectorKey(const QString &key)
{
    const QString upper = key.toUpper();
    const bool accepted = !upper.isEmpty() && validSelectorKeys.contains(upper);
    logAtLevel(5, [&] {
        return accepted ? QStringLiteral("SELECT: Valid Selector Key detected: ") + quotedText(key)
                        : QStringLiteral("SELECT: Not a selector Key.");
    });
    return accepted;
}

QCoro::Task<> processSelectorKey(QString symbol)
{
    // The key's sound starts, and its symbol goes in, before anything is awaited: keys
    // handled back to back (typed fast, or bunched up while the screen was held) enter
    // their symbols in the order they came.
    startDetachedSound(currentMessageName);
    symbol = symbol.toUpper();
    if (isSelectorKey(symbol)) {
        logAtLevel(QStringLiteral("\tKey is a valid selector key. Processing."), 5);
        auto enter = enterSelectorSymbol(symbol);
        co_await enter;
    } else {
        JumpAlphaNumeric(symbol);
    }
}

QCoro::Task<> enterSelectorSymbol(QString symbol)
{
    fixEmptySelectorText();
    selectionValid = true;
    raiseMsgInvalid();
    // Pressing a symbol already in the code cancels it, where the two symbols come from
    // different sets; where both come from one set (the numeric codes), a repeated symbol
    // is the second symbol, so that 00 and 11 can be typed.
    if (selectionMethod != QStringLiteral("numeric") && selectorCode.contains(symbol)) {
        clearSelector();
        co_return;
    }
    if (!startupComplete) {
        logAtLevel(QStringLiteral("Selection disabled. Ignoring keypress."), 4);
        selectorCode = emptySelectorText;
        co_return;
    }
    selectorSelecting = true;
    raiseMsgSelecting();
    logAtLevel(5,
        [&] { return QStringLiteral("\tSelection is enabled. Processing keystroke: ") + symbol; });
    if (selectorCode == emptySelectorText) {
        selectorCode.clear();
    }
    const bool numeric = isNumericKey(symbol);
    if (selectionMethod == QStringLiteral("alphanumeric")
        || selectionMethod == QStringLiteral("singleletter")) {
        if (!numeric) {
            selectorSymbol1 = symbol;
            logAtLevel(5, [&] {
                return QStringLiteral(
                           "\tKeystroke is alpha, adding to selector (digit 1). Digit 2 is: ")
                    + quotedText(selectorSymbol2);
            });
        } else if (selectionMethod == QStringLiteral("alphanumeric")) {
            selectorSymbol2 = symbol;
            logAtLevel(5, [&] {
                return QStringLiteral(
                           "\tKeystroke is numeric, adding to selector (digit 2). Digit 1 is: ")
                    + quotedText(selectorSymbol1);
            });
        }
    } else if (selectionMethod == QStringLiteral("singlenumber")) {
        if (numeric) {
            selectorSymbol1 = symbol;
            logAtLevel(5, [&] {
                return QStringLiteral("\tKeystroke is numeric, setting (single digit) selector: ")
                    + quotedText(symbol);
            });
        }
    } else if (selectionMethod == QStringLiteral("numeric")) {
        if (numeric && symbol.toInt() < iniIntSetting(highNumber)) {
            (selectorSymbol1.isEmpty() ? selectorSymbol1 : selectorSymbol2) = symbol;
        } else {
            selectorSymbol1.clear();
            selectorSymbol2.clear();
            selectorSelecting = false;
            selectionValid = false;
            raiseMsgInvalid();
        }
    }
    selectorCode = selectorSymbol1 + selectorSymbol2;
    if (selectorSymbol1.isEmpty()) {
        selectorDisplayText = firstSymbolPlaceholder + selectorSymbol2;
    }
    if (selectorSymbol2.isEmpty()) {
        selectorDisplayText = selectorSymbol1 + secondSymbolPlaceholder;
    }
    if (!selectorSymbol1.isEmpty() && !selectorSymbol2.isEmpty()) {
        selectorDisplayText = selectorCode;
    }
    logAtLevel(5, [&] {
        return QStringLiteral("SELECT: Updating Song Selector Display: ")
            + quotedText(selectorDisplayText);
    });
    updateDisplayLine(3, 1, selectorDisplayText);
    if (selectorCode.size() != selectorCodeLength) {
        co_return;
    }
    const int u = int(selectorFirstKeys.indexOf(selectorSymbol1));
    const int v = selectorSymbol2.isEmpty() ? 0 : int(selectorSecondKeys.indexOf(selectorSymbol2));
    if (u < 0 || v < 0) {
        selectionValid = false;
        raiseMsgInvalid();
        co_return;
    }
    const int slot = u * int(selectorSecondKeys.size()) + v;
    selectorSymbol1.clear();
    selectorSymbol2.clear();
    selectorSelecting = false;
    raiseMsgSelecting();
    logAtLevel(4, [&] {
        return QStringLiteral("\tSelection completed: ") + selectorCode
            + QStringLiteral(" (Card#\t") + QString::number(slot) + u')';
    });
    selectionValid = false;
    const std::optional<int> title = titleInSlot(slot);
    if (!title) {
        raiseMsgInvalid();
    }
    // The code is handed over and the selector is free at once: a key typed while the
    // selection is checked (or waits for the song delay) starts the next code.
    const QString code = selectorCode;
    selectorCode = emptySelectorText;
    selectorActive = true;
    raiseMsgSelectionReady();
    selectorDisplayText = emptySelectorText;
    updateDisplayLine(3, 1, emptySelectorText);
    if (title) {
        selectionValid = true;
        logAtLevel(3, [&] {
            return QStringLiteral("\tSelection being added to queue: ") + quotedText(code);
        });
        auto select = ValidateSelection(*title);
        co_await select;
    }
}

QCoro::Task<> selectFocusedTitle()
{
    auto select = selectPointedTitle();
    co_await select;
}

QCoro::Task<> guiSelectAction()
{
    auto select = selectPointedTitle();
    co_await select;
}

QCoro::Task<> selectTappedTitle(QPointer<TitleCard> card, int side)
{
    if (!card) {
        co_return;
    }
    std::optional<int> index;
    if (card->sides() == 2) {
        index = titleOfStrip(card->strip(), side);
        if (!index) {
            // A side of a two-title strip without a title takes no taps.
            co_return;
        }
    } else {
        side = 1;
        index = titleOfStrip(card->strip(), 1);
    }
    if (card->selecting(side)) {
        // A second tap while the first one is being checked only ends the highlight.
        card->setSelecting(side, false);
        co_return;
    }
    card->setSelecting(side, true);
    auto select = ValidateSelection(index);
    co_await select;
    if (card) {
        card->setSelecting(side, false);
    }
}

void connectTitleTaps()
{
    titleCardTapped = [](TitleCard *card, int side) {
        startDetached(
            selectTappedTitle(QPointer<TitleCard>(card), side), QStringLiteral("The title tap"));
    };
}
