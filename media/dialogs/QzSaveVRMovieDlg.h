// The VR movie dialog with OK and Cancel under the movie: a new VR
// panorama is looked at here before it is saved. The dialog is as wide as
// the movie plus 7 on each side and the buttons a quarter of that wide.
#pragma once

#include "media/dialogs/QzPlayVRMovieDlg.h"

class QPushButton;

class QzSaveVRMovieDlg : public QzPlayVRMovieDlg
{
    Q_OBJECT
public:
    static constexpr int kTemplate = 944;

    explicit QzSaveVRMovieDlg(const std::string& path, QWidget* parent = nullptr);

    bool Start() override;

    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

private:
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
