/*
 * Answers catalog calls about pictures that stay on a camera. SetCamera must supply the camera
 * before CreateCatalogOnLocation can build a catalog with one document for each picture. Later
 * calls bring a key, which Locate turns into a catalog and the picture's present place, the number
 * the camera understands. What the camera reports is kept in the catalog's facts, so a getter asks
 * the camera only for what is still unread. Camera requests run between PauseAllCaches and
 * ResumeAllCaches to keep the thumbnail threads off the camera, and CheckConnection records a
 * camera that has gone.
 */
#include "servers/camera/CVelmoraCameraCatalogManager.h"

#include <strings.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <new>

#include "camera/QzCameraConstants.h"
#include "camera/QzXVelmoraCamera.h"
#include "framework/controls/QzMessageBox.h"
#include "resources/QzStringIds.h"
#include "servers/QzCatalogServerInterface.h"
#include "servers/camera/CVelmoraCameraCatalogImageCache.h"
#include "servers/camera/QzXCameraDocFile.h"
#include "servers/common/QzCatalogFormat.h"

namespace {

// Record types of the picture-information record.
constexpr int64_t kTypeSequence = 256;
constexpr int64_t kTypePanoramaFirst = 4097;
constexpr int64_t kTypePanoramaLast = 4100;
// A protection read the camera answers with this counts as "not protected".
constexpr int kAnswerNoProtection = 15;
// The flash value lies at byte 64 of the 76-byte information tag: its
// tail's seventh word.
constexpr int kFlashTailWord = 6;

// How long an erase or a protection change may keep the camera busy.
constexpr int kActionWaitMs = 10000;

// Camera names become the pictures' names only when they are plain names:
// nothing that could climb out of a folder or hide in a listing.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The bytes are compared as unsigned, so the bytes of a UTF-8 name from 0x80 up pass; as
    // signed values they would be negative and fail the test against 0x20.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

// Turns a 0-based place into a 1-based name of at least four digits: place 6 gives "0007".
std::string Numbered(int index) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", index + 1);
    return text;
}

QzString Text(unsigned id) {
    QzString text;
    text.LoadResourceString(id);
    return text;
}

// The caller's format is used only after the check that it takes one integer, since a mismatched
// one would read arguments that were not passed. A null or unsuitable format gives an empty text,
// which ImageProperty takes as no answer.
QzString FormattedNumber(const QzString* format, int value) {
    QzString out;
    if (format && QzFormatTakesIntegers(format->GetText(), 1)) out.FormatFromString(*format, value);
    return out;
}

bool IsPanorama(int64_t type) { return type >= kTypePanoramaFirst && type <= kTypePanoramaLast; }

}  // namespace

CVelmoraCameraCatalogManager::CVelmoraCameraCatalogManager(const QzXFileManagerList& kinds)
    : m_kinds(kinds) {
    m_identificationId = kIdsCameraServerType;
}

CVelmoraCameraCatalogManager::~CVelmoraCameraCatalogManager() = default;

// Each catalog ends its thumbnail thread as it takes the new camera, so after the loop no thread
// of theirs still uses the old one. The same camera again returns at once and leaves running
// threads alone.
void CVelmoraCameraCatalogManager::SetCamera(QzXVelmoraCamera* camera) {
    if (camera == m_camera) return;
    for (CCatalogImageCache* catalog : Catalogs())
        static_cast<CVelmoraCameraCatalogImageCache*>(catalog)->SetCamera(camera);
    m_camera = camera;
}

bool CVelmoraCameraCatalogManager::Connected() const { return m_camera && m_camera->IsConnected(); }

// Pausing and waking both do nothing once the connection is marked lost. Calls that use the camera
// keep the two paired around the request, on failure as well as on success.
void CVelmoraCameraCatalogManager::PauseAllCaches() {
    if (ConnectionLost()) return;
    for (CCatalogImageCache* catalog : Catalogs()) catalog->Sleep();
}

void CVelmoraCameraCatalogManager::ResumeAllCaches() {
    if (ConnectionLost()) return;
    for (CCatalogImageCache* catalog : Catalogs()) catalog->WakeUp();
}

// Marks the loss only for a camera that is set but not connected; having no camera at all leaves
// the mark as it was.
void CVelmoraCameraCatalogManager::CheckConnection() {
    if (m_camera && !m_camera->IsConnected()) ConnectionToDataLost();
}

// The cast holds because BuildCatalog adds only camera catalogs to this manager; any other kind
// added here would break it. An unknown id stays null through the cast.
CVelmoraCameraCatalogImageCache* CVelmoraCameraCatalogManager::CameraCatalog(int catalogId) {
    return static_cast<CVelmoraCameraCatalogImageCache*>(FindCatalog(catalogId));
}

// The high half of the key names the catalog: 0x00030002 belongs to catalog 3. The place is worked
// out on each call and must not be kept across a removal, which shifts the pictures behind it.
// Testing FindEntry first keeps IndexOfKey from answering the picture count, which is no valid
// place.
bool CVelmoraCameraCatalogManager::Locate(int32_t key, CVelmoraCameraCatalogImageCache** catalog,
                                          int* index) {
    *catalog = CameraCatalog(QzCSCatalogOfKey(key));
    if (!*catalog || !(*catalog)->FindEntry(key)) return false;
    *index = (*catalog)->IndexOfKey(key);
    return true;
}

// A camera catalog is made only from a location, so this form is not supported.
int CVelmoraCameraCatalogManager::CreateCatalog(int, int) { return kQzCSNothingKnown; }

int CVelmoraCameraCatalogManager::CreateCatalogOnLocation(QzString* location, int catalogId,
                                                          int subFolders) {
    if (!location) return kCatalogFailed;
    // Building selects a folder and counts pictures on the camera that the other catalogs' threads
    // also use, so they rest until it is done, whether or not it succeeds.
    PauseAllCaches();
    const int result = BuildCatalog(*location, catalogId, subFolders);
    if (result == kCatalogOk) ++m_catalogCount;
    ResumeAllCaches();
    return result;
}

int CVelmoraCameraCatalogManager::BuildCatalog(QzString location, int catalogId, int) {
    // A new attempt clears an earlier loss. With the mark still set, ResumeAllCaches would wake
    // nothing afterwards.
    ConnectionLost() = 0;
    if (!m_camera) return kQzCSNoCamera;
    // A camera that is not there gives no catalog rather than an empty one.
    if (!m_camera->IsConnected()) return kQzCSNoCamera;
    // An empty location skips the selection and takes the folder the camera is in. A refusal by
    // the camera is passed on with the camera's own code.
    if (!location.IsEmpty()) {
        const int selected = m_camera->SelectFolder(location.GetText());
        if (selected != 0) {
            CheckConnection();
            return selected;
        }
    }
    int16_t count = 0;
    const int counted = m_camera->GetPictureCount(count);
    if (counted != 0) {
        CheckConnection();
        return counted;
    }
    auto* catalog =
        new (std::nothrow) CVelmoraCameraCatalogImageCache(catalogId, location, this, m_camera);
    if (!catalog) return kQzCSNothingKnown;
    // From here on the catalog stays even if filling it stops early: a document that cannot be
    // made or added ends the loop, and the result is still kCatalogOk with the pictures added so
    // far.
    AddCatalog(catalog);
    for (int i = 0; i < count; ++i) {
        auto* document =
            new (std::nothrow) QzXVelCameraDocFile(m_camera, i, location.GetText(), &m_kinds);
        if (!document) break;
        if (catalog->AddImage(document) == -1) {
            // The catalog did not take this document, so it is still ours to delete.
            delete document;
            break;
        }
    }
    CheckConnection();
    return kCatalogOk;
}

// There are two different fallbacks: an unknown catalog gives back the key itself, while a known
// catalog without the key gives its picture count.
int CVelmoraCameraCatalogManager::ImageKeyToImageIndex(int32_t key) {
    CVelmoraCameraCatalogImageCache* catalog = CameraCatalog(QzCSCatalogOfKey(key));
    return catalog ? catalog->IndexOfKey(key) : key;
}

// Fetches size, quality, protection, time and type in one request, so the first getter that needs
// one of them fills the others too. On failure the facts are left untouched, and the next call
// asks again.
int CVelmoraCameraCatalogManager::ReadPictureRecord(int32_t key) {
    CVelmoraCameraCatalogImageCache* catalog;
    int index;
    if (!Locate(key, &catalog, &index)) return kCatalogFailed;
    if (!Connected()) return kQzCSNoCamera;
    CamPictureInfo info{};
    PauseAllCaches();
    const int result = m_camera->ReadPictureInfoIn(catalog->FolderOrNull(), index, info);
    if (result == 0) {
        CCameraPictureFacts& facts = catalog->Facts(key);
        facts.size = info.value[0];
        facts.quality = info.value[3];
        facts.protection = info.value[4];
        facts.time = info.value[5];
        facts.type = info.value[7];
        // The record's position is taken only for sequence and panorama pictures; for others it
        // stays -1, which the readers treat as no position.
        if (facts.type == kTypeSequence || IsPanorama(facts.type))
            facts.position = static_cast<int32_t>(info.value[6]);
        // The direction comes from the type itself: 4097 gives 1, 4098 gives 2, and 4100 gives 4.
        if (IsPanorama(facts.type)) facts.direction = facts.type - kTypePanoramaFirst + 1;
    }
    CheckConnection();
    ResumeAllCaches();
    return result;
}

int CVelmoraCameraCatalogManager::ReadInfoTagRecord(int32_t key) {
    CVelmoraCameraCatalogImageCache* catalog;
    int index;
    if (!Locate(key, &catalog, &index)) return kCatalogFailed;
    if (!Connected()) return kQzCSNoCamera;
    CamPictureInfoTag tag{};
    PauseAllCaches();
    const int result = m_camera->ReadPictureInfoTagIn(catalog->FolderOrNull(), index, tag);
    CheckConnection();
    ResumeAllCaches();
    // A failed read is remembered as 255, which is neither on (1) nor off (0) and differs from the
    // unread -1, so the camera is not asked for this tag again. The early returns above store
    // nothing and leave it to be asked later.
    catalog->Facts(key).flash = result == 0 ? tag.tail[kFlashTailWord] : 255;
    return 0;
}

// Gives the remembered name if there is one, even with the camera gone. Otherwise the name is
// asked for once and kept, either as the camera gave it or as a number.
int CVelmoraCameraCatalogManager::FileName(int32_t key, std::string* out) {
    CVelmoraCameraCatalogImageCache* catalog;
    int index;
    if (!Locate(key, &catalog, &index)) return kCatalogFailed;
    CCameraPictureFacts& facts = catalog->Facts(key);
    if (!facts.fileName.empty()) {
        *out = facts.fileName;
        return kCatalogOk;
    }
    if (!Connected()) return kQzCSNoCamera;
    std::string name;
    PauseAllCaches();
    int result = m_camera->GetPictureFileNameIn(catalog->FolderOrNull(), index, name);
    if (result == 0 && IsPlainName(name)) {
        facts.fileName = name;
        facts.nameFromCamera = true;
    } else if (result != qzcam::kBusy && result != qzcam::kLibFailed) {
        facts.fileName = Numbered(index);
        result = kCatalogOk;
    }
    CheckConnection();
    ResumeAllCaches();
    if (result == kCatalogOk) *out = facts.fileName;
    return result;
}

// The common path of the getters: field picks the fact and unread is the value that means it was
// never asked. The camera is read only when the two match. On failure out is not set, so callers
// must test the result first; on success it points into the catalog's map and holds until the
// picture is removed.
int CVelmoraCameraCatalogManager::RecordFacts(int32_t key, int64_t CCameraPictureFacts::*field,
                                              int64_t unread, const CCameraPictureFacts** out) {
    CVelmoraCameraCatalogImageCache* catalog;
    int index;
    if (!Locate(key, &catalog, &index)) return kCatalogFailed;
    if (catalog->Facts(key).*field == unread)
        if (int result = ReadPictureRecord(key)) return result;
    *out = &catalog->Facts(key);
    return kCatalogOk;
}

// The text is set on success and emptied when the camera or the key is missing. After other
// failures, such as a busy camera, it keeps what the caller had in it.
int CVelmoraCameraCatalogManager::ImageFileName(int32_t key, QzString* out) {
    std::string name;
    const int result = FileName(key, &name);
    if (result == kCatalogOk)
        *out = QzString(name.c_str());
    else if (result == kQzCSNoCamera || result == kCatalogFailed)
        *out = QzString("");
    return result;
}

int CVelmoraCameraCatalogManager::ImageCreationTime(int32_t key, int32_t* time) {
    const CCameraPictureFacts* facts;
    // Time has its own unread value, -2, where the other facts use -1.
    if (int result = RecordFacts(key, &CCameraPictureFacts::time, -2, &facts)) return result;
    *time = static_cast<int32_t>(facts->time);
    return kCatalogOk;
}

int CVelmoraCameraCatalogManager::ImageFileSize(int32_t key, int* out) {
    const CCameraPictureFacts* facts;
    if (int result = RecordFacts(key, &CCameraPictureFacts::size, -1, &facts)) return result;
    *out = static_cast<int>(facts->size);
    return kCatalogOk;
}

int CVelmoraCameraCatalogManager::ImageIsProtected(int32_t key, uint8_t* out) {
    const CCameraPictureFacts* facts;
    if (int result = RecordFacts(key, &CCameraPictureFacts::protection, -1, &facts)) return result;
    *out = facts->protection == 1 ? 1 : 0;
    return kCatalogOk;
}

int CVelmoraCameraCatalogManager::ImageProtect(int32_t key, int protect) {
    CVelmoraCameraCatalogImageCache* catalog;
    int index;
    if (!Locate(key, &catalog, &index)) return kCatalogFailed;
    if (!Connected()) return kQzCSNoCamera;
    PauseAllCaches();
    const int result = m_camera->ProtectPictureIn(catalog->FolderOrNull(), index, protect);
    // The caches are still paused during this wait of at most 10000 ms, so no thumbnail request
    // reaches the camera while it stores the change.
    if (result == 0) m_camera->WaitUntilReady(kActionWaitMs);
    ResumeAllCaches();
    // The kept fact follows the change without another read, and any nonzero protect is stored as
    // 1, the value ImageIsProtected tests for.
    if (result == 0) catalog->Facts(key).protection = protect ? 1 : 0;
    CheckConnection();
    return result;
}

// Erases one picture after checking its protection. Refusals after the connection check answer
// kQzCSNoCamera whatever their cause, a protected picture included, so the caller cannot tell them
// apart by the code.
int CVelmoraCameraCatalogManager::ImageDelete(int32_t key) {
    CVelmoraCameraCatalogImageCache* catalog;
    int index;
    if (!Locate(key, &catalog, &index)) return kCatalogFailed;
    if (!Connected()) return kQzCSNoCamera;
    // The protection is read afresh: the camera's own buttons may have
    // changed it. One that cannot be read counts as protected.
    CamPictureInfo info{};
    PauseAllCaches();
    int result = m_camera->ReadPictureInfoIn(catalog->FolderOrNull(), index, info);
    ResumeAllCaches();
    // This answer comes without a usable record, so the protection is set to 0 by hand and the
    // erase goes on.
    if (result == kAnswerNoProtection) {
        info.value[4] = 0;
        result = 0;
    }
    if (result != 0) {
        CheckConnection();
        return kQzCSNoCamera;
    }
    catalog->Facts(key).protection = info.value[4];
    std::string name;
    // FileName pauses and wakes the caches itself, so it is called between the two paused
    // stretches and not inside one. Failing to get a name does not stop the erase; it only means
    // there is none to check.
    const bool named = FileName(key, &name) == kCatalogOk;
    if (info.value[4] == 1) {
        QzString format = Text(kIdsCameraPictureProtected);
        QString text = QString::fromUtf8(format.GetText());
        const int at = text.indexOf(QStringLiteral("%1"));
        if (at >= 0 && named) text.replace(at, 2, QString::fromStdString(name));
        QzMessageBoxRequest request;
        // Asking for the active window needs a full QApplication. In a program with only a
        // QCoreApplication the cast gives null, and the box has neither owner nor title.
        request.owner = qobject_cast<QApplication*>(QCoreApplication::instance())
                            ? QApplication::activeWindow()
                            : nullptr;
        request.title = request.owner ? request.owner->window()->windowTitle() : QString();
        request.text = text;
        request.icon = QMessageBox::Information;
        QzMessageBox(request);
        return kQzCSNoCamera;
    }
    // The camera checks the name before it erases: a picture that moved in
    // its numbering is left alone rather than another erased in its place.
    const bool verify = named && catalog->Facts(key).nameFromCamera;
    PauseAllCaches();
    result =
        m_camera->ErasePictureIn(catalog->FolderOrNull(), index, verify ? name.c_str() : nullptr);
    // The camera renumbers its pictures when the erase ends: nothing else is
    // asked of it by number before then.
    if (result == 0) m_camera->WaitUntilReady(kActionWaitMs);
    ResumeAllCaches();
    if (result == 0) {
        // The catalog drops the picture only after the camera has erased it, so its places stay in
        // step with the camera's numbers. This also forgets the facts kept under the key.
        catalog->RemoveImage(catalog->GetDocFile(key));
        return kCatalogOk;
    }
    CheckConnection();
    return kQzCSNoCamera;
}

int CVelmoraCameraCatalogManager::ImageDeleteMultiple(int32_t* keys, int count) {
    const auto many = static_cast<int16_t>(count);
    if (!keys || many < 1) return many < 0 ? many : 0;
    // Each key is looked up afresh by ImageDelete, so it does not matter that earlier erases shift
    // the places. The first failure ends the run; pictures erased before it stay erased.
    for (int i = 0; i < many; ++i)
        if (int result = ImageDelete(keys[i])) return result;
    return kCatalogOk;
}

int CVelmoraCameraCatalogManager::ImageSequenceInfo(int32_t key, int* number) {
    const CCameraPictureFacts* facts;
    if (int result = RecordFacts(key, &CCameraPictureFacts::type, -1, &facts)) return result;
    // A picture of another type is a plain failure, while a sequence picture without a usable
    // position answers kQzCSNothingKnown.
    if (facts->type != kTypeSequence) return kCatalogFailed;
    if (facts->position < 0) return kQzCSNothingKnown;
    *number = static_cast<int>(facts->position);
    return kCatalogOk;
}

int CVelmoraCameraCatalogManager::ImagePanoramaInfo(int32_t key, int* position, int* direction) {
    const CCameraPictureFacts* facts;
    if (int result = RecordFacts(key, &CCameraPictureFacts::type, -1, &facts)) return result;
    if (!IsPanorama(facts->type)) return kCatalogFailed;
    *position = static_cast<int>(facts->position);
    *direction = static_cast<int>(facts->direction);
    return kCatalogOk;
}

int CVelmoraCameraCatalogManager::ImageModeInfo(int32_t key, uint8_t* flash, uint8_t* macro,
                                                uint16_t* quality) {
    CVelmoraCameraCatalogImageCache* catalog;
    int index;
    if (!Locate(key, &catalog, &index)) return kCatalogFailed;
    // The result of the tag read is ignored on purpose of the next line: only a flash value of 1
    // reports as fired, so an unread or failed tag reports 0.
    if (catalog->Facts(key).flash == -1) ReadInfoTagRecord(key);
    *flash = catalog->Facts(key).flash == 1 ? 1 : 0;
    // The camera reports no macro mode.
    *macro = 0;
    int result = kCatalogOk;
    // Flash and macro are already written by now, so a failure here still leaves them set and only
    // quality untouched.
    if (catalog->Facts(key).quality == -1) result = ReadPictureRecord(key);
    if (result == kCatalogOk) *quality = static_cast<uint16_t>(catalog->Facts(key).quality);
    return result;
}

int CVelmoraCameraCatalogManager::IsConnectionToDataLost() {
    // The mark is brought up to date first, so a camera that went away since the last request is
    // noticed by this very call.
    CheckConnection();
    return ConnectionLost();
}

int CVelmoraCameraCatalogManager::CatalogIdentificationString(int catalogId, QzString* out) {
    CCatalogImageCache* catalog = FindCatalog(catalogId);
    if (!catalog) return kCatalogFailed;
    *out = catalog->Location();
    // A catalog of the camera's current folder has no location to show, so the camera's id stands
    // in for it.
    if (!out->IsEmpty()) return kCatalogOk;
    if (!m_camera) return kCatalogFailed;
    std::string id;
    PauseAllCaches();
    m_camera->GetCameraId(id);
    ResumeAllCaches();
    *out = QzString(id.c_str());
    return kCatalogOk;
}

int CVelmoraCameraCatalogManager::GenerateThumbnails(int catalogId, int background) {
    CVelmoraCameraCatalogImageCache* catalog = CameraCatalog(catalogId);
    if (!catalog) return kQzCSNothingKnown;
    if (background) {
        catalog->StartThumbnailThread();
    } else {
        // The thumbnails are read in this thread, so the call returns only when the loop ends, and
        // the other catalogs rest meanwhile.
        PauseAllCaches();
        catalog->MakeMissingThumbnails();
        ResumeAllCaches();
    }
    return kCatalogOk;
}

int CVelmoraCameraCatalogManager::ImageProperty(int32_t key, int property, QzString* out,
                                                QzString* format) {
    *out = QzString("");
    CVelmoraCameraCatalogImageCache* catalog;
    int index;
    if (!m_camera) return kQzCSNoCamera;
    if (!Locate(key, &catalog, &index)) return kQzCSNothingKnown;
    // This reference stays good through the reads below: they write into the same map entry, and
    // adding entries to a std::map does not move the others.
    CCameraPictureFacts& facts = catalog->Facts(key);
    // The time is handled ahead of the connection test, so one already read is still answered
    // after the camera has gone. For example, 86400 gives "1970:01:02 00:00:00".
    if (property == 5) {
        // The picture's time, read as universal time; empty when unknown.
        if (facts.time == -2 && Connected()) ReadPictureRecord(key);
        if (facts.time > 0) {
            const time_t t = static_cast<time_t>(facts.time);
            struct tm utc;
            if (::gmtime_r(&t, &utc))
                out->Format("%04d:%02d:%02d %02d:%02d:%02d", utc.tm_year + 1900, utc.tm_mon + 1,
                            utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
        }
        return kCatalogOk;
    }
    if (!Connected()) {
        CheckConnection();
        return kQzCSNothingKnown;
    }
    // Gives the extension with its dot. A name without one, such as the number "0007", counts as
    // ".JPG", and an empty result means that the name could not be had.
    auto extension = [&]() {
        std::string name;
        if (FileName(key, &name) != kCatalogOk) return std::string();
        const size_t dot = name.rfind('.');
        return dot == std::string::npos ? std::string(".JPG") : name.substr(dot);
    };
    // The value passed in only tells whether a read is needed. Callers go on to use the field in
    // facts, which the read has filled by then, and not this copy.
    auto record = [&](int64_t value) { return value != -1 || ReadPictureRecord(key) == 0; };
    QzString text;
    bool made = false;
    switch (property) {
    case 0: {
        const std::string ext = extension();
        if (ext.empty()) break;
        if (::strcasecmp(ext.c_str(), ".TIF") == 0)
            text = Text(kIdsPropTypeExifTiff);
        else if (::strcasecmp(ext.c_str(), ".JPG") == 0)
            text = Text(m_camera->GetModelClass() < qzcam::kClassFolders ? kIdsPropTypeJpeg
                                                                         : kIdsPropTypeExifJpeg);
        else if (::strcasecmp(ext.c_str(), ".MOV") == 0)
            text = Text(kIdsPropTypeMovie);
        else
            text = QzString(ext.c_str());
        made = true;
        break;
    }
    case 3:
        if (record(facts.size)) {
            // Rounds up to whole units of 1024 bytes: 1 and 1024 both give 1, and 1025 gives 2.
            text = FormattedNumber(format, static_cast<int>((facts.size + 1023) / 1024));
            made = !text.IsEmpty();
        }
        break;
    case 6:
    case 14:
        // A tag that could not be read leaves the text empty, yet the property still counts as
        // answered.
        if (facts.flash == -1) ReadInfoTagRecord(key);
        if (facts.flash == 0) text = Text(kIdsPropCameraFlashOff);
        if (facts.flash == 1) text = Text(kIdsPropCameraFlashOn);
        made = true;
        break;
    case 15:
        made = true;  // the camera reports no macro mode
        break;
    case 7:
    case 8: {
        // The reference lets the camera write straight into the kept fact. A text that comes back
        // empty is not told apart from an unread one and is asked for again next time.
        std::string& remembered = property == 7 ? facts.cameraId : facts.maker;
        if (remembered.empty()) {
            PauseAllCaches();
            if (property == 7)
                m_camera->GetCameraId(remembered);
            else
                m_camera->GetMakerText(remembered);
            ResumeAllCaches();
        }
        text = QzString(remembered.c_str());
        made = true;
        break;
    }
    case 10: {
        // This fills out directly and returns the file name's own result, passing by the text and
        // made handling at the end.
        const int result = ImageFileName(key, out);
        CheckConnection();
        return result;
    }
    case 11:
    case 12:
        // The type has to be read before the position means anything: 11 answers only for panorama
        // pictures, 12 only for sequence pictures.
        if (record(facts.type) && facts.position >= 0 &&
            (property == 11 ? IsPanorama(facts.type) : facts.type == kTypeSequence)) {
            text = FormattedNumber(format, static_cast<int>(facts.position));
            made = !text.IsEmpty();
        }
        break;
    case 16:
        if (record(facts.quality)) {
            made = true;
            switch (facts.quality) {
            case 1:
                text = Text(kIdsPropQualityFine);
                break;
            case 2:
                text = Text(kIdsPropQualityNormal);
                break;
            case 3:
            case 4:
            case 5:
                text = Text(kIdsPropQualityEconomy);
                break;
            case 17:
                text = Text(kIdsPropQualityHigh);
                break;
            case 18:
                text = Text(kIdsPropQualityHighest);
                break;
            // A quality value without a text of its own withdraws the answer, so the caller gets
            // kQzCSNothingKnown and not an empty success.
            default:
                made = false;
            }
        }
        break;
    case 20: {
        const std::string ext = extension();
        text = QzString(ext.c_str());
        made = !ext.empty();
        break;
    }
    default:
        break;
    }
    CheckConnection();
    // The text reaches out only when an answer was made; until then out holds the empty string set
    // at the start, so a failure here leaves no half-built text.
    if (!made) return kQzCSNothingKnown;
    *out = text;
    return kCatalogOk;
}
