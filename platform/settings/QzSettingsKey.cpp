/*
 * Finds, stores and deletes values in one INI file through QSettings, adding the case-blind
 * matching that the custom format lacks. Each read, write or delete checks the names, opens its
 * own QSettings, resolves the key's path to the spelling in the file and then looks up the stored
 * spellings of the name. Changes end with a sync, whose status becomes the answer. The key object
 * holds only names and a validity flag, so nothing read is kept between calls.
 */
#include "platform/settings/QzSettingsKey.h"

#include <QSettings>
#include <QStandardPaths>

#include "platform/settings/QzSettingsIni.h"

namespace {

// A '/' would be taken as a step to a deeper level. Organisation and application also become parts
// of the file path, where "." and ".." would point to other folders.
bool IsPlainName(const QString& name) {
    if (name.isEmpty() || name == u"." || name == u"..") return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QStringList ChildGroups(QSettings& settings, const QString& group) {
    if (group.isEmpty()) return settings.childGroups();
    settings.beginGroup(group);
    QStringList groups = settings.childGroups();
    // Puts settings back at its root, which callers need because they go on with full paths from
    // Join.
    settings.endGroup();
    return groups;
}

QStringList ChildKeys(QSettings& settings, const QString& group) {
    if (group.isEmpty()) return settings.childKeys();
    settings.beginGroup(group);
    QStringList keys = settings.childKeys();
    settings.endGroup();
    return keys;
}

QString Join(const QString& group, const QString& name) {
    return group.isEmpty() ? name : group + u'/' + name;
}

// The stored spelling of a key path: each name matched, ignoring case,
// against the keys that exist at its level; names not found keep the
// caller's spelling. *exists tells whether the whole path was found.
QString ResolveGroup(QSettings& settings, const QStringList& path, bool* exists = nullptr) {
    // With "Main/Tools" stored, the path main, TOOLS, New gives "Main/Tools/New" and *exists
    // false. An empty path gives an empty group and true: the application key itself.
    QString group;
    bool found = true;
    for (const QString& name : path) {
        QString stored = name;
        // Once a level is missing nothing below it can exist, so the remaining names are added
        // without a search.
        if (found) {
            found = false;
            for (const QString& child : ChildGroups(settings, group)) {
                if (SameName(child, name)) {
                    stored = child;
                    found = true;
                    break;
                }
            }
        }
        group = Join(group, stored);
    }
    if (exists) *exists = found;
    return group;
}

// Every stored spelling of the value name in the group.
QStringList StoredNames(QSettings& settings, const QString& group, const QString& name) {
    QStringList names;
    for (const QString& key : ChildKeys(settings, group))
        if (SameName(key, name)) names << key;
    return names;
}

}  // namespace

QzSettingsKey::QzSettingsKey(const QString& organisation, const QString& application,
                             const QStringList& path)
    : m_organisation(organisation), m_application(application), m_path(path) {
    // One bad name anywhere makes the whole key invalid. An empty path is fine and means the
    // application key.
    m_valid = IsPlainName(organisation) && IsPlainName(application);
    for (const QString& name : path) m_valid = m_valid && IsPlainName(name);
}

QString QzSettingsKey::FilePath() const {
    // Asked each time: the folder follows $XDG_CONFIG_HOME as it is now.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           m_organisation + u'/' + m_application + QStringLiteral(".ini");
}

// The constructor checks all the names again, so a sub key of an invalid key is invalid too.
QzSettingsKey QzSettingsKey::SubKey(const QString& name) const {
    return QzSettingsKey(m_organisation, m_application, m_path + QStringList{name});
}

std::optional<QVariant> QzSettingsKey::ReadValue(const QString& name, int type) const {
    if (!m_valid || !IsPlainName(name)) return std::nullopt;
    QSettings settings(FilePath(), QzSettingsIniFormat());
    bool exists = false;
    const QString group = ResolveGroup(settings, m_path, &exists);
    if (!exists) return std::nullopt;
    // A hand-edited file may hold Size=5 and size="big" side by side: a read for an int then finds
    // 5 and one for a text finds "big".
    for (const QString& stored : StoredNames(settings, group, name)) {
        QVariant value = settings.value(Join(group, stored));
        if (value.typeId() == type) return value;
    }
    return std::nullopt;
}

std::optional<int> QzSettingsKey::ReadInt(const QString& name) const {
    if (auto value = ReadValue(name, QMetaType::Int)) return value->toInt();
    return std::nullopt;
}

std::optional<QString> QzSettingsKey::ReadText(const QString& name) const {
    if (auto value = ReadValue(name, QMetaType::QString)) return value->toString();
    return std::nullopt;
}

namespace {

// Stores the value under the spelling already used (dropping any other
// spellings a hand edit may have left) and writes the file.
bool WriteValue(const QString& file, const QStringList& path, const QString& name,
                const QVariant& value) {
    QSettings settings(file, QzSettingsIniFormat());
    // Whether the group exists does not matter here, as setValue makes the missing levels.
    const QString group = ResolveGroup(settings, path);
    const QStringList stored = StoredNames(settings, group, name);
    // Starts at 1 because the first spelling is the one that stays and takes the new value.
    for (qsizetype i = 1; i < stored.size(); ++i) settings.remove(Join(group, stored[i]));
    settings.setValue(Join(group, stored.isEmpty() ? name : stored.first()), value);
    // setValue only changes the map in memory. The file must be written before status is asked, or
    // a failed write would go unnoticed.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace

bool QzSettingsKey::WriteInt(const QString& name, int value) const {
    if (!m_valid || !IsPlainName(name)) return false;
    // The QVariant's type decides the form in the file: an int is written bare and a text in
    // quotes, which is what lets ReadValue tell them apart later.
    return WriteValue(FilePath(), m_path, name, QVariant(value));
}

bool QzSettingsKey::WriteText(const QString& name, const QString& text) const {
    if (!m_valid || !IsPlainName(name)) return false;
    return WriteValue(FilePath(), m_path, name, QVariant(text));
}

bool QzSettingsKey::DeleteValue(const QString& name) const {
    if (!m_valid || !IsPlainName(name)) return false;
    QSettings settings(FilePath(), QzSettingsIniFormat());
    bool exists = false;
    const QString group = ResolveGroup(settings, m_path, &exists);
    if (!exists) return false;
    const QStringList stored = StoredNames(settings, group, name);
    // With nothing to delete the answer is false and the file is not written.
    if (stored.isEmpty()) return false;
    // All spellings go; one left behind would be found by the next read.
    for (const QString& key : stored) settings.remove(Join(group, key));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool QzSettingsKey::DeleteSubKey(const QString& name) const {
    if (!m_valid || !IsPlainName(name)) return false;
    QSettings settings(FilePath(), QzSettingsIniFormat());
    bool exists = false;
    const QString group = ResolveGroup(settings, m_path, &exists);
    if (!exists) return false;
    bool removed = false;
    // No break after a match, since "Tools" and "tools" may both be stored. The loop runs over a
    // list fetched beforehand, so removing groups does not disturb it.
    for (const QString& child : ChildGroups(settings, group)) {
        if (SameName(child, name)) {
            settings.remove(Join(group, child));
            removed = true;
        }
    }
    if (!removed) return false;
    settings.sync();
    return settings.status() == QSettings::NoError;
}
