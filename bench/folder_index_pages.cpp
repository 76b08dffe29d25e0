// Times the folder index window's sheet over a large folder, as the user
// pages through it, and the find dialog's search over the same folder, so
// bench/folder_index_pages.sh can set them beside vipsthumbnail and
// exiftool on the same files:
//   folder_index_pages FOLDER PAGES COMMENT
// prints "page-size N", "first-page FILE..." lines naming each timed page's
// files, "pages seconds" (for PAGES pages: the sheet scrolled a page down,
// the thumbnails of what it shows made at once, the page drawn) and
// "find seconds (N found)" (every picture whose comment holds COMMENT).
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "browser/find/QzXFindImageDlg.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "browser/index/VelmoraDiskContactSheet.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzTmm.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace {

class BenchIndex : public QzXContactSheetDocument
{
public:
    BenchIndex() {
        QzString type;
        type.LoadResourceString(kIdsFolderServerType);
        SetServerType(type);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FOLDER PAGES COMMENT\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (TmmInitialize(0, uint64_t(1) << 30, 0, nullptr, nullptr) != kQzOk) return 1;
    const int pages = std::atoi(argv[2]);
    int status = 0;
    {
        BenchIndex index;
        VelmoraDiskContactSheet sheet;
        index.SetViews(&sheet, nullptr);
        sheet.AttachDocument(&index);
        sheet.resize(1024, 768);
        sheet.show();
        QzString place(argv[1]);
        if (!index.OpenLocation(&place, 0) || index.GetCount() == 0) {
            std::fprintf(stderr, "no pictures in %s\n", argv[1]);
            status = 1;
        } else {
            QCoreApplication::processEvents();
            const QzXContactSheetGrid& grid = sheet.GetGrid();
            const int pageSize = grid.Columns() * grid.VisibleRows();
            std::printf("page-size %d\n", pageSize);
            QElapsedTimer clock;
            clock.start();
            for (int page = 0; page < pages; ++page) {
                if (page > 0) sheet.ScrollBy(0, grid.VisibleRows());
                const int first = grid.Top() * grid.Columns();
                const int end = std::min(index.GetCount(), first + pageSize);
                std::printf("page");
                for (int position = first; position < end; ++position) {
                    const int32_t key = index.GetKeyAt(position);
                    QzCS_ThumbnailImage(key, 1);
                    QzString name;
                    QzCS_ImageFileName(key, &name);
                    std::printf(" %s", name.GetText());
                }
                std::printf("\n");
                sheet.repaint();
            }
            std::printf("pages %.3f\n", clock.nsecsElapsed() / 1e9);

            // The program reads JPEG files through its registry of kinds.
            QzXFileManagerList kinds;
            kinds.RegisterKind(&QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile, QzDoc::kKindJpeg,
                               QzString("JPEG"), ".jpg");
            QzXFindImageDlg find;
            find.SetFileKinds(&kinds);
            QzXFindImageDlg::Criteria criteria;
            criteria.byComment = true;
            criteria.comment = QString::fromUtf8(argv[3]);
            criteria.subFolders = true;
            find.SetCriteria(criteria);
            clock.restart();
            const int found = find.Search(QString::fromUtf8(argv[1]));
            std::printf("find %.3f (%d found)\n", clock.nsecsElapsed() / 1e9, found);
        }
    }
    TmmTerminate();
    return status;
}
