#pragma once

// The 1-based number of the skin to load (skinNames lists the names, from [Display]).
extern int currentSkinNumber;
