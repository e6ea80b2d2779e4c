#pragma once

// Shows the media display for what the track player plays, unless the player is idle.
void ShowPlayer();
