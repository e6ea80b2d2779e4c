#pragma once

#include <functional>
#include <vector>

#include <QString>

#include <qcoro/qcorotask.h>

// The single dispatcher of the named button actions: keys, game-controller controls and
// skin icons all end here. The name becomes currentMessageName (so the handler plays the
// sound bound to it) and runs the one handler of that exact name; case and blanks matter,
// and a name outside the vocabulary runs nothing. There is no lock: a dispatch that waits
// (for a sound, a skin load, a selection check) lets later ones start meanwhile.
QCoro::Task<> ButtonAction(QString actionName);

// One action of the vocabulary: its name, the handler it runs (by the handler's name, for
// the log and the tests) with its argument, and whether ButtonAction completes only after
// the handler has (else it starts the handler and returns).
struct ButtonRow
{
    QString name;
    QString handler;
    QString argument; // the symbol or skin number of the families, else empty
    bool waits = false;
    std::function<QCoro::Task<>()> run;
};

// The vocabulary in its fixed order, the symbol and skin families written out: BTN_0 to
// BTN_9 and BTN_A to BTN_Z (the selection-code symbols), BTN_SKIN_1 to BTN_SKIN_20.
const std::vector<ButtonRow> &buttonActionTable();
// The row of the exact name, or null.
const ButtonRow *findButtonAction(const QString &actionName);

// Tests: runs this in place of every row's handler (an empty runner restores the
// handlers).
using ButtonRunner = std::function<QCoro::Task<>(ButtonRow row)>;
void setButtonRunnerForTesting(ButtonRunner runner);
