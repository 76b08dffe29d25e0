// The folder index window's document and view, as far as the shell needs
// them before the browser's contact sheets take their place: the document
// holds the folder shown, the view lists the folder's pictures and movies as
// icons and opens one on a double click.
#pragma once

#include <QString>

#include "platform/ui/QzDocument.h"
#include "platform/ui/QzView.h"

class QFileSystemModel;
class QListView;

class QzFolderIndexDocument : public QzDocument
{
public:
    // Shows folder; the window's title is the folder's path.
    bool OpenLocation(const QString& folder);
    const QString& GetLocation() const { return location_; }
    // Every view reads the folder again.
    void Refresh() { UpdateAllViews(nullptr); }

private:
    QString location_;
};

class QzFolderIndexView : public QzView
{
public:
    explicit QzFolderIndexView(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void OnUpdate(QzView* sender, long hint, void* hintObject) override;
    QListView* GetList() const { return list_; }

private:
    void ShowLocation();

    QFileSystemModel* model_;
    QListView* list_;
};
