#pragma once

// Puts the handlers of the playback engine's buttons and of the selection-code symbols
// (BTN_0 to BTN_9, BTN_A to BTN_Z) into ButtonAction's table.
void registerButtonHandlers();
