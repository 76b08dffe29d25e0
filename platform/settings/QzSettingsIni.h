// The text form of a settings file: INI, one section for each key below the
// application key, named by its path ("Sub/Section"), and the application
// key's own values before the first section.
//
// Numbers are written bare (Quality=85) and texts in double quotes with
// backslash escapes (Folder="/home/me"), so that a value reads back with the
// type it was written with: the registry these files stand in for tells a
// number from a text, and a text that happens to look like a number must not
// come back as one. A bare value that is not a whole 32-bit number (a hand
// edit) reads as text. Names are kept as written; the few characters that
// would break a line ('=', '%', '"', brackets, comment marks, control
// characters, spaces at either end) are written as %XX.
#pragma once

#include <QIODevice>
#include <QSettings>

// The QSettings format that reads and writes this form, registered on first
// use. Values are QVariants of type int (numbers) or QString (texts); keys
// are '/'-joined paths, the value's name last.
QSettings::Format QzSettingsIniFormat();

// The two halves of the format. Reading never fails: lines that are not
// settings are skipped (and so are not written back).
bool QzReadSettingsIni(QIODevice& device, QSettings::SettingsMap& map);
bool QzWriteSettingsIni(QIODevice& device, const QSettings::SettingsMap& map);
