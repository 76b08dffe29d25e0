// A program's settings under one key, read and written as typed values with
// caller-given defaults. The key is named by five parts as a registry key
// below HKEY_CURRENT_USER was: root\company\application\sub key\section;
// it is kept by the settings layer (platform/settings/QzSettingsKey.h),
// where root "Software" is the whole store and company and application name
// the file. With an empty sub key the values live in the application key
// itself and the section is not used.
//
// Nothing is reported: a key that cannot be opened (another root, a name
// that cannot name a key) makes reads answer their defaults and writes 0.
// A sub key or section that cannot be opened leaves the values in the
// application key, as the registry's key creation failing did.
//
// The program's configuration derives from it and fills Save and Load.
#pragma once

#include <optional>

#include "core/base/QzString.h"
#include "platform/settings/QzSettingsKey.h"

class QzXProfile
{
public:
    // Null texts give empty parts.
    QzXProfile(const char* root, const char* company, const char* application, const char* subKey,
               const char* section);
    QzXProfile(const QzXProfile&) = delete;
    QzXProfile& operator=(const QzXProfile&) = delete;

    // Removes the section key, with its values and keys, below the sub key:
    // 1 when it held anything and is gone; 0 without a sub key or section,
    // or when there was nothing to remove.
    virtual int DeleteSection();
    virtual void Save() {}
    virtual void Load() {}
    virtual ~QzXProfile();

    // The number stored under the name, or the default when there is none
    // (a text is not a number).
    int GetInt(const char* name, int defaultValue) const;
    // 1 when written, else 0.
    int WriteInt(const char* name, int value);
    int WriteString(const char* name, const char* text);
    // out = the text stored under the name, or the default when there is
    // none (a number is not a text); answers out.
    QzString& GetString(QzString& out, const char* name, const QzString& defaultValue) const;

private:
    // The key the values live in; none when the application key cannot be
    // opened.
    std::optional<QzSettingsKey> SectionKey() const;
    std::optional<QzSettingsKey> ApplicationKey() const;
    QStringList SubKeyPath() const;

    QzString m_root;
    QzString m_company;
    QzString m_application;
    QzString m_subKey;
    QzString m_section;
};
