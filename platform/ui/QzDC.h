// A drawing surface: what a display context draws pictures and text on. It
// stands over one of three devices, none of which it owns:
//
//  - a window's persistent surface image, which may be drawn at any time (not
//    only inside paint events); what is drawn is marked on the window, whose
//    paintEvent blits the surface (see QzWindowSurface);
//  - a printer, page by page between StartDoc and EndDoc;
//  - a plain memory image.
//
// Units are whole device pixels with a device-pixel ratio of 1. On a printer
// the origin is the corner of the printable area, as the page geometry of the
// print code expects; the paper size and the printable area's offset on the
// paper are answered apart.
//
// Pictures arrive as blocks of rows: each block is drawn with one drawImage,
// smooth scaling off, so enlargements replicate pixels exactly.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

class QPrinter;
class QWidget;

class QzDC
{
public:
    enum Kind { kMemory, kWindow, kPrinter };

    // Over a memory image; image must outlive the surface.
    explicit QzDC(QImage* image);
    // Over a window's surface image: drawing also schedules a repaint of the
    // drawn rectangle of window.
    QzDC(QImage* surface, QWidget* window);
    // Over a printer; printer must outlive the surface.
    explicit QzDC(QPrinter* printer);
    // Ends painting; a printer document still open is aborted.
    ~QzDC();
    QzDC(const QzDC&) = delete;
    QzDC& operator=(const QzDC&) = delete;

    Kind GetKind() const { return kind_; }
    QPrinter* GetPrinter() const { return printer_; }
    // The device, for measuring text at its resolution; null for a null image.
    QPaintDevice* GetDevice() const;

    // The drawable area in device pixels (a printer's printable area).
    int GetWidth() const;
    int GetHeight() const;
    // Dots per inch across; images answer the resolution stored in them.
    int GetResolution() const;
    // The whole paper and the printable area's corner on it; images answer
    // their own size and 0.
    int GetPhysicalWidth() const;
    int GetPhysicalHeight() const;
    int GetPhysicalOffsetX() const;
    int GetPhysicalOffsetY() const;
    // True for a printer set to print in grey only.
    bool IsMonochrome() const;

    // The document and its pages. Printers only: images answer true. Each
    // answers false when the printer refused or failed; once a printer has
    // failed, every later call answers false.
    bool StartDoc(const QString& name);
    bool StartPage();
    bool EndPage();
    // Ends (abort false) or cancels the document. Ending checks the
    // printer's own state and, for PDF files, that the file was written whole.
    bool EndDoc(bool abort);
    bool IsInDocument() const { return inDocument_; }

    // What a printer document asks, at every page call and every block drawn,
    // whether to go on: called with 0, or with kPrinterError while the
    // printer reports an error. When it answers 0 the document has failed:
    // nothing more is drawn, page calls and the end answer false, and
    // EndDoc(true) cancels it. The check is how a cancel in the progress
    // dialog reaches a job that is spooling. Null: no check.
    using AbortCheck = int (*)(int errorCode);
    static constexpr int kPrinterError = -1;
    void SetAbortCheck(AbortCheck check) { abortCheck_ = check; }
    AbortCheck GetAbortCheck() const { return abortCheck_; }

    // The active painter on the device, or null when there is none (a printer
    // outside its document, a null image). Drawing through it must be
    // reported with MarkDrawn for windows to repaint.
    QPainter* GetPainter();
    // Ends the painter of an image, so that the image can be resized or
    // handed elsewhere; the next drawing begins a new one.
    void EndPainting();

    // Draws block into dst, scaled when their sizes differ (pixels are
    // replicated or dropped, never blended). Nothing without a painter.
    void DrawBlock(const QRect& dst, const QImage& block);
    // A rectangle was drawn: a window repaints it.
    void MarkDrawn(const QRect& rect);

private:
    // Whether the printer's output is present and complete after the end.
    bool OutputComplete() const;
    // False once a printer document has failed; asks the abort check first.
    bool GoOn();

    Kind kind_;
    QImage* image_ = nullptr;      // memory and window surfaces; not owned
    QWidget* window_ = nullptr;    // window surfaces; not owned
    QPrinter* printer_ = nullptr;  // not owned
    QPainter painter_;
    bool inDocument_ = false;  // printers: between StartDoc and EndDoc
    int pagesStarted_ = 0;     // printers: pages of the open document
    bool failed_ = false;      // printers: a call of this document failed
    AbortCheck abortCheck_ = nullptr;
};
