// The picture window's view and frame. The view is the framework's image
// view (zoom, tools, selection outline, sound clip, context menu, the size
// in the status bar); the program's own part prints the picture through the
// program's print dialog and records the clip with the program's recorder.
// The frame always shows the zoom in its title, 100% included, so the user
// can tell a picture shown whole from one shown at its size.
#pragma once

#include <QString>

#include "framework/windows/QzXFrameWindows.h"
#include "framework/windows/QzXImageView.h"

class QzCVelmoraPrintDialog;
class VelmoraPrintPage;

class QzXVelmoraView : public QzXImageView
{
public:
    // The program's print dialog, for pictures.
    QzXPrintDialog* CreatePrintDialog() override;
    // Makes this view the filler of the program's print dialog's pages.
    void AttachPrintInfo(QzXPrintDialog* dialog) override;
    // Prints the top picture through the program's print dialog: one
    // picture per page or photo sizes, as the user lays it out. Without a
    // printer nothing happens (the command is disabled then).
    void Print() override;
    // Fills page with the top picture: the title with the header, the
    // shooting date stamped on a lone picture when asked for. 0, or 4 when
    // the page could not be printed.
    int PrintImagePage(QzCVelmoraPrintDialog& dialog, VelmoraPrintPage& page);
    static constexpr int kPrintFailed = 4;
    // The recorder dialog of the picture's clip; 1 when a clip was saved.
    int RecordSoundClip(QzXDocumentFile* file) override;
};

class QzXVelmoraFrameWindow : public QzXImageFrameWindow
{
public:
    // " (N%)" for every zoom, 1:1 included; empty without a view.
    QString GetTitleSuffix(QzXView* view) const override;
    // With "Image Window Size" 0 the picture is shown at 1:1 in a window cut
    // to the room there is; otherwise at the framework's fitting zoom.
    int GetIdealRect(const QRect& source, const QRect& limit, QRect* out) override;
    // Fitted again only while the window keeps its fitted size and zoom,
    // and then only when the setting asks for fitting and the last fit was
    // at 1:1; a window the user resized or zoomed is left alone.
    int NeedsFit() const override;
    void SetFittedRect(const QRect& rect) override;

private:
    QzXView* ActiveView() const;
    // Whether "Image Window Size" asks for fitted windows.
    static bool SettingFits();

    mutable bool frameworkFitted_ = false;  // the last fit was the framework's
    int fitNumerator_ = 0;                  // the zoom at the last fit
    int fitDenominator_ = 0;
};
