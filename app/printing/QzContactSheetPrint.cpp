#include "app/printing/QzContactSheetPrint.h"

#include <memory>

#include "app/printing/QzCVelmoraPrintDialog.h"
#include "app/printing/VelmoraPrintPage.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "core/tiled/QzXTmmImage.h"
#include "framework/app/QzXApplication.h"
#include "framework/app/QzXApplicationUIContext.h"
#include "framework/controls/QzXProgress.h"
#include "framework/drawing/QzDrawConstants.h"
#include "framework/drawing/QzXPrintDC.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace {

// The status a page or printer failure ends a job with.
constexpr int kPrintFailure = 4;
// Catalog properties the captions read.
constexpr int kCommentProperty = 9;
constexpr int kShotDateProperty = 22;

// The catalog's thumbnail work stops while pictures are decoded for the
// page, and starts again however the fill ends: a thrown failure too.
class CatalogAsleep
{
public:
    explicit CatalogAsleep(QzXContactSheetDocument* document) : document_(document) {
        document_->SleepCatalog();
    }
    ~CatalogAsleep() { document_->WakeUpCatalog(); }
    CatalogAsleep(const CatalogAsleep&) = delete;
    CatalogAsleep& operator=(const CatalogAsleep&) = delete;

private:
    QzXContactSheetDocument* document_;
};

QzString CatalogText(int32_t key, int property) {
    QzString text;
    if (QzCS_ImageProperty(key, property, &text, nullptr) != 0) return QzString();
    return text;
}

QzString NameCaption(int32_t key) {
    QzString name;
    QzCS_ImageFileName(key, &name);
    return name;
}

}  // namespace

QzContactSheetPrint::QzContactSheetPrint(QzXContactSheetDocument* document) : document_(document) {}

bool QzContactSheetPrint::IsPrintable(int32_t key) {
    QzXDocumentFile* file = QzCS_ImageDocFile(key);
    return file && !file->IsMovie() && dynamic_cast<QzXImageDocFile*>(file);
}

int QzContactSheetPrint::CountPrintable(const std::vector<int32_t>& keys) {
    int count = 0;
    for (int32_t key : keys) count += IsPrintable(key) ? 1 : 0;
    return count;
}

bool QzContactSheetPrint::ThumbnailServes(int thumbWidth, int thumbHeight, int width, int height) {
    if (thumbWidth <= 0 || thumbHeight <= 0 || width <= 0 || height <= 0) return false;
    const double ratio = (double(thumbWidth) / thumbHeight) / (double(width) / height);
    return ratio >= 1.0 - kShapeTolerance && ratio <= 1.0 + kShapeTolerance;
}

std::vector<int32_t> QzContactSheetPrint::Keys(bool* selection) const {
    std::vector<int32_t> keys;
    const bool selected = document_->GetSelectionCount() > 0;
    for (int position = 0; position < document_->GetCount(); ++position) {
        const int32_t key = document_->GetKeyAt(position);
        if (!selected || document_->IsSelected(key)) keys.push_back(key);
    }
    if (selection) *selection = selected;
    return keys;
}

bool QzContactSheetPrint::CanPrint(bool hasPrinter) const {
    return hasPrinter && CountPrintable(Keys()) > 0;
}

void QzContactSheetPrint::PrintContactSheet() {
    QzXApplication* app = QzXApplication::Get();
    if (app) {
        app->SetPrinterCheckStale();
        if (!app->HasDefaultPrinter()) return;
    }
    QzCVelmoraPrintDialog dialog(QzCVelmoraPrintDialog::kKindContactSheet);
    bool selection = false;
    const std::vector<int32_t> keys = Keys(&selection);
    const int count = CountPrintable(keys);
    if (count == 1) {
        for (int32_t key : keys) {
            if (!IsPrintable(key)) continue;
            auto* file = static_cast<QzXImageDocFile*>(QzCS_ImageDocFile(key));
            QzXProgress progress(QzXUIContext::GetDefault());
            progress.SetRange(0, 1);
            progress.SetTextId(kIdsPrintOpeningPicture);
            if (file->Open(&progress) != 0 || progress.IsCancelled()) return;
            int16_t dpi[2] = {0, 0};
            file->GetResolution(1, dpi);
            dialog.SetPictureSize(file->GetWidth(), file->GetHeight(), dpi[0]);
            break;
        }
    }
    dialog.SetPageFiller([this, &dialog](VelmoraPrintPage& page, int pageNumber) {
        // The preview draws what it can: a picture that cannot be read
        // leaves its place empty.
        const int suppressed =
            QzXUIContext::GetDefault() ? QzXUIContext::GetDefault()->SetSuppressUI(1) : 0;
        try {
            PrintPage(dialog, page, pageNumber, true);
        } catch (...) {
        }
        if (QzXUIContext* context = QzXUIContext::GetDefault()) context->SetSuppressUI(suppressed);
    });
    if (!dialog.DoModal(count, selection ? 1 : 0)) return;
    QzXPrintDC* dc = dialog.GetPrintDC();
    if (!dc) return;
    auto* context = dynamic_cast<QzXApplicationUIContext*>(QzXUIContext::GetDefault());
    if (context) context->AttachPrintDC(dc);
    const QzString title(document_->GetTitleText());
    bool ok = dc->StartDoc(&title) == kQzPrintOk;
    if (ok) {
        std::unique_ptr<VelmoraPrintPage> page(dialog.CreatePrintPage(dc));
        try {
            ok = page && PrintPage(dialog, *page, -1, false) == 0;
        } catch (...) {
            ok = false;
        }
    }
    // A failed job is abandoned: the printer context has said what went wrong.
    dc->EndDoc(ok ? 0 : 1);
    if (context) context->DetachPrintDC();
}

int QzContactSheetPrint::PrintPage(QzCVelmoraPrintDialog& dialog, VelmoraPrintPage& page,
                                   int pageNumber, bool useThumbnails) {
    const int perPage = page.GetLayoutCount();
    if (perPage < 1) return -1;
    const std::vector<int32_t> keys = Keys();
    int first = 0, last = 0;
    if (pageNumber >= 1) {
        first = (pageNumber - 1) * perPage;
        last = pageNumber * perPage;
    } else {
        last = dialog.GetCount();
        pageNumber = 1;
    }
    if (last > int(keys.size())) last = int(keys.size());
    if (!page.StartPrinting(pageNumber)) throw kPrintFailure;
    if (dialog.choices.header) page.SetTitle(document_->GetTitleText());

    QzXProgress progress(QzXUIContext::GetDefault());
    progress.SetRange(0, CountPrintable(keys));
    int number = 0;
    for (int32_t key : keys) {
        if (!IsPrintable(key)) continue;
        const int index = number++;
        if (index < first) continue;
        if (index >= last) break;
        progress.SetPos(index);
        QzString caption;
        caption.LoadResourceString(kIdsPrintingPicture);
        const QString text =
            QString::fromUtf8(caption.GetText())
                .replace(QStringLiteral("%1"), QString::fromUtf8(NameCaption(key).GetText()));
        progress.SetText(text.toUtf8().constData());
        std::unique_ptr<QzProgress> nested = progress.MakeChild();
        nested->SetRange(0, 2);

        auto* file = static_cast<QzXImageDocFile*>(QzCS_ImageDocFile(key));
        QzXImage* picture = nullptr;
        std::unique_ptr<QzXTmmImage> decoded;
        if (useThumbnails) {
            QzXImage* thumbnail = QzCS_ThumbnailImage(key, 1);
            if (thumbnail && ThumbnailServes(thumbnail->GetWidth(), thumbnail->GetHeight(),
                                             file->GetWidth(), file->GetHeight()))
                picture = thumbnail;
        }
        if (!picture) {
            CatalogAsleep asleep(document_);
            decoded = std::make_unique<QzXTmmImage>();
            int status = decoded->Create(file->GetPixelMode(), file->GetWidth(), file->GetHeight(),
                                         file->GetPalette());
            if (status == 0) status = file->ReadImage(decoded.get(), nullptr);
            if (status != 0) throw status;
            picture = decoded.get();
        }
        nested->Step(1);

        page.ClearCaptionLines();
        const QzVelmoraPrintChoices& choices = dialog.choices;
        if (choices.layout == kQzPrintGrid) {
            // The options name the lines comment, date, name; they print
            // name first.
            if (choices.captionFlags[2]) page.AddCaptionLine(NameCaption(key));
            if (choices.captionFlags[1]) page.AddCaptionLine(CatalogText(key, kShotDateProperty));
            if (choices.captionFlags[0]) page.AddCaptionLine(CatalogText(key, kCommentProperty));
        } else if (choices.layout == kQzPrintOnePicture && choices.date) {
            page.AddCaptionLine(CatalogText(key, kShotDateProperty));
        }
        if (!page.PrintItem(picture, nullptr)) throw kPrintFailure;
        progress.SetTextId(kIdsPrintingDone);
        nested->Step(1);
    }
    if (!page.FinishPrinting()) throw kPrintFailure;
    return 0;
}
