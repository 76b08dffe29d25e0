// What a drag out of an index view offers: the file list as text/uri-list
// and the origin marker, trusted only for the program's own drags.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMimeData>

#include "browser/drag/QzDragOutData.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

namespace {

// The module sits in a function static because SetCurrent is handed only a raw pointer, so the
// object must outlive the call. A module that is already current is kept and nothing is opened.
void EnsureDragResources() {
    static std::unique_ptr<QzResourceModule> module;
    if (!QzResourceModule::Current()) {
        module.reset(QzResourceModule::OpenProgramModule());
        QzResourceModule::SetCurrent(module.get());
    }
}

// No paths give an empty list, not a lone line end. The é becomes its two UTF-8 bytes, %C3%A9, and
// a literal % becomes %25 so that it cannot be read as an escape. Unescaped, # or ? would end the
// path and start a fragment or query.
TEST(DragOutUriList, FileUrlsArePercentEncodedUtf8EachEndedByCrLf) {
    const struct {
        QStringList paths;
        QByteArray list;
    } cases[] = {
        {{}, ""},
        {{QStringLiteral("/p/a b/\u00e9%.jpg")}, "file:///p/a%20b/%C3%A9%25.jpg\r\n"},
        {{QStringLiteral("/x/1.JPG"), QStringLiteral("/x/1.wav")},
         "file:///x/1.JPG\r\nfile:///x/1.wav\r\n"},
        {{QStringLiteral("/q/#?.jpg")}, "file:///q/%23%3F.jpg\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QzUriList(c.paths), c.list) << c.paths.join(",").toStdString();
}

TEST(DragOutMarker, TheMarkerCarriesNoDataAndIsTrustedOnlyFromThisProcess) {
    EnsureDragResources();
    const QString folderType = QzDragMarkerType(kIdsFolderDragMarker);
    const QString cameraType = QzDragMarkerType(kIdsCameraDragMarker);
    ASSERT_FALSE(folderType.isEmpty());
    ASSERT_NE(folderType, cameraType);
    QzDragOutData data({QStringLiteral("/p/a.jpg")}, kIdsFolderDragMarker);
    EXPECT_TRUE(data.hasFormat(folderType));
    // An absent format also reads as empty, so the hasFormat check before this is what proves the
    // marker is there.
    EXPECT_TRUE(data.data(folderType).isEmpty());
    EXPECT_FALSE(data.hasFormat(cameraType));
    EXPECT_EQ(data.data(QStringLiteral("text/uri-list")), QByteArray("file:///p/a.jpg\r\n"));
    EXPECT_TRUE(QzDragOutData::IsOwnDrag(&data, kIdsFolderDragMarker));
    EXPECT_FALSE(QzDragOutData::IsOwnDrag(&data, kIdsCameraDragMarker));
    // Another program's data that names the same type is not ours.
    QMimeData foreign;
    // The type and the empty content match the real marker, so neither can be what tells the two
    // drags apart.
    foreign.setData(folderType, QByteArray());
    EXPECT_FALSE(QzDragOutData::IsOwnDrag(&foreign, kIdsFolderDragMarker));
}

}  // namespace
