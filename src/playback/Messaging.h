#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Switches the skin icons whose action is the message name to their on or off image.
void setIconState(const QString &name, bool on);
// Brings every mode icon of a newly loaded skin up to date.
QCoro::Task<> initialiseMessaging();
// MSG_START_SKIN: the skin's start sound, after every skin load.
void raiseMsgStartSkin();
