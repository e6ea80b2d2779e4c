/*
 * Fills the button table from two sources: the playback buttons with their own handlers and wait
 * flags, then 36 symbols that share processSelectorKey.
 */
#include "app/ButtonWiring.h"

#include "playback/PlaybackButtons.h"
#include "screen/ButtonAction.h"
#include "screen/SelectorEntry.h"

void registerButtonHandlers()
{
    for (const PlaybackButton &button : playbackButtons()) {
        setButtonHandler(button.name, button.handler, button.waits);
    }
    QStringList symbols;
    for (char c = '0'; c <= '9'; ++c) {
        symbols << QString(QChar(c));
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
        symbols << QString(QChar(c));
    }
    for (const QString &symbol : symbols) {
        // Captures the symbol by copy, since the handler outlives the loop.
        setButtonHandler(QStringLiteral("BTN_") + symbol,
                         [symbol] { return processSelectorKey(symbol); }, true);
    }
}
