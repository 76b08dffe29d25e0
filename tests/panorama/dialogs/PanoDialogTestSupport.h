// Helpers of the panorama dialogs' tests: the application, pictures as the
// caller's image objects, message boxes answered and recorded, and a driver
// that acts on the modal dialog while it runs.
#pragma once

#include "core/image/QzXMemoryImage.h"
#include "framework/controls/QzMessageBox.h"
#include "panorama/PanoBuffer.h"
#include "tests/panorama/PanoTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

inline void PanoEnsureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "test_panorama_gui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
}

// The caller's pictures made from buffers.
struct PanoCallerPictures {
    std::vector<std::unique_ptr<QzXImage>> owned;
    std::vector<QzXImage*> pointers;
    void Add(const PanoBuffer& b) {
        auto picture = std::make_unique<QzXMemoryImage>();
        PanoBufferToImage(b, picture.get());
        pointers.push_back(picture.get());
        owned.push_back(std::move(picture));
    }
    void Add(std::unique_ptr<QzXImage> picture) {
        pointers.push_back(picture.get());
        owned.push_back(std::move(picture));
    }
    QzXImage** Array() { return pointers.data(); }
    int16_t Count() const { return static_cast<int16_t>(pointers.size()); }
};

// A picture whose reads fail.
class PanoUnreadablePicture : public QzXMemoryImage
{
public:
    int GetPixels(uint8_t*, size_t, const QzRect&, int, int) override { return -1; }
};

// A picture whose Create or PutPixels fail.
class PanoUnwritablePicture : public QzXMemoryImage
{
public:
    explicit PanoUnwritablePicture(bool failCreate) : failCreate_(failCreate) {}
    int Create(int type, int w, int h, const QzPalette* palette) override {
        return failCreate_ ? -1 : QzXMemoryImage::Create(type, w, h, palette);
    }
    int PutPixels(const uint8_t*, size_t, const QzRect&, int, int, int) override { return -1; }

private:
    bool failCreate_;
};

// Answers every message box with OK and keeps what it was asked.
class PanoRecordedBoxes
{
public:
    PanoRecordedBoxes() {
        previous_ = QzSetMessageBoxHandler([this](const QzMessageBoxRequest& request) {
            seen.push_back(request);
            return QMessageBox::Ok;
        });
    }
    ~PanoRecordedBoxes() { QzSetMessageBoxHandler(std::move(previous_)); }
    std::vector<QzMessageBoxRequest> seen;

private:
    QzMessageBoxHandler previous_;
};

// Calls step with the active modal dialog every few milliseconds while the
// object lives, until step answers true.
class PanoDialogDriver
{
public:
    explicit PanoDialogDriver(std::function<bool(QWidget*)> step) : step_(std::move(step)) {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != nullptr && step_(modal)) timer_.stop();
        });
        timer_.start();
    }

private:
    std::function<bool(QWidget*)> step_;
    QTimer timer_;
};

// Saves a picture of the window into $VP_PANO_SCREENSHOTS, when set, to look
// at the dialogs as a user sees them.
inline void PanoScreenshot(QWidget* window, const char* name) {
    const char* folder = std::getenv("VP_PANO_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0') return;
    window->repaint();
    window->grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
}

inline QAbstractButton* PanoButton(QWidget* dialog, const char* name) {
    return dialog->findChild<QAbstractButton*>(name);
}

// Reads a caller's picture back into a buffer.
inline bool PanoReadBack(QzXImage* picture, PanoBuffer* out) {
    return picture->GetWidth() > 0 && PanoBufferFromImage(picture, out) == 0;
}
