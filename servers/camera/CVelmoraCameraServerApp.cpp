// The camera server module's one application object, made when the broker
// loads the module and freed when it unloads it: the catalog manager, the
// server's own registry of document-file kinds (JPEG, TIFF) and the resource
// module its texts come from; and the exports that hand the server the
// program's camera object.
#include <memory>
#include <new>

#include "camera/QzCameraHost.h"
#include "camera/QzXVelmoraCamera.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "imagefiles/tiff/QzXTiffImageDocFile.h"
#include "resources/QzResourceModule.h"
#include "servers/QzCatalogServerExports.h"
#include "servers/camera/CVelmoraCameraCatalogManager.h"
#include "servers/common/CCatalogEvents.h"

namespace {

class CVelmoraCameraServerApp
{
public:
    CVelmoraCameraServerApp() {
        CCatalogEvents::Get();
        // The program normally has its resource module open already; a
        // server loaded without one brings its own.
        m_resources.reset(QzResourceModule::OpenProgramModule());
        if (m_resources && !QzResourceModule::Current())
            QzResourceModule::SetCurrent(m_resources.get());
        m_kinds.RegisterKind(&QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile, QzDoc::kKindJpeg,
                             QzString(""), ".jpg");
        m_kinds.RegisterKind(&QzXTiffImageDocFile::CreateQzXTiffImageDocFile, QzDoc::kKindTiff,
                             QzString(""), ".tif");
        m_manager.reset(new (std::nothrow) CVelmoraCameraCatalogManager(m_kinds));
    }
    ~CVelmoraCameraServerApp() {
        m_manager.reset();
        if (m_resources && QzResourceModule::Current() == m_resources.get())
            QzResourceModule::SetCurrent(nullptr);
    }
    CVelmoraCameraServerApp(const CVelmoraCameraServerApp&) = delete;
    CVelmoraCameraServerApp& operator=(const CVelmoraCameraServerApp&) = delete;

    CVelmoraCameraCatalogManager* Manager() const { return m_manager.get(); }

private:
    QzXFileManagerList m_kinds;
    std::unique_ptr<QzResourceModule> m_resources;
    std::unique_ptr<CVelmoraCameraCatalogManager> m_manager;
};

CVelmoraCameraServerApp theApp;

}  // namespace

CCatalogManager* QzCatalogServerManager() { return theApp.Manager(); }

QZCS_EXPORT void QzCS_SetPhotoDevice(QzXVelmoraCamera* camera) {
    if (CVelmoraCameraCatalogManager* manager = theApp.Manager()) manager->SetCamera(camera);
}

// A camera object made and freed by the server's own code, for a caller that
// has none; the program makes its own and hands it over instead.
QZCS_EXPORT QzXVelmoraCamera* QzCS_CreatePhotoDevice() {
    static QzCameraSystemHost host;
    return new (std::nothrow) QzXVelmoraCamera(host);
}

QZCS_EXPORT void QzCS_DestroyPhotoDevice(QzXVelmoraCamera* camera) { delete camera; }
