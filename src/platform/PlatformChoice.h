#pragma once

// Wayland gives programs no global window position, which placing the window on a
// chosen display needs: unless QT_QPA_PLATFORM chooses a platform, run under X11 (xcb,
// through XWayland on a Wayland desktop). Call before the QApplication is created.
void preferX11Platform();
