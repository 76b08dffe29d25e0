// The folder index's wallpaper command: the one selected picture, reduced to
// the colours the options ask for, is written as a BMP file into the
// program's data folder and made the desktop's wallpaper. The picture is
// read through a copy of its document while the index's catalog sleeps, so
// the catalog's thumbnail thread never works in the document at the same
// time; a picture that cannot be read is named to the user.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class QzXContactSheetDocument;

class QzWallpaperCommand
{
public:
    // Reads a number from the program's configuration.
    using SettingReader = std::function<int(const char* name, int fallback)>;

    // The pictures are those of document's catalog.
    QzWallpaperCommand(QzXContactSheetDocument* document, SettingReader readSetting);

    // Writes key's picture and sets it; nothing for a movie or a key without
    // a picture. False when nothing was set.
    bool Run(int32_t key);

    // Where the wallpaper file goes: the data folder and string 716.
    static QString WallpaperPath();

private:
    QzXContactSheetDocument* document_;  // not owned
    SettingReader readSetting_;
};
