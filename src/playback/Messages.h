#pragma once

#include <QString>

// The name of the message or button action being handled (a MSG_ or BTN_ name); the
// skin sound bound to it is what playSound plays.
extern QString currentMessageName;
