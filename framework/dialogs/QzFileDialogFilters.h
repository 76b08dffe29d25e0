// The file types the open and save dialogs offer, made from the registry of
// document-file kinds, and the rule that keeps a file name's extension in
// step with the chosen type.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct QzFileDialogFilters {
    QStringList names;       // one name filter a kind: "description (*.ext)"
    QList<uint32_t> kinds;   // the kind of each entry (0 for "All application files")
    QStringList extensions;  // each kind's extension, with its dot
    int selected = 0;        // the entry chosen at first

    // Every kind of mask in registration order, then "All application
    // files" with the patterns of them all, which is chosen.
    static QzFileDialogFilters ForOpening(uint32_t mask);
    // Every kind of mask; currentKind's entry is chosen (the first when it
    // is not listed).
    static QzFileDialogFilters ForSaving(uint32_t mask, uint32_t currentKind);

    // name with its extension made extension (with its dot): a name ending
    // in a dot gets it appended; an extension that one of known has
    // (ignoring case) is replaced; any other name (none, or one no listed
    // kind has) gets a dot and the extension appended, after being cut to
    // 254 characters when it is that long.
    static QString ChangeExtension(const QString& name, const QString& extension,
                                   const QStringList& known);
};
