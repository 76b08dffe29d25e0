// The document of the drive and folder tree. It holds nothing of its own:
// it is where a folder chosen in the tree goes to be opened in the folder
// index, so that the tree does not need to know who shows folders.
#pragma once

#include <QString>
#include <functional>

#include "platform/ui/QzDocument.h"

class QzXDiskTreeDoc : public QzDocument
{
public:
    using OpenHandler = std::function<void(const QString& folder, bool force)>;

    // Who opens folders: the application's folder index.
    void SetOpenHandler(OpenHandler handler) { open_ = std::move(handler); }

    // Opens folder in the folder index; force opens it again when the index
    // already shows it. An empty folder opens nothing.
    virtual void OpenFolder(const QString& folder, bool force);

private:
    OpenHandler open_;
};
