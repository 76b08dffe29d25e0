/*
 * Draws on a printer, a window's surface image or a memory image through one QPainter. For images
 * the painter begins at the first GetPainter and stays active until EndPainting; for printers
 * StartDoc begins it and EndDoc ends it. Page calls and DrawBlock go through GoOn, which asks the
 * abort check and remembers a failure in failed_ until the next StartDoc. Page and document calls
 * on images do nothing and answer true.
 */
#include "platform/ui/QzDC.h"

#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QWidget>
#include <cmath>

QzDC::QzDC(QImage* image) : kind_(kMemory), image_(image) {}

QzDC::QzDC(QImage* surface, QWidget* window) : kind_(kWindow), image_(surface), window_(window) {}

QzDC::QzDC(QPrinter* printer) : kind_(kPrinter), printer_(printer) {}

QzDC::~QzDC() {
    // EndPainting leaves printers alone, so an open print document has to be ended here, as a
    // cancelled one.
    if (kind_ == kPrinter && inDocument_) EndDoc(true);
    EndPainting();
}

QPaintDevice* QzDC::GetDevice() const {
    if (printer_) return printer_;
    return image_ && !image_->isNull() ? image_ : nullptr;
}

int QzDC::GetWidth() const {
    if (printer_) return printer_->width();
    return image_ ? image_->width() : 0;
}

int QzDC::GetHeight() const {
    if (printer_) return printer_->height();
    return image_ ? image_->height() : 0;
}

int QzDC::GetResolution() const {
    if (printer_) return printer_->resolution();
    if (window_) return window_->logicalDpiX();
    if (!image_ || image_->dotsPerMeterX() <= 0) return 96;
    // Dots per metre to dots per inch: 3780 * 0.0254 is 96.012, which rounds to 96. Images with no
    // stored resolution have answered 96 above.
    return static_cast<int>(std::lround(image_->dotsPerMeterX() * 0.0254));
}

int QzDC::GetPhysicalWidth() const {
    if (printer_)
        return static_cast<int>(std::lround(printer_->paperRect(QPrinter::DevicePixel).width()));
    return GetWidth();
}

int QzDC::GetPhysicalHeight() const {
    if (printer_)
        return static_cast<int>(std::lround(printer_->paperRect(QPrinter::DevicePixel).height()));
    return GetHeight();
}

int QzDC::GetPhysicalOffsetX() const {
    if (!printer_) return 0;
    // The distance from the paper's left edge to the printable area, both in device pixels: a page
    // rectangle starting at 100 on paper starting at 0 gives 100.
    return static_cast<int>(std::lround(printer_->pageRect(QPrinter::DevicePixel).left() -
                                        printer_->paperRect(QPrinter::DevicePixel).left()));
}

int QzDC::GetPhysicalOffsetY() const {
    if (!printer_) return 0;
    return static_cast<int>(std::lround(printer_->pageRect(QPrinter::DevicePixel).top() -
                                        printer_->paperRect(QPrinter::DevicePixel).top()));
}

bool QzDC::IsMonochrome() const { return printer_ && printer_->colorMode() == QPrinter::GrayScale; }

bool QzDC::StartDoc(const QString& name) {
    if (!printer_) return true;
    if (inDocument_) return false;
    // A new document starts clean; a failure of the one before must not stop it.
    failed_ = false;
    pagesStarted_ = 0;
    printer_->setDocName(name);
    if (!painter_.begin(printer_)) {
        failed_ = true;
        return false;
    }
    inDocument_ = true;
    return true;
}

bool QzDC::GoOn() {
    if (!printer_ || !inDocument_) return true;
    // Once failed_ is set the check is not asked again, so a cancel cannot be taken back within
    // the document.
    if (!failed_ && abortCheck_) {
        const int code = printer_->printerState() == QPrinter::Error ? kPrinterError : 0;
        if (abortCheck_(code) == 0) failed_ = true;
    }
    return !failed_;
}

bool QzDC::StartPage() {
    if (!printer_) return true;
    if (!inDocument_ || !GoOn()) return false;
    // The painter's begin opened the first page; every later page is asked for.
    if (pagesStarted_ > 0 && !printer_->newPage()) failed_ = true;
    // Counted after the test above, so a document of three pages calls newPage twice. Asking for
    // the first page as well would leave a blank one in front.
    ++pagesStarted_;
    if (printer_->printerState() == QPrinter::Error ||
        printer_->printerState() == QPrinter::Aborted)
        failed_ = true;
    return !failed_;
}

bool QzDC::EndPage() {
    if (!printer_) return true;
    // Ending a page does not advance the paper; the next StartPage does. What happens here is
    // another chance to cancel and to notice a printer error.
    if (!inDocument_ || !GoOn()) return false;
    if (printer_->printerState() == QPrinter::Error ||
        printer_->printerState() == QPrinter::Aborted)
        failed_ = true;
    return !failed_;
}

bool QzDC::EndDoc(bool abort) {
    if (!printer_) return true;
    if (!inDocument_) return false;
    // Cleared before the work, so a second EndDoc answers false and the destructor does not cancel
    // a document that has already ended.
    inDocument_ = false;
    if (abort) {
        bool aborted = printer_->abort();
        if (painter_.isActive()) painter_.end();
        // A PDF file cannot be cancelled half way: the cancelled document is
        // written out and then removed, so no partial print is left behind.
        if (!aborted && printer_->outputFormat() == QPrinter::PdfFormat)
            aborted = QFile::remove(printer_->outputFileName());
        return aborted || printer_->printerState() == QPrinter::Aborted;
    }
    // A spool that failed must not look finished: the painter's end, the
    // printer's state and the written file all have to agree.
    bool ok = painter_.isActive() ? painter_.end() : false;
    if (printer_->printerState() == QPrinter::Error ||
        printer_->printerState() == QPrinter::Aborted)
        ok = false;
    if (ok && !OutputComplete()) ok = false;
    if (!ok) failed_ = true;
    // failed_ also carries failures from earlier pages and a cancel by the abort check, so a
    // document that closes without error can still answer false.
    return ok && !failed_;
}

bool QzDC::OutputComplete() const {
    if (printer_->outputFormat() != QPrinter::PdfFormat) return true;
    // A PDF file ends with its end-of-file marker; a short or missing file
    // means the writes did not all reach the disk.
    const QString path = printer_->outputFileName();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    // Reads at most the last 32 bytes: a file of 1000 bytes is read from 968, one of 20 bytes from
    // 0.
    if (size < 6 || !file.seek(size - qMin<qint64>(size, 32))) return false;
    return file.readAll().contains("%%EOF");
}

QPainter* QzDC::GetPainter() {
    if (painter_.isActive()) return &painter_;
    // A printer's painter is begun by StartDoc alone; beginning one here would open a print job
    // outside a document.
    if (printer_ || !image_ || image_->isNull()) return nullptr;
    if (!painter_.begin(image_)) return nullptr;
    return &painter_;
}

void QzDC::EndPainting() {
    // An image must not be resized or replaced while a painter is active on it. A printer's
    // painter stays, since ending it would finish the job.
    if (!printer_ && painter_.isActive()) painter_.end();
}

void QzDC::DrawBlock(const QRect& dst, const QImage& block) {
    QPainter* painter = GetPainter();
    // GoOn comes last, so the abort check is not called for a block that would draw nothing. The
    // check can therefore run many times per page, once for each block of rows.
    if (!painter || dst.isEmpty() || block.isNull() || !GoOn()) return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Printed pictures keep their exact pixels: no lossy re-encoding of the
    // blocks into the print file.
    painter->setRenderHint(QPainter::LosslessImageRendering, kind_ == kPrinter);
    // Equal sizes are drawn at the top-left corner without scaling; otherwise the block is
    // stretched or shrunk to fill dst.
    if (dst.size() == block.size())
        painter->drawImage(dst.topLeft(), block);
    else
        painter->drawImage(dst, block);
    MarkDrawn(dst);
}

void QzDC::MarkDrawn(const QRect& rect) {
    // update only schedules a repaint, so several blocks drawn in a row can be shown by one paint
    // event.
    if (window_ && !rect.isEmpty()) window_->update(rect);
}
