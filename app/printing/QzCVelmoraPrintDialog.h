// The program's print dialog: the system print dialog with a choice of page
// layouts (one picture, a grid with captions, photo sizes), margins, picture
// size and captions. Once it has its choices it builds the page description
// every print path uses: the image view's and the contact sheet's printing,
// and its own preview.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "app/printing/QzVelmoraPrintChoices.h"
#include "app/printing/QzVelmoraPrintSetup.h"
#include "app/printing/VelmoraPrintPage.h"
#include "framework/printing/QzXPrintDialog.h"

class QImage;
class QPrinter;
class QzDC;
class QzVelmoraPrintOptions;
class QzXDisplayContext;
class QzXPrintDC;
class QzXPrintPreviewDC;

class QzCVelmoraPrintDialog : public QzXPrintDialog
{
public:
    static constexpr double kHeaderHeight = 0.2;      // inches
    static constexpr double kFooterHeight = 0.2;      // inches
    static constexpr double kGapFraction = 0.1;       // of a cell's share of the body
    static constexpr double kCaptionLine = 0.13333;   // inches: 9.6 points
    static constexpr int kCaptionPointSize = 80;      // tenths of a point
    static constexpr double kFontToLine = 0.8333;     // font size from line height
    static constexpr double kBesideCaptionMin = 0.2;  // of the body width

    // Who prints: a picture window prints its picture, a contact sheet a
    // series of pictures.
    static constexpr uint32_t kKindImage = 0x10000;
    static constexpr uint32_t kKindContactSheet = 0x100000;

    explicit QzCVelmoraPrintDialog(uint32_t kind = kKindImage);
    // The preview's page, then its contexts.
    ~QzCVelmoraPrintDialog() override;

    // Takes the last job's choices and the count and the picture's shape,
    // runs the system dialog with the choices as a tab of it, and on OK
    // keeps the choices for the next job. A picture window opens on one
    // picture per page, a contact sheet on the grid. Without a default
    // printer the user is told so and 0 is answered: printing would
    // otherwise end without a word.
    int DoModal(int count, int option) override;

    // The choices kept between print jobs (of this run of the program).
    static QzVelmoraPrintChoices& StoredChoices();
    // The unit shown: millimetres where the user's locale measures in
    // metres, else inches; changed by the user, kept between jobs.
    static int& StoredUnit();

    // Whether a default printer is set up; tests that print to a file
    // answer for the system. Empty restores the system's answer.
    static void SetPrinterCheck(std::function<bool()> check);

    // The page on dc, filled by the chosen layout; owned by the caller.
    VelmoraPrintPage* CreatePrintPage(QzXDisplayContext* dc);
    // 1, or 0 when a layout or frame could not be made.
    int FillSinglePicturePage(VelmoraPrintPage* page);
    int FillGridPage(VelmoraPrintPage* page);
    int FillPhotoSizePage(VelmoraPrintPage* page);

    // The preview's page made anew on dc (the preview context) from the
    // choices, and its page count: as many pages as the pictures fill.
    void RebuildPreview(QzXDisplayContext* dc);
    // The same over a preview of printer's paper in area of the dialog.
    void RebuildPreview(QzXPrintDC* printer, const QzRect& area);
    // The preview's page is out of date: only the paper and margins show
    // until it is built again.
    void DropPreview() { previewPage_.reset(); }
    // A printer context on printer's paper as it is set now, kept for the
    // preview (the previous one and the preview over it are dropped); null
    // when it cannot be made.
    QzXPrintDC* MakePreviewPrinter(QPrinter* printer);
    QzXPrintDC* GetPreviewPrinter() const { return previewPrinter_.get(); }
    VelmoraPrintPage* GetPreviewPage() const { return previewPage_.get(); }

    // Whoever prints the pictures fills a page of the preview: the page
    // description and the page number, from 1.
    using PageFiller = std::function<void(VelmoraPrintPage& page, int pageNumber)>;
    void SetPageFiller(PageFiller filler) { filler_ = std::move(filler); }
    // The preview's paper drawn on surface: white with a black outline and
    // a shadow, the margins in grey (but for photo sizes, whose margins are
    // fixed), and the current page as the filler prints it.
    void PaintPreview(QImage& surface);
    const QzRect& GetPreviewPageRect() const;

    uint32_t GetKind() const { return kind_; }
    bool IsPainting() const { return painting_; }

    QzVelmoraPrintChoices choices;
    QzVelmoraPrintSetup setup;

protected:
    QWidget* CreateOptionTab(QPrinter& printer) override;
    bool CanAcceptOptionTab(QWidget* tab) override;
    void OnOptionTabClosed(QWidget* tab, int result) override;

private:
    uint32_t kind_;
    std::unique_ptr<QzDC> previewPrinterDc_;
    std::unique_ptr<QzXPrintDC> previewPrinter_;
    std::unique_ptr<QzXPrintPreviewDC> previewContext_;
    std::unique_ptr<VelmoraPrintPage> previewPage_;
    PageFiller filler_;
    bool painting_ = false;
};
