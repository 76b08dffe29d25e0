/*
 * Turns five stored key texts into a settings key and reads or writes one typed value through it.
 * A key is opened anew in each call, so the object keeps only texts between calls. The typed
 * accessors go through SectionKey, which starts from ApplicationKey, while DeleteSection opens the
 * parent of the key it removes.
 */
#include "framework/app/QzXProfile.h"

namespace {

QString ToQString(const QzString& text) {
    return QString::fromUtf8(text.GetText(), text.GetLength());
}

// A key path as the registry took it: "A\B" names B below A.
QStringList KeyPath(const QzString& text) {
    // Splitting an empty text would give one empty name, so it is answered with an empty list,
    // which adds nothing to a path.
    return text.IsEmpty() ? QStringList() : ToQString(text).split(u'\\');
}

}  // namespace

QzXProfile::QzXProfile(const char* root, const char* company, const char* application,
                       const char* subKey, const char* section)
    : m_root(root),
      m_company(company),
      m_application(application),
      m_subKey(subKey),
      m_section(section) {}

QzXProfile::~QzXProfile() = default;

std::optional<QzSettingsKey> QzXProfile::ApplicationKey() const {
    // The whole store stands where HKEY_CURRENT_USER\Software stood; no
    // other root exists.
    if (m_root.Compare("Software", 1) != 0) return std::nullopt;
    QzSettingsKey key(ToQString(m_company), ToQString(m_application));
    if (!key.IsValid()) return std::nullopt;
    return key;
}

QStringList QzXProfile::SubKeyPath() const { return KeyPath(m_subKey); }

std::optional<QzSettingsKey> QzXProfile::SectionKey() const {
    std::optional<QzSettingsKey> application = ApplicationKey();
    if (!application || m_subKey.IsEmpty()) return application;
    QzSettingsKey section(ToQString(m_company), ToQString(m_application),
                          SubKeyPath() + KeyPath(m_section));
    if (!section.IsValid()) return application;
    return section;
}

int QzXProfile::GetInt(const char* name, int defaultValue) const {
    const std::optional<QzSettingsKey> key = SectionKey();
    if (!key) return defaultValue;
    return key->ReadInt(QString::fromUtf8(name ? name : "")).value_or(defaultValue);
}

int QzXProfile::WriteInt(const char* name, int value) {
    const std::optional<QzSettingsKey> key = SectionKey();
    // The && binds before the ?:, so 1 needs both an opened key and a write that succeeded.
    return key && key->WriteInt(QString::fromUtf8(name ? name : ""), value) ? 1 : 0;
}

int QzXProfile::WriteString(const char* name, const char* text) {
    const std::optional<QzSettingsKey> key = SectionKey();
    return key && key->WriteText(QString::fromUtf8(name ? name : ""),
                                 QString::fromUtf8(text ? text : ""))
               ? 1
               : 0;
}

QzString& QzXProfile::GetString(QzString& out, const char* name,
                                const QzString& defaultValue) const {
    const std::optional<QzSettingsKey> key = SectionKey();
    const std::optional<QString> text =
        key ? key->ReadText(QString::fromUtf8(name ? name : "")) : std::nullopt;
    // The test is for presence, not content: an empty text that was read replaces the default.
    if (text)
        out = QzString(text->toUtf8().constData());
    else
        out = defaultValue;
    return out;
}

int QzXProfile::DeleteSection() {
    const std::optional<QzSettingsKey> application = ApplicationKey();
    // With an empty section the path would end in the sub key's own last name, and the sub key
    // itself would be removed.
    if (!application || m_subKey.IsEmpty() || m_section.IsEmpty()) return 0;
    QStringList path = SubKeyPath() + KeyPath(m_section);
    // Sub key "A\B" with section "C" gives the path A, B, C; C is taken off and then deleted from
    // the key at A, B.
    const QString last = path.takeLast();
    const QzSettingsKey parent(ToQString(m_company), ToQString(m_application), path);
    return parent.IsValid() && parent.DeleteSubKey(last) ? 1 : 0;
}
