// Shows a VR panorama movie in our panorama viewer, which the user turns
// with the mouse and the keys. The dialog sizes itself to the movie's view
// (7 around it sideways, 17 above and below) and keeps itself on the
// screen. A movie that cannot be read leaves an empty frame; the dialog
// still opens.
#pragma once

#include <QDialog>
#include <string>

class QFrame;
class QzVRPanoramaView;

class QzPlayVRMovieDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kIdMovieFrame = 1022;
    static constexpr int kTemplate = 945;
    static constexpr int kMarginX = 7;
    static constexpr int kMarginY = 17;

    // templateId 0 takes the VR dialog's own layout (945).
    QzPlayVRMovieDlg(const std::string& path, int templateId = 0, QWidget* parent = nullptr);

    // Builds and lays out; false for an empty path. exec() calls it when it
    // was not called before.
    virtual bool Start();
    int exec() override;

    int GetTemplateId() const { return m_templateId; }
    QzVRPanoramaView* View() const { return m_view; }
    // The frame around the view; its inside is the movie's rectangle.
    QFrame* Frame() const { return m_frame; }
    QRect MovieRect() const;

    // Where a window of that frame rectangle goes so that its top-left
    // corner is on the screen area.
    static QPoint KeptOnScreen(const QRect& frame, const QRect& screen);

protected:
    // Makes the frame at rect (the movie's rectangle) and opens the movie
    // in it; the movie's view size goes to *size (0 x 0 when it could not
    // be read).
    void OpenMovie(const QRect& rect, QSize* size);
    void SetMovieRect(const QRect& rect);
    // The window frame's extra size around the client area (none before a
    // window manager has decorated it).
    QSize Decorations() const;
    void KeepOnScreen();
    void moveEvent(QMoveEvent* event) override;

    std::string m_path;
    int m_templateId;
    bool m_started = false;
    QFrame* m_frame = nullptr;
    QzVRPanoramaView* m_view = nullptr;
};
