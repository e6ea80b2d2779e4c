#pragma once

#include <QString>

// The writers through which the playback engine and the screen put text on displays 1 to 4
// (the display-line model below them holds the texts the screen paints).

// Sets currentMessageName to "MSG_DISPLAY" and shows the text on the message line of
// display 1 for the given time (0 or less: 1000 ms); an empty text clears the line.
void showDisplayMessage(QString text, int milliseconds);
void updateQueueDisplay();
void updateCreditDisplay();
void resetRunTimeLine(int queuePosition);
void updatePlayPositionDisplay();
