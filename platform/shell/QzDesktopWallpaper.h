// Makes a picture file the desktop's wallpaper through the desktop's own
// setting: gsettings' background schema (GNOME and the desktops that share
// its settings), run with an argument list, never through a shell.
#pragma once

#include <QString>

namespace QzWallpaper {
// How the picture fills the screen, as the program's options store it.
enum Position { kTile = 0, kCentre = 1, kStretch = 2 };
// The schema whose keys hold the wallpaper.
inline constexpr char kSchema[] = "org.gnome.desktop.background";
}  // namespace QzWallpaper

// The desktop's name for position: "wallpaper" (tiled), "centered" or
// "stretched"; anything else tiles.
QString QzWallpaperOption(int position);

enum class QzWallpaperResult {
    kDone,
    kNoSetting,  // no gsettings, or it has no background schema
    kFailed,     // the schema is there but a key could not be set
};

// Sets picture-uri (and picture-uri-dark where the schema has it) to the
// file and picture-options to the position. The caller has written the file.
QzWallpaperResult QzSetDesktopWallpaper(const QString& path, int position);
