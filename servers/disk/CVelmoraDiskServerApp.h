// The folder server module's one application object, made when the broker
// loads the module and freed when it unloads it: the catalog manager, the
// server's own registry of document-file kinds (JPEG, TIFF, BMP, QuickTime
// movie, in that order) and the resource module its texts come from.
#pragma once

#include <memory>

#include "imagefiles/docfiles/QzXFileManagerList.h"

class CVelmoraCatalogManager;
class QzResourceModule;

class CVelmoraDiskServerApp
{
public:
    CVelmoraDiskServerApp();
    ~CVelmoraDiskServerApp();
    CVelmoraDiskServerApp(const CVelmoraDiskServerApp&) = delete;
    CVelmoraDiskServerApp& operator=(const CVelmoraDiskServerApp&) = delete;

    // Null when it could not be made.
    CVelmoraCatalogManager* Manager() const { return m_manager.get(); }
    const QzXFileManagerList& Kinds() const { return m_kinds; }

private:
    QzXFileManagerList m_kinds;
    std::unique_ptr<QzResourceModule> m_resources;  // null when it did not load
    std::unique_ptr<CVelmoraCatalogManager> m_manager;
};
