#pragma once

// Connects the hooks through which the screen reaches what stands above it: shutdown
// requests end in the orderly shutdown, screenshot notices go to the notification queue
// and the action's sound to the sound effects, every home page gets its screen saver and
// its game-controller poll, and the page buttons rumble the first game controller.
// setAppServices connects them with its services and disconnects them when the services
// go.
void connectScreenHooks();
void disconnectScreenHooks();
