#pragma once

#include <QColor>

// The fixed colours several parts of the program share (notice titles and lines), by their
// names in the Material palette, so each is typed once.
namespace Palette {

inline constexpr QColor amber(0xFF, 0xC1, 0x07); // amber 500
inline constexpr QColor yellow(0xFF, 0xEB, 0x3B); // yellow 500
inline constexpr QColor greenAccent(0x69, 0xF0, 0xAE); // green A200
inline constexpr QColor cyan(0x00, 0xBC, 0xD4); // cyan 500
inline constexpr QColor lightGrey(0xBD, 0xBD, 0xBD); // grey 400

} // namespace Palette
