// The folder server's question for the folder of a new catalog: the
// framework's folder picker, showing the picture files of the folders so
// the user sees where the pictures are, with the list of picture file
// types and the joined "all pictures" type chosen at first.
#pragma once

#include <QStringList>

#include "core/base/QzString.h"

class CVelDiskCatalogNewDialog
{
public:
    // The position of the joined picture type in the list: chosen at first.
    static constexpr int kPictureFilterIndex = 12;

    // flags: bit 0 is kept, as callers pass it; nothing else reads it.
    explicit CVelDiskCatalogNewDialog(int flags = 0);

    // Runs the picker: 1 with the chosen folder in folder (no trailing
    // slash but for the root), 0 with an empty text when cancelled.
    int RunAndGetFolder(QzString* folder);

    // The list of file types: texts and patterns, in the order shown.
    const QStringList& FilterTexts() const { return m_texts; }
    const QStringList& FilterPatterns() const { return m_patterns; }

private:
    void BuildFilter();

    QzString m_folder;
    QStringList m_texts;
    QStringList m_patterns;
    uint16_t m_flags;
};
