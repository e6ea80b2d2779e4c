/*
 * Opens its own display connection for each call, scans the cursor image until a pixel has
 * non-zero alpha, then releases both image and connection.
 */
#include "ScreenPointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

std::optional<bool> screenPointerShown()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        return std::nullopt;
    }
    std::optional<bool> shown;
    // A null image leaves the result empty, which is distinct from false for a wholly transparent
    // cursor.
    if (XFixesCursorImage *image = XFixesGetCursorImage(display)) {
        shown = false;
        const int pixels = image->width * image->height;
        for (int i = 0; i < pixels && !*shown; ++i) {
            // The pixels are 32-bit ARGB values in longs.
            shown = ((image->pixels[i] >> 24) & 0xff) != 0;
        }
        XFree(image);
    }
    XCloseDisplay(display);
    return shown;
}
