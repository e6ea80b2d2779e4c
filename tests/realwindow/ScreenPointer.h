#pragma once

#include <optional>

// Whether the X server shows a pointer at all: its current cursor image (XFixes) has a
// pixel that is not fully transparent. What the screen shows, which a widget's cursor()
// does not tell once overlays have come and gone. Nothing without an X server.
std::optional<bool> screenPointerShown();
