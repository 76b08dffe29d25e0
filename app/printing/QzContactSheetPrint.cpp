/*
 * Prints the pictures of an index window through the page layouts of the print dialog, for the job
 * and for the dialog's preview. MakeHook gives the print command two functions: one makes the
 * dialog and installs a page filler in it, the other builds a page on the printer's context and
 * prints the job. Both end in PrintPage, which walks the window's keys, skips those that cannot be
 * printed, and hands each picture in range to the page with its caption lines. Failures leave
 * PrintPage mostly as thrown status codes, which the preview swallows and the job passes on to its
 * caller.
 */
#include "app/printing/QzContactSheetPrint.h"

#include <memory>

#include "app/printing/QzCVelmoraPrintDialog.h"
#include "app/printing/VelmoraPrintPage.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "browser/printing/QzXContactSheetPrint.h"
#include "core/image/QzImageTypes.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzXProgress.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace {

// The status a page or printer failure ends a job with.
constexpr int kPrintFailure = 4;
// Catalog properties the captions read.
constexpr int kCommentProperty = 9;
constexpr int kShotDateProperty = 22;

// A property that cannot be read gives an empty string. PrintPage still adds it as a caption line.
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

QzContactSheetPrintHook QzContactSheetPrint::MakeHook() {
    QzContactSheetPrintHook hook;
    hook.createDialog = [](QzXContactSheetDocument* document) {
        auto dialog =
            std::make_unique<QzCVelmoraPrintDialog>(QzCVelmoraPrintDialog::kKindContactSheet);
        // The filler is stored in the dialog it points to, so this pointer stays good after the
        // unique_ptr is moved out below. The document is only borrowed and must outlive the
        // dialog.
        QzCVelmoraPrintDialog* preview = dialog.get();
        preview->SetPageFiller([document, preview](VelmoraPrintPage& page, int pageNumber) {
            // The preview draws what it can: a picture that cannot be read
            // leaves its place empty.
            QzXUIContext* context = QzXUIContext::GetDefault();
            const int suppressed = context ? context->SetSuppressUI(1) : 0;
            try {
                QzContactSheetPrint(document).PrintPage(*preview, page, pageNumber, true);
            } catch (...) {
            }
            if (context) context->SetSuppressUI(suppressed);
        });
        return std::unique_ptr<QzXPrintDialog>(std::move(dialog));
    };
    hook.fillJob = [](QzXContactSheetDocument* document, QzXPrintDialog& dialog,
                      const std::vector<int32_t>&, QzXDisplayContext* dc) {
        // Another kind of dialog gives a null page and a returned failure code, while errors
        // inside PrintPage are thrown.
        auto* velmora = dynamic_cast<QzCVelmoraPrintDialog*>(&dialog);
        std::unique_ptr<VelmoraPrintPage> page(velmora ? velmora->CreatePrintPage(dc) : nullptr);
        if (!page) return kPrintFailure;
        return QzContactSheetPrint(document).PrintPage(*velmora, *page, -1, false);
    };
    return hook;
}

int QzContactSheetPrint::PrintPage(QzCVelmoraPrintDialog& dialog, VelmoraPrintPage& page,
                                   int pageNumber, bool useThumbnails) {
    // Each layout takes one picture, so the layout count is the number of pictures per page.
    const int perPage = page.GetLayoutCount();
    if (perPage < 1) return -1;
    const std::vector<int32_t> keys = QzXSheetPrintKeys(document_);
    int first = 0, last = 0;
    if (pageNumber >= 1) {
        // With 6 pictures per page, page 2 covers the indexes 6 to 11: first is 6 and last, which
        // is not included, is 12.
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
    progress.SetRange(0, QzXSheetCountPrintable(keys));
    int number = 0;
    for (int32_t key : keys) {
        if (!QzXSheetIsPrintable(key)) continue;
        // The index counts printable keys only: of three keys with a movie in the middle, the
        // pictures get 0 and 1.
        const int index = number++;
        if (index < first) continue;
        if (index >= last) break;
        // A cancel, or the printer stopping the job, ends the fill before
        // the next picture.
        if (progress.IsCancelled()) throw kQzCancelled;
        progress.SetPos(index);
        QzString caption;
        caption.LoadResourceString(kIdsPrintingPicture);
        const QString text =
            QString::fromUtf8(caption.GetText())
                .replace(QStringLiteral("%1"), QString::fromUtf8(NameCaption(key).GetText()));
        progress.SetText(text.toUtf8().constData());
        std::unique_ptr<QzProgress> nested = progress.MakeChild();
        nested->SetRange(0, 2);

        QzXSheetPicture picture;
        if (const int status = picture.Take(document_, key, useThumbnails, nested.get()))
            throw status;
        nested->Step(1);

        // Without this the previous picture's lines would be printed under this one too.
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
        if (!page.PrintItem(picture.Get(), nullptr)) throw kPrintFailure;
        progress.SetTextId(kIdsPrintingDone);
        nested->Step(1);
    }
    if (!page.FinishPrinting()) throw kPrintFailure;
    return 0;
}
