// The folder index's wallpaper command: the one selected picture, reduced to
// the colours the options ask for, is written as a BMP file into the
// program's data folder and made the desktop's wallpaper.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class QzWallpaperCommand
{
public:
    // Reads a number from the program's configuration.
    using SettingReader = std::function<int(const char* name, int fallback)>;

    explicit QzWallpaperCommand(SettingReader readSetting);

    // Writes key's picture and sets it; nothing for a movie or a key without
    // a picture. False when nothing was set.
    bool Run(int32_t key);

    // Where the wallpaper file goes: the data folder and string 716.
    static QString WallpaperPath();

private:
    SettingReader readSetting_;
};
