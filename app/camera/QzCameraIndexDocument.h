// The camera index window's document and view, as far as the shell needs
// them before the camera's contact sheets take their place: the document
// holds the camera location shown and how many pictures the camera keeps
// there; the view says so in a line of text.
#pragma once

#include <QString>

#include "platform/ui/QzDocument.h"
#include "platform/ui/QzView.h"

class QLabel;
class QzXVelmoraCamera;

class QzCameraIndexDocument : public QzDocument
{
public:
    // The camera the pictures are counted on (not owned; null: none).
    void SetCamera(QzXVelmoraCamera* camera) { camera_ = camera; }

    // Counts the pictures at location ("\" or empty: the camera's root, or
    // all of them on a camera without folders); false when the camera does
    // not answer. The title names the location.
    bool OpenLocation(const QString& location, int subFolders);
    // Shows no pictures.
    void CloseCatalog();
    const QString& GetLocation() const { return location_; }
    // -1 while no catalog is open.
    int GetCount() const { return count_; }

private:
    QzXVelmoraCamera* camera_ = nullptr;
    QString location_;
    int count_ = -1;
};

class QzCameraIndexView : public QzView
{
public:
    explicit QzCameraIndexView(QWidget* parent = nullptr);

    void OnInitialUpdate() override { ShowCount(); }
    void OnUpdate(QzView*, long, void*) override { ShowCount(); }
    QLabel* GetLabel() const { return label_; }

private:
    void ShowCount();

    QLabel* label_;
};
