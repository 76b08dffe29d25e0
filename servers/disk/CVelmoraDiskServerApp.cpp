#include "servers/disk/CVelmoraDiskServerApp.h"

#include <new>

#include "imagefiles/bmp/QzXBMPImageDocFile.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/jpeg/QzXJFIFTemplateImageDocFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "imagefiles/movie/QzXQuickTimeDocFile.h"
#include "imagefiles/tiff/QzXTiffImageDocFile.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"
#include "servers/QzCatalogServerExports.h"
#include "servers/common/CCatalogEvents.h"
#include "servers/disk/CVelmoraCatalogManager.h"

namespace {

// Made when the module is loaded, freed when it is unloaded.
CVelmoraDiskServerApp theApp;

}  // namespace

CVelmoraDiskServerApp::CVelmoraDiskServerApp() {
    CCatalogEvents::Get();
    // The program normally has its resource module open already; a server
    // loaded without one brings its own, so its texts are there either way.
    m_resources.reset(QzResourceModule::OpenProgramModule());
    if (m_resources && !QzResourceModule::Current())
        QzResourceModule::SetCurrent(m_resources.get());
    m_kinds.RegisterKind(&QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile, QzDoc::kKindJpeg,
                         QzString(""), ".jpg");
    m_kinds.RegisterKind(&QzXTiffImageDocFile::CreateQzXTiffImageDocFile, QzDoc::kKindTiff,
                         QzString(""), ".tif");
    m_kinds.RegisterKind(&QzXBMPImageDocFile::CreateQzXBMPImageDocFile, QzDoc::kKindBmp,
                         QzString(""), ".bmp");
    m_kinds.RegisterKindWithStringId(&QzXQuickTimeDocFile::CreateQzXQuickTimeDocFile,
                                     QzDoc::kKindQuickTime, kIdsKindQuickTime, ".mov");
    m_manager.reset(new (std::nothrow) CVelmoraCatalogManager(m_kinds));
}

CVelmoraDiskServerApp::~CVelmoraDiskServerApp() {
    // The catalogs first: their threads still read documents of these kinds.
    m_manager.reset();
    if (m_resources && QzResourceModule::Current() == m_resources.get())
        QzResourceModule::SetCurrent(nullptr);
}

CCatalogManager* QzCatalogServerManager() { return theApp.Manager(); }

// ---- the folder server's own exports ----

QZCS_EXPORT int QzCS_CreateCatalogFromList(QzList* paths, int catalogId) {
    CVelmoraCatalogManager* manager = theApp.Manager();
    return manager ? manager->CreateCatalogFromList(paths, catalogId) : kQzCSFailed;
}

QZCS_EXPORT int QzCS_ImageChanged(int32_t key, QzString* newPath) {
    CVelmoraCatalogManager* manager = theApp.Manager();
    return manager ? manager->ImageChanged(key, newPath) : kQzCSFailed;
}

// The document-file kinds the server carries, for whoever needs a document
// of one of them made by the server's own code.
QZCS_EXPORT QzXDocumentFile* QzCS_CreateJPEGImageDocFile() {
    return QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile();
}
QZCS_EXPORT QzXDocumentFile* QzCS_CreateTiffImageDocFile() {
    return QzXTiffImageDocFile::CreateQzXTiffImageDocFile();
}
QZCS_EXPORT QzXDocumentFile* QzCS_CreateBMPImageDocFile() {
    return QzXBMPImageDocFile::CreateQzXBMPImageDocFile();
}
QZCS_EXPORT QzXDocumentFile* QzCS_CreateJFIFTemplateImageDocFile() {
    return QzXJFIFTemplateImageDocFile::CreateQzXJFIFTemplateImageDocFile();
}
QZCS_EXPORT QzXDocumentFile* QzCS_CreateQuickTimeDocFile() {
    return QzXQuickTimeDocFile::CreateQzXQuickTimeDocFile();
}
