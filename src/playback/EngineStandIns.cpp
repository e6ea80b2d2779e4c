// The parts of the playback engine that the skin change calls, until the engine lands.
#include "playback/DisplayWriters.h"
#include "playback/Messaging.h"
#include "playback/PlayQueue.h"
#include "playback/TrackPlayer.h"

int queuePosition = -1;

void setIconState(const QString &, bool) {}
QCoro::Task<> initialiseMessaging()
{
    co_return;
}
void raiseMsgStartSkin() {}
void showDisplayMessage(QString, int) {}
void updateQueueDisplay() {}
void updateCreditDisplay() {}
void resetRunTimeLine(int) {}
void updatePlayPositionDisplay() {}
void ShowPlayer() {}
