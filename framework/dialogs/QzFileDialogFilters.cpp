/*
 * Turns the registered document kinds into the parallel lists a file dialog needs, and adapts a
 * file name when its type changes. ListKinds copies descriptions, kinds and extensions out of the
 * registry; ForOpening adds a combined entry to them and ForSaving picks the current kind. An
 * index into one list is valid in the others, so an entry must be added to all three together.
 */
#include "framework/dialogs/QzFileDialogFilters.h"

#include <algorithm>

#include "framework/app/QzXApplication.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"

namespace {

// The kinds of mask as dialog entries, in registration order.
QzFileDialogFilters ListKinds(uint32_t mask) {
    QzFileDialogFilters filters;
    QzXApplication* app = QzXApplication::Get();
    QzXFileManagerList* registry = app ? app->GetFileManagerList() : nullptr;
    QzXFileKindList* list = registry ? registry->ListKinds(mask) : nullptr;
    // With no application, registry or list the filters stay empty, which the dialogs take as
    // nothing to offer.
    if (!list) return filters;
    for (int i = 0; i < list->GetCount(); ++i) {
        const QString description =
            QString::fromUtf8(QzXFileManagerList::DescriptionAt(list, i).GetText());
        const QString extension =
            QString::fromUtf8(QzXFileManagerList::ExtensionAt(list, i).GetText());
        // Descriptions of the string table already name their pattern.
        filters.names << (description.contains('(')
                              ? description
                              : description + QStringLiteral(" (*") + extension + ')');
        filters.kinds << QzXFileManagerList::KindAt(list, i);
        filters.extensions << extension;
    }
    QzXFileManagerList::FreeKindList(list);
    delete list;
    return filters;
}

}  // namespace

QzFileDialogFilters QzFileDialogFilters::ForOpening(uint32_t mask) {
    QzFileDialogFilters filters = ListKinds(mask);
    if (filters.names.isEmpty()) return filters;
    QStringList patterns;
    for (const QString& extension : filters.extensions) {
        const QString pattern = '*' + extension;
        // Kinds may share an extension; comparing without case lists "*.JPG" and "*.jpg" once.
        if (!patterns.contains(pattern, Qt::CaseInsensitive)) patterns << pattern;
    }
    filters.names << QStringLiteral("All application files (") + patterns.join(' ') + ')';
    filters.kinds << 0;
    filters.extensions << QString();
    filters.selected = int(filters.names.size()) - 1;
    return filters;
}

QzFileDialogFilters QzFileDialogFilters::ForSaving(uint32_t mask, uint32_t currentKind) {
    QzFileDialogFilters filters = ListKinds(mask);
    // indexOf answers -1 for an unlisted kind, which max turns into the first entry.
    filters.selected = std::max(0, int(filters.kinds.indexOf(currentKind)));
    return filters;
}

QString QzFileDialogFilters::ChangeExtension(const QString& name, const QString& extension,
                                             const QStringList& known) {
    const int dot = int(name.lastIndexOf('.'));
    const int slash = int(name.lastIndexOf('/'));
    // A dot before the last slash belongs to a folder: "a.b/scan" has no extension.
    if (dot > slash && dot >= 0) {
        // "scan." with ".jpg" gives "scan.jpg", as the dot is already there.
        if (dot == name.size() - 1) return name + extension.mid(1);
        const QString current = name.mid(dot);
        // With ".png" known, "scan.PNG" becomes "scan.jpg", while "scan.v2" falls through and
        // becomes "scan.v2.jpg".
        for (const QString& k : known)
            if (current.compare(k, Qt::CaseInsensitive) == 0) return name.left(dot) + extension;
    }
    // Room for a dot and the extension within the longest name a file may have.
    QString base = name;
    if (base.size() + 4 >= 258) base.truncate(254);
    return base + extension;
}
