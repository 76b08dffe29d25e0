/*
 * Builds the list of file types once, in the constructor, and hands it to the framework's folder
 * picker each time the question is asked. The table of types feeds two parallel lists, texts and
 * patterns, where the same index means the same type. Whatever the picker answers ends up as a
 * plain UTF-8 path or as an empty text.
 */
#include "servers/common/CVelDiskCatalogNewDialog.h"

#include "framework/controls/QzCFolderPickerDialog.h"
#include "resources/QzStringIds.h"

namespace {

struct NewCatalogFilter {
    unsigned text;
    const char* pattern;
    bool picture;  // part of the joined picture type
};

// Sound clips are listed but are no pictures.
constexpr NewCatalogFilter kNewCatalogFilters[] = {
    {kIdsFilterAvi, "*.AVI", true},       {kIdsFilterWav, "*.WAV", false},
    {kIdsFilterBmp, "*.BMP", true},       {kIdsFilterEps, "*.EPS", true},
    {kIdsFilterFpx, "*.FPX", true},       {kIdsFilterGif, "*.GIF", true},
    {kIdsFilterJpg, "*.JPG", true},       {kIdsFilterPct, "*.PCT", true},
    {kIdsFilterPcx, "*.PCX;*.PCC", true}, {kIdsFilterPcd, "*.PCD", true},
    {kIdsFilterPsd, "*.PSD", true},       {kIdsFilterTif, "*.TIF", true},
};

QString NewCatalogText(unsigned id) {
    QzString text;
    text.LoadResourceString(id);
    return QString::fromUtf8(text.GetText());
}

}  // namespace

CVelDiskCatalogNewDialog::CVelDiskCatalogNewDialog(int flags)
    : m_flags(static_cast<uint16_t>(flags & 1)) {
    BuildFilter();
}

void CVelDiskCatalogNewDialog::BuildFilter() {
    QStringList pictures, all;
    for (const auto& filter : kNewCatalogFilters) {
        m_texts << NewCatalogText(filter.text);
        m_patterns << QString::fromLatin1(filter.pattern);
        all << QString::fromLatin1(filter.pattern);
        if (filter.picture) pictures << QString::fromLatin1(filter.pattern);
    }
    // The two joined types must follow the table's twelve rows: they land at 12 and 13, and
    // kPictureFilterIndex counts on the first. A row added to the table moves both. The picture
    // pattern runs "*.AVI;*.BMP;..." without "*.WAV", which only the last one holds.
    m_texts << NewCatalogText(kIdsFilterAllPictures) << NewCatalogText(kIdsFilterAllTypes);
    m_patterns << pictures.join(';') << all.join(';');
}

int CVelDiskCatalogNewDialog::RunAndGetFolder(QzString* folder) {
    QzFolderPickerRequest request;
    request.title = NewCatalogText(kIdsNewCatalogTitle);
    request.purpose = kQzPickPlainFolder;
    request.filterTexts = m_texts;
    request.filterPatterns = m_patterns;
    request.filterIndex = kPictureFilterIndex;
    m_folder = QzString("");
    int result = 0;
    if (QzRunFolderPicker(request) && !request.chosen.isEmpty()) {
        // "/photos//" becomes "/photos", while "/" stays, since the last character is never cut.
        QString chosen = request.chosen;
        while (chosen.size() > 1 && chosen.endsWith('/')) chosen.chop(1);
        m_folder = QzString(chosen.toUtf8().constData());
        result = 1;
    }
    if (folder) *folder = m_folder;
    return result;
}
