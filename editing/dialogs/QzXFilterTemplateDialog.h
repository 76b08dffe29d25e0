// The template picker: a list of the 640 x 480 RGB template pictures of a
// folder beside a preview of the photo inside the chosen template, where the
// user zooms and drags the photo within the template's window.
//
// The list shows only files that open as 640 x 480 RGB pictures. The folder
// scan looks at regular files with picture extensions below a size cap, so
// a pipe, a device or a huge file in the folder never holds the dialog up.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QPushButton;
class QScrollBar;
class QzXFileManagerList;
class QzXImage;
class QzXImageDocFile;
class QzXTemplateImage;
class QzXTmmImage;

class QzXFilterTemplateDialog : public QDialog
{
    Q_OBJECT
public:
    // Mouse modes of the photo area.
    enum Mode { kZoomOut = 0, kZoomIn = 1, kMove = 2 };
    static constexpr int kCellWidth = 96;
    static constexpr int kCellHeight = 72;
    static constexpr int kCellMargin = 16;
    // Files larger than this are never opened as templates: a template is a
    // 640 x 480 picture, a few hundred kilobytes as JPEG, under 1 MB raw.
    static constexpr qint64 kMaxTemplateFileBytes = 8 * 1024 * 1024;

    // templ receives the chosen template and the photo's placement (not
    // owned; null leaves the dialog unable to use a template). kinds opens
    // the folder's files; null: the application's kinds.
    QzXFilterTemplateDialog(QzXTemplateImage* templ, QzXImage* photo,
                            const QzXFileManagerList* kinds = nullptr, QWidget* parent = nullptr);
    ~QzXFilterTemplateDialog() override;

    // The folder the browse button chose last in this run of the program;
    // empty at first. The dialog opens on it.
    static QString LastFolder();
    static void SetLastFolder(const QString& folder);
    // The folder the picker opens when none was chosen: templates/ in the
    // program folder.
    static QString DefaultFolder();

    // Reads the template folder again and selects the first template.
    void Scan();
    // Puts the photo into the selected template and shows it.
    void UseSelected();
    // Lets the user pick another template folder and scans it.
    void Browse();
    void SetMode(int mode);

    int Mode() const { return mode_; }
    int Count() const { return int(files_.size()); }
    int VisibleRows() const { return visibleRows_; }
    int FirstVisible() const { return firstVisible_; }
    int Selected() const { return selected_; }
    void SetSelected(int index);
    bool TemplateAttached() const { return attached_; }
    const QString& TemplateFolder() const { return folder_; }
    // The full path of the listed template at index.
    QString FileAt(int index) const;
    // Where the preview is drawn in the photo area, and its scale.
    QRect DrawingRect() const { return drawing_; }
    double PreviewScale() const { return scale_; }
    // The cell of list index, in the list area's coordinates; empty outside
    // the visible rows.
    QRect CellRect(int index) const;

    QWidget* PhotoArea() const { return photoArea_; }
    QWidget* ListArea() const { return listArea_; }
    QScrollBar* ScrollBar() const { return scrollBar_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* UseButton() const { return use_; }
    QPushButton* BrowseButton() const { return browse_; }
    QAbstractButton* ModeButton(int mode) const;

    // Drawing and mouse handling of the two areas.
    void PaintPhoto(QPainter& painter);
    void PaintList(QPainter& painter);
    void PhotoPress(QPoint point);
    void PhotoMove(QPoint point);
    void PhotoRelease();
    void ListPress(QPoint point, bool doubleClick);

protected:
    void changeEvent(QEvent* event) override;

private:
    void ClearFiles();
    void FitPicture(int width, int height);
    void UpdateScrollBar();
    void ScrollTo(int first);
    void RebuildModeIcons();
    // The photo-area point in the template's window coordinates; false
    // outside the drawing rectangle.
    bool ToWindowPoint(QPoint point, QPoint* out) const;
    void InvalidatePhoto();

    QzXTemplateImage* template_;       // not owned
    QzXImage* photo_;                  // not owned
    const QzXFileManagerList* kinds_;  // not owned
    std::vector<std::unique_ptr<QzXImageDocFile>> files_;
    QzXTmmImage* work_ = nullptr;  // the placed photo; the template picture owns it once given
    int mode_ = -1;
    int visibleRows_ = 0;
    int firstVisible_ = 0;
    int selected_ = -1;
    bool attached_ = false;
    bool dragging_ = false;
    QPoint dragPoint_;
    QString folder_;
    QRect drawing_;  // photo-area coordinates
    double scale_ = 1.0;
    QImage shown_;  // the preview as drawn last; redrawn when it changes

    QWidget* photoArea_ = nullptr;
    QWidget* listArea_ = nullptr;
    QScrollBar* scrollBar_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* use_ = nullptr;
    QPushButton* browse_ = nullptr;
    QButtonGroup* modes_ = nullptr;
};
