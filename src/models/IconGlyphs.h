#pragma once

// The Material Icons glyphs the jukebox shows in notifications and on its own buttons,
// named by what they mean. The values are code points of the Material Icons font bundled
// with the jukebox; every caller names the glyph here instead of writing a number, so a
// font with other code points needs one change. A test checks each one is in the font.
namespace Glyphs {
inline constexpr char16_t error = 0xE000; // error
inline constexpr char16_t missingImage = 0xE3AD; // broken_image
inline constexpr char16_t screenshot = 0xE412; // photo_camera
inline constexpr char16_t pausePlayback = 0xE034; // pause
inline constexpr char16_t resumePlayback = 0xE037; // play_arrow
inline constexpr char16_t endOfQueue = 0xE047; // stop
inline constexpr char16_t skin = 0xE40A; // palette
inline constexpr char16_t settingsLoaded = 0xE2C8; // folder_open
inline constexpr char16_t settingsSaved = 0xE161; // save
inline constexpr char16_t framesSaved = 0xE413; // photo_library
inline constexpr char16_t settings = 0xE8B8; // settings
inline constexpr char16_t help = 0xE887; // help
inline constexpr char16_t back = 0xE5C4; // arrow_back
inline constexpr char16_t noSound = 0xE04F; // volume_off
inline constexpr char16_t keyboard = 0xE312; // keyboard

inline constexpr char16_t all[]
    = { error, missingImage, screenshot, pausePlayback, resumePlayback, endOfQueue, skin,
          settingsLoaded, settingsSaved, framesSaved, settings, help, back, noSound, keyboard };
} // namespace Glyphs
