// One key of the user's settings: the program's stand-in for a key below
// HKEY_CURRENT_USER\Software. A key is named by an organisation, an
// application and a path of sub-key names below the application; each
// organisation and application pair is one file,
// $XDG_CONFIG_HOME/<organisation>/<application>.ini (QzSettingsIni.h gives
// its form), read and written through QSettings, which locks it and replaces
// it whole on every write.
//
// Like registry names, key and value names are matched ignoring case: a
// write to "windowpos" replaces "WindowPos" and keeps the spelling already
// stored. Values are 32-bit numbers or texts and keep their type: reading a
// text as a number, or a number as text, finds nothing.
//
// Every call opens the file and has written it when it returns, so another
// instance of the program, or another object, sees the change at once.
// Calls may come from any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class QzSettingsKey
{
public:
    // The organisation under which the program keeps its settings.
    static constexpr const char* kOrganisation = "Velmora Japan";

    QzSettingsKey(const QString& organisation, const QString& application,
                  const QStringList& path = {});

    // False when a name cannot name a key: empty, ".", "..", or holding '/',
    // '\' or a control character. Every read of such a key finds nothing and
    // every write fails.
    bool IsValid() const { return m_valid; }
    // The file that holds the key.
    QString FilePath() const;
    QzSettingsKey SubKey(const QString& name) const;

    std::optional<int> ReadInt(const QString& name) const;
    std::optional<QString> ReadText(const QString& name) const;
    // True when the value is stored and the file written.
    bool WriteInt(const QString& name, int value) const;
    bool WriteText(const QString& name, const QString& text) const;
    // True when the value was there and is gone.
    bool DeleteValue(const QString& name) const;
    // Removes the sub key with its values and everything below it; true when
    // it held anything and is gone. A key with nothing in it does not exist.
    bool DeleteSubKey(const QString& name) const;

private:
    // The value stored under name when it has the given type (a number is
    // never read as text, nor text as a number).
    std::optional<QVariant> ReadValue(const QString& name, int type) const;
    QString m_organisation;
    QString m_application;
    QStringList m_path;
    bool m_valid = false;
};
