/*
 * Serves catalogs made from folders or from lists of paths on disk. Filling opens each file as a
 * picture or movie document and hands it to a catalog cache, which gives it a key; later calls
 * find the catalog from the key, then the document, and read or change its file. Property reads
 * hold the catalog's document mutex, because the documents are shared. Deleting puts the catalog
 * to sleep first, moves the file to the trash and only then drops the entry. Questions and notices
 * to the user appear as message boxes over the active window.
 */
#include "servers/disk/CVelmoraCatalogManager.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/base/QzList.h"
#include "core/base/QzPathName.h"
#include "core/threads/QzThreadPool.h"
#include "framework/controls/QzMessageBox.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/docfiles/QzXUnreadableDocFile.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "platform/shell/QzFileOperations.h"
#include "platform/shell/QzShellPrompter.h"
#include "resources/QzStringIds.h"
#include "servers/QzCatalogServerInterface.h"
#include "servers/common/CVelDiskCatalogNewDialog.h"
#include "servers/disk/CVelDiskPictureFacts.h"
#include "servers/disk/CVelmoraDiskCatalogImageCache.h"

namespace {

// The folder server's texts that take a file's name where "%1" stands.
QString TextWithName(unsigned id, const char* name) {
    QzString format;
    format.LoadResourceString(id);
    QString text = QString::fromUtf8(format.GetText());
    // By hand rather than through a format: a name may hold '%'.
    const int at = text.indexOf(QStringLiteral("%1"));
    // Only the first "%1" is replaced, and a text without one comes back unchanged. The name is
    // read as UTF-8.
    if (at >= 0) text.replace(at, 2, QString::fromUtf8(name));
    return text;
}

// Windows exist only under a QApplication; with a plain QCoreApplication, or none, the answer is
// null. It can also be null when no window of the program is active, so users of the result must
// allow for that.
QWidget* MainWindow() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeWindow()
                                                                     : nullptr;
}

// The main window's title up to its first '-': the program's name.
QString MessageTitle(QWidget* owner) {
    if (!owner) return QString();
    const QString title = owner->window()->windowTitle();
    // "Album - Holiday" gives "Album". A title without a dash is used whole.
    const int dash = title.indexOf(QLatin1Char('-'));
    return (dash < 0 ? title : title.left(dash)).trimmed();
}

// Asks whether the read-only file may be deleted all the same.
bool MayDeleteReadOnly(const QzPathName& path) {
    QzMessageBoxRequest request;
    request.owner = MainWindow();
    request.title = MessageTitle(request.owner);
    request.text = TextWithName(kIdsDeleteReadOnly, path.GetFileName().GetText());
    request.icon = QMessageBox::Question;
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    return QzMessageBox(request) == QMessageBox::Yes;
}

// The question of the trash that cannot take a file, in a message box.
class CVelDiskPrompter : public QzShellPrompter
{
public:
    bool Ask(Question question, const std::string& path) override {
        // Every other question is answered no without a box, so this prompter agrees to nothing
        // but what the user has confirmed.
        if (question != Question::DeleteForGood) return false;
        QzMessageBoxRequest request;
        request.owner = MainWindow();
        request.title = MessageTitle(request.owner);
        request.text = TextWithName(kIdsDeleteForGood, path.c_str());
        request.icon = QMessageBox::Warning;
        request.buttons = QMessageBox::Yes | QMessageBox::No;
        return QzMessageBox(request) == QMessageBox::Yes;
    }
};

// The names of a folder's entries that do not begin with '.', sorted so a
// catalog lists a folder the same way every time; false when the folder
// cannot be listed.
bool ListFolder(const std::string& folder, std::vector<std::string>* names) {
    // Leaving out names with a leading '.' also drops "." and "..", without which a scan with
    // subfolders would enter the same folder again and again. Names are added to the list, so the
    // caller passes an empty one.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') names->emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names->begin(), names->end());
    return true;
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder.size() > 1 && folder.back() == '/' ? folder + name : folder + "/" + name;
}

QzXFile* FileOf(QzXDocumentFile* document) { return document ? document->GetFile() : nullptr; }

const QzPathName* PathOf(QzXDocumentFile* document) {
    QzXFile* file = FileOf(document);
    return file ? file->GetPathName() : nullptr;
}

}  // namespace

CVelmoraCatalogManager::CVelmoraCatalogManager(const QzXFileManagerList& kinds) : m_kinds(kinds) {
    m_identificationId = kIdsFolderServerType;
}

CVelmoraCatalogManager::~CVelmoraCatalogManager() = default;

// The cast is unchecked and relies on this manager adding only CVelmoraDiskCatalogImageCache
// objects, as BuildCatalog and CreateCatalogFromList do. An unknown id must be tested for as null
// by the caller.
CVelmoraDiskCatalogImageCache* CVelmoraCatalogManager::DiskCatalog(int catalogId) {
    return static_cast<CVelmoraDiskCatalogImageCache*>(FindCatalog(catalogId));
}

// Tries the picture kinds first and the movie kinds only when none of them takes the file; null
// means neither did. The caller owns the document. The file object lives only for this call.
QzXDocumentFile* CVelmoraCatalogManager::OpenPictureOrMovie(const char* path) const {
    QzXDiskFile file(path);
    QzXDocumentFile* document = m_kinds.OpenDocumentFile(&file, QzDoc::kMaskPictures, 1, 1);
    if (!document) document = m_kinds.OpenDocumentFile(&file, QzDoc::kMaskMovies, 1, 1);
    return document;
}

int CVelmoraCatalogManager::CreateCatalog(int flags, int catalogId) {
    CVelDiskCatalogNewDialog picker(flags);
    QzString folder;
    if (picker.RunAndGetFolder(&folder) != 1) return kCatalogFailed;
    int result = BuildCatalog(folder, catalogId, 0);
    // The count goes up only for a catalog that was really made; a cancelled picker or an
    // unreadable folder leaves it alone.
    if (result == kCatalogOk) ++m_catalogCount;
    return result;
}

int CVelmoraCatalogManager::CreateCatalogOnLocation(QzString* location, int catalogId,
                                                    int subFolders) {
    if (!location) return kCatalogFailed;
    int result = BuildCatalog(*location, catalogId, subFolders);
    if (result == kCatalogOk) ++m_catalogCount;
    return result;
}

// Takes the document over in every case: the catalog keeps it, or it is deleted here, so the
// caller must not use it after false. False also tells the caller to stop filling. The user is
// told only when the catalog is full; other failures stay silent. With fileStamp the file time the
// caller has already read is passed along.
bool CVelmoraCatalogManager::AddToCatalog(CVelmoraDiskCatalogImageCache* catalog,
                                          QzXDocumentFile* document, const time_t* fileStamp) {
    const int32_t key =
        fileStamp ? catalog->AddImage(document, *fileStamp) : catalog->AddImage(document);
    if (key != -1) return true;
    delete document;
    if (catalog->IsFull()) {
        QzString text;
        text.LoadResourceString(kIdsCatalogFull);
        QzMessageBoxRequest request;
        request.owner = MainWindow();
        request.title = MessageTitle(request.owner);
        request.text =
            QString::fromUtf8(text.GetText())
                .replace(QStringLiteral("%d"), QString::number(CCatalogImageCache::kMaxPictures));
        request.icon = QMessageBox::Information;
        QzMessageBox(request);
    }
    return false;
}

// False means stop the whole filling, and each level of the recursion passes it up at once. A
// subfolder that cannot be listed therefore answers true, so that its neighbours are still read.
bool CVelmoraCatalogManager::ScanFolder(const std::string& folder, bool recurse,
                                        CVelmoraDiskCatalogImageCache* catalog) {
    std::vector<std::string> names;
    if (!ListFolder(folder, &names)) return true;
    // What one file turned out to be. The pool's workers look at a run of
    // files side by side (reading each picture's header is most of the
    // work); the run then joins the catalog in the folder's order, each file
    // told to the progress, which may stop the filling there.
    struct Looked {
        struct stat st {
        };
        bool found = false;
        std::unique_ptr<QzXDocumentFile> document;
    };
    // Limits how many documents wait outside the catalog at one time, and how long the progress
    // goes without news. A folder of 300 names is read in runs of 128, 128 and 44.
    constexpr size_t kRun = 128;
    int32_t files = 0;
    std::vector<Looked> run;
    for (size_t first = 0; first < names.size(); first += kRun) {
        const size_t count = std::min(kRun, names.size() - first);
        // clear before resize gives every slot a fresh start; resize alone would keep the entries
        // of the run before.
        run.clear();
        run.resize(count);
        // Each worker writes only its own run[i], so the slots need no lock. The catalog and
        // m_filesRead are left to the loop after it, which relies on all workers being done when
        // ForEachIndex returns.
        QzThreadPool::Shared().ForEachIndex(count, [&](size_t i) {
            Looked& looked = run[i];
            const std::string path = Joined(folder, names[first + i]);
            // stat follows symbolic links, so a link counts as what it points at. A link to
            // nothing is not found and is skipped below.
            looked.found = ::stat(path.c_str(), &looked.st) == 0;
            // Pipes, sockets and devices are no pictures, and opening one
            // could wait for ever.
            if (!looked.found || !S_ISREG(looked.st.st_mode)) return;
            QzXDocumentFile* document = OpenPictureOrMovie(path.c_str());
            // A file that is neither picture nor movie still gets a document, so it keeps its
            // place in the catalog. If even that cannot be made, the loop below records its path
            // with AddNonImage.
            if (!document)
                document = QzXUnreadableDocFile::Create(m_kinds, QzXDiskFile(path.c_str()));
            looked.document.reset(document);
        });
        for (size_t i = 0; i < count; ++i) {
            Looked& looked = run[i];
            if (!looked.found) continue;
            const std::string path = Joined(folder, names[first + i]);
            if (S_ISDIR(looked.st.st_mode)) {
                // Subfolders are entered where their name stands in the sorted order, in the
                // middle of this folder's run. Documents of the run not yet added are freed by
                // their unique_ptr when the scan stops here.
                if (recurse && !ScanFolder(path, true, catalog)) return false;
                continue;
            }
            if (!S_ISREG(looked.st.st_mode)) continue;
            ++files;
            // m_filesRead goes on across subfolders, while files counts this folder alone. The
            // file is counted before it is added, so unreadable files move the progress too.
            if (!LoadGoesOn(++m_filesRead)) return false;
            if (!looked.document) {
                catalog->AddNonImage(QzString(path.c_str()), looked.st.st_mtime);
                continue;
            }
            const time_t stamp = looked.st.st_mtime;
            // release comes first because AddToCatalog deletes a document it cannot add; a
            // unique_ptr still holding it would delete it a second time.
            if (!AddToCatalog(catalog, looked.document.release(), &stamp)) return false;
        }
    }
    catalog->SetExpectedFileCount(files);
    return true;
}

int CVelmoraCatalogManager::BuildCatalog(QzString location, int catalogId, int subFolders) {
    ConnectionLost() = 0;
    const std::string folder = location.GetText();
    // A folder that cannot be read gives no catalog, not an empty one that
    // would look like a folder without pictures.
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir) return kCatalogFailed;
    ::closedir(dir);
    // With nothrow a lack of memory gives null, which the next line turns into a failure instead
    // of an exception.
    auto* catalog = new (std::nothrow) CVelmoraDiskCatalogImageCache(catalogId, location, this);
    if (!catalog) return kCatalogFailed;
    catalog->SetSubFolders(subFolders != 0);
    AddCatalog(catalog);
    m_filesRead = 0;
    // The result is left aside on purpose of the return below: a filling that was stopped, or a
    // catalog that became full, keeps the pictures added so far and counts as made. AddCatalog has
    // already taken the catalog in, so it is not freed here.
    ScanFolder(folder, subFolders != 0, catalog);
    return kCatalogOk;
}

int CVelmoraCatalogManager::CreateCatalogFromList(QzList* paths, int catalogId) {
    // Having no list is treated like an empty one: nothing is made and the answer is still
    // kCatalogOk.
    if (!paths) return kCatalogOk;
    CVelmoraDiskCatalogImageCache* catalog = nullptr;
    for (int i = 0; i < paths->GetCount(); ++i) {
        auto* path = static_cast<QzString*>(paths->GetAt(i));
        if (!path) continue;
        struct stat st;
        // Missing paths, folders and devices are passed over without a word, and the rest of the
        // list goes on.
        if (::stat(path->GetText(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        QzXDocumentFile* document = OpenPictureOrMovie(path->GetText());
        // Unlike the folder scan, a listed file that cannot be read leaves no entry.
        if (!document) continue;
        // The catalog is made with the first file that opens, so a list without a usable file adds
        // no empty catalog. Its location is empty because the files may come from different
        // folders.
        if (!catalog) {
            catalog =
                new (std::nothrow) CVelmoraDiskCatalogImageCache(catalogId, QzString(""), this);
            if (!catalog) {
                delete document;
                break;
            }
            AddCatalog(catalog);
        }
        // The document is already deleted when this fails, so the loop can simply end; pictures
        // added before it stay.
        if (!AddToCatalog(catalog, document)) break;
    }
    return kCatalogOk;
}

int CVelmoraCatalogManager::CatalogIdentificationString(int catalogId, QzString* out) {
    CCatalogImageCache* catalog = FindCatalog(catalogId);
    if (!catalog) return kCatalogFailed;
    *out = catalog->Location();
    // A catalog made from a list has an empty location, so it answers kCatalogFailed although it
    // exists.
    return out->IsEmpty() ? kCatalogFailed : kCatalogOk;
}

int CVelmoraCatalogManager::GenerateThumbnails(int catalogId, int background) {
    CVelmoraDiskCatalogImageCache* catalog = DiskCatalog(catalogId);
    if (!catalog) return kCatalogFailed;
    // In the background the call only starts the thread and returns; otherwise the thumbnails are
    // made within this call.
    if (background)
        catalog->StartThumbnailThread();
    else
        catalog->MakeMissingThumbnails();
    return kCatalogOk;
}

int CVelmoraCatalogManager::ImageCreationTime(int32_t key, int32_t* time) {
    QzXDocumentFile* document = ImageDocFile(key);
    // FileOf accepts a null document, so this one test covers both an unknown key and a document
    // without a file.
    if (!FileOf(document) || !time) return kCatalogFailed;
    *time = static_cast<int32_t>(document->GetFileCreationTime());
    return kCatalogOk;
}

int CVelmoraCatalogManager::ImageFileSize(int32_t key, int* out) {
    QzXDocumentFile* document = ImageDocFile(key);
    if (!FileOf(document)) return kCatalogFailed;
    // The size is capped instead of wrapping into a negative number: a file of 3,221,225,472 bytes
    // answers 2,147,483,647.
    const uint64_t size = document->GetFileSize();
    *out = size > INT32_MAX ? INT32_MAX : static_cast<int>(size);
    return kCatalogOk;
}

int CVelmoraCatalogManager::ImageIsProtected(int32_t key, uint8_t* out) {
    QzXFile* file = FileOf(ImageDocFile(key));
    if (!file || !out) return kCatalogFailed;
    *out = file->IsReadOnly() ? 1 : 0;
    return kCatalogOk;
}

int CVelmoraCatalogManager::ImageProtect(int32_t key, int protect) {
    QzXFile* file = FileOf(ImageDocFile(key));
    if (!file) return kCatalogFailed;
    // Both calls answer nonzero for success, the opposite of the catalog results, hence the turn
    // in the next line.
    const int done = protect ? file->SetReadOnly() : file->ClearReadOnly();
    return done ? kCatalogOk : kCatalogFailed;
}

int CVelmoraCatalogManager::ImageChanged(int32_t key, QzString* newPath) {
    // A renamed picture keeps its place in the catalog under its new path,
    // so the index shows the new name without reading the folder again.
    CVelmoraDiskCatalogImageCache* catalog = DiskCatalog(QzCSCatalogOfKey(key));
    QzXDocumentFile* document = catalog ? catalog->GetDocFile(key) : nullptr;
    if (!document || !newPath || newPath->IsEmpty()) return kCatalogFailed;
    bool renamed = false;
    {
        // The lock ends with this block. Opening the file again, replacing the document and
        // telling the windows all run without it, so code called there can take this mutex, which
        // may not be locked twice by one thread.
        std::lock_guard<std::mutex> lock(catalog->DocumentMutex());
        if (document->IsFileBorrowed()) return kCatalogFailed;
        const QzPathName* oldPath = PathOf(document);
        // A document without a path counts as renamed and simply gets the new file attached.
        if (!oldPath || std::string(oldPath->GetText()) != newPath->GetText()) {
            const QzXDiskFile file(newPath->GetText());
            document->AttachFile(&file);
            renamed = true;
        }
    }
    if (!renamed) {
        // The same path: the picture itself was rewritten (turned, resized).
        // What the document read of the old file (header, thumbnail, where
        // its parts lay) no longer holds, so a fresh document takes its place
        // and its thumbnail is made again.
        QzXDocumentFile* fresh = OpenPictureOrMovie(newPath->GetText());
        // If the rewritten file cannot be opened, the old document stays in place and no window is
        // told of a change.
        if (!fresh) return kCatalogFailed;
        catalog->ReplaceDocFile(key, fresh);
    }
    // The windows showing the catalog draw the picture again.
    FireModified(key);
    return kCatalogOk;
}

int CVelmoraCatalogManager::ImageProperty(int32_t key, int property, QzString* out,
                                          QzString* format) {
    // The file name is answered before the mutex is taken, and PropertyText has no row for it.
    if (property == 10) return ImageFileName(key, out);
    CVelmoraDiskCatalogImageCache* catalog = DiskCatalog(QzCSCatalogOfKey(key));
    QzXDocumentFile* document = catalog ? catalog->GetDocFile(key) : nullptr;
    if (!document) {
        *out = QzString("");
        return kCatalogFailed;
    }
    // Held until the text is complete, since PropertyText may open the document and follows
    // pointers into its properties.
    std::lock_guard<std::mutex> lock(catalog->DocumentMutex());
    return CVelDiskFacts::PropertyText(document, property, out, format);
}

// Each output is written only when its property exists, so callers must set all three beforehand.
// Flash and macro become 1 for a stored 1 and 0 for anything else; quality is passed on as the
// stored number, cut to 16 bits.
int CVelmoraCatalogManager::ImageModeInfo(int32_t key, uint8_t* flash, uint8_t* macro,
                                          uint16_t* quality) {
    CVelmoraDiskCatalogImageCache* catalog = DiskCatalog(QzCSCatalogOfKey(key));
    QzXDocumentFile* document = catalog ? catalog->GetDocFile(key) : nullptr;
    if (!document || document->IsMovie()) return kCatalogFailed;
    std::lock_guard<std::mutex> lock(catalog->DocumentMutex());
    int result = kCatalogFailed;
    // v has a value only after ValueAt answered true, so the tests below look at result before
    // they look at v.
    double v;
    if (const QzXImageFileProperty* p = CVelDiskFacts::Find(document, CVelDiskFacts::kFlash)) {
        result = CVelDiskFacts::ValueAt(p, 0, &v) ? kCatalogOk : kCatalogFailed;
        *flash = result == kCatalogOk && v == 1 ? 1 : 0;
    }
    if (const QzXImageFileProperty* p = CVelDiskFacts::Find(document, CVelDiskFacts::kMakerMacro)) {
        result = CVelDiskFacts::ValueAt(p, 0, &v) ? kCatalogOk : kCatalogFailed;
        *macro = result == kCatalogOk && v == 1 ? 1 : 0;
    }
    if (const QzXImageFileProperty* p = CVelDiskFacts::Find(document, QzProp::kMakerQuality)) {
        result = CVelDiskFacts::ValueAt(p, 0, &v) ? kCatalogOk : kCatalogFailed;
        if (result == kCatalogOk) *quality = static_cast<uint16_t>(v);
    }
    return result;
}

int CVelmoraCatalogManager::ImagePanoramaInfo(int32_t key, int* position, int* direction) {
    CVelmoraDiskCatalogImageCache* catalog = DiskCatalog(QzCSCatalogOfKey(key));
    QzXDocumentFile* document = catalog ? catalog->GetDocFile(key) : nullptr;
    if (!document) return kCatalogFailed;
    std::lock_guard<std::mutex> lock(catalog->DocumentMutex());
    uint32_t mode[3];
    // Stored values of 3, 2, 1 give position 2 and direction 1. For any other mode the outputs
    // stay as they were.
    if (!CVelDiskFacts::PictureMode(document, mode) || mode[0] != CVelDiskFacts::kModePanorama)
        return kCatalogFailed;
    *position = static_cast<int>(mode[1]);
    *direction = static_cast<int>(mode[2]);
    return kCatalogOk;
}

int CVelmoraCatalogManager::ImageSequenceInfo(int32_t key, int* number) {
    CVelmoraDiskCatalogImageCache* catalog = DiskCatalog(QzCSCatalogOfKey(key));
    QzXDocumentFile* document = catalog ? catalog->GetDocFile(key) : nullptr;
    if (!document) return kCatalogFailed;
    std::lock_guard<std::mutex> lock(catalog->DocumentMutex());
    uint32_t mode[3];
    // Both sequence modes keep their number in the second value, so 1, 5, 0 answers 5.
    if (!CVelDiskFacts::PictureMode(document, mode) ||
        (mode[0] != CVelDiskFacts::kModeSequence && mode[0] != CVelDiskFacts::kModeSequence2))
        return kCatalogFailed;
    *number = static_cast<int>(mode[1]);
    return kCatalogOk;
}

// Expects the catalog to be asleep already, as both callers arrange. The order matters: ask and
// lift the write protection, note the sound file, trash the picture, and remove the entry last.
// Any step that fails before the trash has taken the file leaves the picture in the catalog.
int CVelmoraCatalogManager::DeleteOne(int32_t key, bool withSound) {
    CCatalogImageCache* catalog = FindCatalog(QzCSCatalogOfKey(key));
    QzXDocumentFile* document = catalog ? catalog->GetDocFile(key) : nullptr;
    const QzPathName* pathName = PathOf(document);
    if (!pathName) return kCatalogFailed;
    // A copy, because the path is still needed for the trash after the file's protection has been
    // changed.
    const std::string path = pathName->GetText();
    QzXFile* file = FileOf(document);
    bool madeWritable = false;
    if (file->IsReadOnly()) {
        if (!MayDeleteReadOnly(*pathName)) return kCatalogFailed;
        // The user's yes is not enough: if the protection cannot be lifted, nothing is deleted.
        if (!file->ClearReadOnly()) return kCatalogFailed;
        madeWritable = true;
    }
    // The clip's name comes from the document, so it is fetched while the picture file is still in
    // place.
    std::string sound;
    if (withSound && document->HasSound()) {
        QzString name;
        document->GetSoundFileName(&name);
        sound = name.GetText();
    }
    // Declared before operations, which holds a pointer to it, so it is destroyed after it.
    CVelDiskPrompter prompter;
    QzFileOperations operations(&prompter);
    if (operations.Trash(path) != QzFileOperations::kOk) {
        // Nothing was deleted: the file is as protected as it was.
        if (madeWritable) file->SetReadOnly();
        return kCatalogFailed;
    }
    // The clip goes with its picture; a clip that stays is no reason to keep
    // the picture in the catalog, whose file is gone.
    if (!sound.empty()) operations.Trash(sound);
    // Comes last, since the document must not be used once it has left the catalog.
    catalog->RemoveImage(document);
    return kCatalogOk;
}

int CVelmoraCatalogManager::ImageDelete(int32_t key) {
    const int catalogId = QzCSCatalogOfKey(key);
    // Sleep and wake-up form a pair around the deletion. DeleteOne reports failure by its result,
    // so the wake-up is reached after a refused deletion as well.
    CatalogSleep(catalogId);
    const int result = DeleteOne(key, true);
    CatalogWakeUp(catalogId);
    return result;
}

int CVelmoraCatalogManager::ImageDeleteMultiple(int32_t* keys, int count) {
    const auto many = static_cast<int16_t>(count);
    if (!keys || many < 1) return kCatalogOk;
    // Only the first key's catalog is put to sleep, so all keys should come from the same catalog.
    // DeleteOne itself finds the catalog of each key.
    const int catalogId = QzCSCatalogOfKey(keys[0]);
    CatalogSleep(catalogId);
    int result = kCatalogOk;
    // A picture that is not deleted stays in the catalog; the others go on.
    for (int i = 0; i < many; ++i)
        if (DeleteOne(keys[i], true) != kCatalogOk) result = kCatalogFailed;
    CatalogWakeUp(catalogId);
    return result;
}
