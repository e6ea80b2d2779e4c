#pragma once

class QWidget;
class QMessageBox;

// The options menu's "Exit" entry: asks "Are you sure you want to exit?"; Exit starts the
// orderly shutdown, Cancel closes the question. The question does not block the event loop.
QMessageBox *showExitConfirmation(QWidget *parent);
