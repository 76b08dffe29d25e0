/*
 * Carries out the index's media commands on the pictures selected in a document. The commands
 * collect the selected keys in index order, look up their document files in the catalog server,
 * and then work through a dialog, the lent host or the panorama library. Stitching is the longest
 * path: StitchSelection checks the series, loads the pictures by series number and returns a
 * picture, which OnPanorama gives to the host and OnVRMovie turns into a movie file to preview and
 * save. The stitcher is shared by all command objects, while each object works with the host given
 * to its constructor.
 */
#include "browser/commands/QzMediaCommands.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <array>
#include <cstring>

#include "browser/QzBrowserText.h"
#include "browser/index/QzCatalogSleep.h"
#include "browser/index/QzXContactSheetDocument.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzX90LImage.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/documents/QzSoundClip.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzPropertyText.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/docfiles/QzXImageFileProperty.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "media/dialogs/QzCreateMovieDlg.h"
#include "media/dialogs/QzRecordDlg.h"
#include "media/dialogs/QzSaveVRMovieDlg.h"
#include "media/movie/CQuickTime.h"
#include "panorama/dialogs/PanoramaExports.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzStringIds.h"

namespace {

// Held without ownership: nothing here deletes it, so whoever installs a host must keep it alive
// while it is in use.
QzMediaHost* g_mediaHost = nullptr;
QzPanoramaStitcher g_stitcher;

// Property ids the stitch reads: the lens' focal length and the sensor's
// diagonal, both as one rational in millimetres.
constexpr uint32_t kFocalLengthProperty = 0x16920A;
constexpr uint32_t kSensorDiagonalProperty = 0x160205;

// Mail above this many bytes asks first: large mails often bounce.
constexpr uint64_t kLargeMailBytes = 1000000;

// With the OK button alone the box is a warning; with other buttons it is a question, and the
// pressed button is the answer.
QMessageBox::StandardButton ShowMediaMessage(
    unsigned id, const QString& name = QString(),
    QMessageBox::StandardButtons buttons = QMessageBox::Ok) {
    QzMessageBoxRequest request;
    request.owner = QApplication::activeWindow();
    request.text = QzBrowserText(id);
    if (!name.isEmpty()) request.text.replace(QStringLiteral("%1"), name);
    request.buttons = buttons;
    request.icon = buttons == QMessageBox::Ok ? QMessageBox::Warning : QMessageBox::Question;
    return QzMessageBox(request);
}

// A single positive rational in millimetres; 0 when the property is absent,
// of another shape, or has a zero or negative denominator.
float RationalMillimetres(const QzXImageFileProperty* property) {
    if (!property || property->GetType() != QzProp::kRational || property->GetCount() != 1)
        return 0.0f;
    const uint8_t* data = nullptr;
    if (property->GetData(&data) != 0 || !data) return 0.0f;
    uint32_t numerator = 0;
    int32_t denominator = 0;
    // A rational is two 4-byte numbers, numerator first. memcpy reads them without assuming that
    // data is aligned. A numerator of 355 over 10 gives 35.5.
    std::memcpy(&numerator, data, 4);
    std::memcpy(&denominator, data + 4, 4);
    // The denominator is read as signed, so a value with its top bit set counts as negative and
    // gives 0 as well.
    if (denominator <= 0) return 0.0f;
    return float(double(numerator) / double(denominator));
}

}  // namespace

// The earlier host is returned so that a caller can put it back later.
QzMediaHost* QzSetMediaHost(QzMediaHost* host) {
    QzMediaHost* previous = g_mediaHost;
    g_mediaHost = host;
    return previous;
}

QzMediaHost* QzGetMediaHost() { return g_mediaHost; }

QzMediaCommands::QzMediaCommands(QzXContactSheetDocument* document, QzMediaHost* host,
                                 DialogRunner runDialog)
    : document_(document), host_(host), runDialog_(std::move(runDialog)) {}

void QzMediaCommands::SetStitcher(QzPanoramaStitcher stitcher) { g_stitcher = std::move(stitcher); }

// Walks the index by position and not by the selection, so the keys come in the order shown,
// whatever order they were picked in.
std::vector<int32_t> QzMediaCommands::SelectedInOrder() const {
    std::vector<int32_t> keys;
    for (int position = 0; position < document_->GetCount(); ++position) {
        const int32_t key = document_->GetKeyAt(position);
        if (document_->IsSelected(key)) keys.push_back(key);
    }
    return keys;
}

bool QzMediaCommands::SlotsFormRun(const std::vector<int>& places) {
    if (places.empty()) return false;
    std::array<bool, kSlots> marked{};
    for (int slot : places) {
        // The range is tested before slot is used as an index; a slot already marked is a number
        // used twice.
        if (slot < 0 || slot >= kSlots || marked[size_t(slot)]) return false;
        marked[size_t(slot)] = true;
    }
    // places is not empty here, so at least one slot is marked and the search for the lowest ends
    // inside the array.
    size_t first = 0;
    while (!marked[first]) ++first;
    // With no number used twice, the run is unbroken exactly when as many slots in a row are
    // marked as there are places. For 5, 3, 4 the lowest is 3, and 3, 4 and 5 are marked: true.
    // For 3, 5 slot 4 is not marked: false.
    for (size_t i = 0; i < places.size(); ++i)
        if (first + i >= marked.size() || !marked[first + i]) return false;
    return true;
}

bool QzMediaCommands::PanoramaPlace(int32_t key, int* slot, int* direction) {
    QzXDocumentFile* file = QzCS_ImageDocFile(key);
    if (!file || (file->GetKind() >> 16) != 0x0001) return false;
    if (QzCS_ImagePanoramaInfo(key, slot, direction) != 0) return false;
    // StitchSelection uses the slot as an index into a table of kSlots entries, so the bound is
    // kept here. On false, *slot may hold a number outside it.
    return *slot >= 0 && *slot < kSlots;
}

// A lighter test than the stitch itself: one shared direction, numbers without gaps and the limit
// of kMostStitched are left to StitchSelection, which answers them with a message.
bool QzMediaCommands::CanStitch() const {
    const std::vector<int32_t> keys = SelectedInOrder();
    if (keys.size() < 2) return false;
    for (int32_t key : keys) {
        int slot = 0, direction = 0;
        if (!PanoramaPlace(key, &slot, &direction)) return false;
    }
    return true;
}

std::unique_ptr<QzXImage> QzMediaCommands::StitchSelection(
    bool closed, std::unique_ptr<QzXImageFilePropertySet>* properties) {
    const std::vector<int32_t> keys = SelectedInOrder();
    const int n = int(keys.size());
    if (n < 2) return nullptr;
    if (n > kMostStitched) {
        ShowMediaMessage(kIdsStitchTooMany);
        return nullptr;
    }
    // Held until the function returns, so it covers the series check as well as the reading of the
    // files.
    QzCatalogSleep sleep(document_);

    // Every picture of one series and one direction, numbered without gaps.
    std::vector<int> places;
    int firstDirection = 0;
    for (int32_t key : keys) {
        int slot = 0, direction = 0;
        if (!PanoramaPlace(key, &slot, &direction) ||
            (!places.empty() && direction != firstDirection)) {
            ShowMediaMessage(kIdsStitchNotOneSeries);
            return nullptr;
        }
        // The first picture sets the direction that the others are compared with.
        if (places.empty()) firstDirection = direction;
        places.push_back(slot);
    }
    if (!SlotsFormRun(places)) {
        ShowMediaMessage(kIdsStitchNotOneSeries);
        return nullptr;
    }

    // The pictures are read into the places their numbers give them, so
    // they stitch in series order whatever the order of the selection.
    std::array<std::unique_ptr<QzXTmmImage>, kSlots> table;
    std::vector<int> loadedSlots;
    float focal = 0.0f, diagonal = 0.0f;
    int direction = -1;
    std::string model;
    // Whatever goes wrong in this loop just leaves it; the count taken after it then shows one
    // message for every kind of load failure.
    for (int32_t key : keys) {
        int slot = 0;
        // A slot that is already filled ends the loading, as a second picture would replace the
        // first.
        if (!PanoramaPlace(key, &slot, &direction) || table[size_t(slot)]) break;
        auto* file = dynamic_cast<QzXImageDocFile*>(QzCS_ImageDocFile(key));
        if (!file) break;
        // The maker template tag goes before the plain model name. The last picture that has
        // either one decides model, while the two lens values below keep the first one that is not
        // zero.
        const QzXImageFileProperty* named = file->GetProperty(QzProp::kMakerTemplateTag);
        if (!named) named = file->GetProperty(QzProp::kModel);
        if (named) model = FormatPropertyText(named);
        if (focal == 0.0f) focal = RationalMillimetres(file->GetProperty(kFocalLengthProperty));
        if (diagonal == 0.0f)
            diagonal = RationalMillimetres(file->GetProperty(kSensorDiagonalProperty));
        auto picture = std::make_unique<QzXTmmImage>();
        if (picture->Create(file->GetPixelMode(), file->GetWidth(), file->GetHeight(),
                            file->GetPalette()) != 0 ||
            file->ReadImage(picture.get(), nullptr) != 0)
            break;
        table[size_t(slot)] = std::move(picture);
        loadedSlots.push_back(slot);
        // A copy is taken, since the file keeps its own set. A picture without a set leaves the
        // place to the next one that has it.
        if (properties && !*properties && file->GetPropertySet())
            properties->reset(new QzXImageFilePropertySet(*file->GetPropertySet()));
    }
    // Fewer loaded slots than keys means the loop broke off, so a partial series never reaches the
    // stitcher.
    if (int(loadedSlots.size()) != n || direction == -1 || !SlotsFormRun(loadedSlots)) {
        ShowMediaMessage(kIdsStitchLoadFailed);
        return nullptr;
    }
    // Walking the table upwards puts slots 5, 3, 4 of the selection in the order 3, 4, 5. The
    // pointers are only borrowed: table keeps the pictures alive until the function returns.
    std::vector<QzXImage*> ordered;
    for (auto& picture : table)
        if (picture) ordered.push_back(picture.get());
    auto result = std::make_unique<QzXTmmImage>();
    int status = 0;
    if (g_stitcher) {
        // n is at most kMostStitched here, so the narrowing to int16_t loses nothing.
        status = g_stitcher(ordered.data(), int16_t(n), result.get(), direction, focal, diagonal,
                            model.c_str(), closed);
    } else {
        status = closed ? Panorama360(ordered.data(), int16_t(n), result.get(), direction, focal,
                                      diagonal, model.c_str(), nullptr)
                        : PanoramaStitch(ordered.data(), int16_t(n), result.get(), direction, focal,
                                         diagonal, model.c_str(), nullptr);
    }
    if (status != 0) return nullptr;
    return result;
}

void QzMediaCommands::OnPanorama() {
    std::unique_ptr<QzXImageFilePropertySet> properties;
    std::unique_ptr<QzXImage> result = StitchSelection(false, &properties);
    if (!result || !host_) return;
    if (properties) {
        // The stitched picture is no camera picture mode any more.
        while (QzXImageFileProperty* mode = properties->Find(QzProp::kMakerNote)) {
            // The property leaves the set before it is deleted, so the set holds no dangling
            // pointer. The loop runs until Find comes back empty, which takes repeated entries
            // too.
            properties->Remove(mode);
            delete mode;
        }
    }
    host_->OpenNewImage(result.release(), properties.release());
}

void QzMediaCommands::OnVRMovie(bool closed) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<QzXImage> result = StitchSelection(closed, nullptr);
    QApplication::restoreOverrideCursor();
    if (!result || !host_) return;
    // turned is attached to result and declared after it, so it is destroyed first.
    QzX90LImage turned;
    if (turned.Attach(result.get()) != 0) return;
    QString folder = host_->GetProgramTempFolder();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const QString temp = folder + QStringLiteral("QzVRTemp.mov");
    {
        // The block ends the life of movie before the preview is given the same file.
        CQuickTime movie;
        if (!movie.CreateVRMovie(&turned, QFile::encodeName(temp).constData())) {
            QFile::remove(temp);
            return;
        }
    }
    QzSaveVRMovieDlg preview(QFile::encodeName(temp).toStdString(), QApplication::activeWindow());
    if (runDialog_(&preview) == QDialog::Accepted) {
        QFileDialog save(QApplication::activeWindow());
        save.setOption(QFileDialog::DontUseNativeDialog);
        save.setAcceptMode(QFileDialog::AcceptSave);  // asks before replacing a file
        save.setFileMode(QFileDialog::AnyFile);
        save.setDefaultSuffix(QStringLiteral("mov"));
        save.setNameFilter(QzBrowserText(kIdsMovieFilter));
        if (runDialog_(&save) == QDialog::Accepted && !save.selectedFiles().isEmpty()) {
            const QString target = save.selectedFiles().front();
            QFile::remove(target);
            if (!QFile::rename(temp, target) && QFile::copy(temp, target)) QFile::remove(temp);
        }
    }
    // Nothing of the movie stays in the temporary folder.
    QFile::remove(temp);
}

void QzMediaCommands::OnCreateMovie() {
    std::vector<QzXDocumentFile*> files;
    for (int32_t key : SelectedInOrder()) {
        QzXDocumentFile* file = QzCS_ImageDocFile(key);
        // One movie in the selection ends the command before any dialog opens; a key without a
        // document is merely left out.
        if (file && (file->GetKind() == QzDoc::kKindQuickTime || file->IsMovie())) {
            ShowMediaMessage(kIdsMovieInMovie);
            return;
        }
        if (file) files.push_back(file);
    }
    QzCreateMovieDlg dialog(files.data(), int(files.size()), QApplication::activeWindow());
    runDialog_(&dialog);
}

void QzMediaCommands::OnRecordSound() {
    const std::vector<int32_t> keys = SelectedInOrder();
    if (keys.size() != 1) return;
    QzXDocumentFile* file = QzCS_ImageDocFile(keys.front());
    if (!file) return;
    QzRecordDlg dialog(file, nullptr);
    runDialog_(&dialog);
}

bool QzMediaCommands::HasOneSound() const {
    const std::vector<int32_t> keys = SelectedInOrder();
    // The size is tested first, as front() must not be called on an empty list.
    return keys.size() == 1 && !QzSoundClipPath(QzCS_ImageDocFile(keys.front())).isEmpty();
}

void QzMediaCommands::OnDeleteSound() {
    const std::vector<int32_t> keys = SelectedInOrder();
    if (keys.size() != 1) return;
    QzDeleteSoundClip(QzCS_ImageDocFile(keys.front()), QApplication::activeWindow());
}

void QzMediaCommands::OnPlaySound() {
    const std::vector<int32_t> keys = SelectedInOrder();
    if (keys.size() != 1 || !host_) return;
    const QString sound = QzSoundClipPath(QzCS_ImageDocFile(keys.front()));
    // An empty path means there is no clip, and then nothing is played.
    if (!sound.isEmpty()) host_->PlaySound(sound);
}

void QzMediaCommands::OnMail() {
    std::vector<QzXDocumentFile*> files;
    uint64_t total = 0;
    for (int32_t key : SelectedInOrder()) {
        QzXDocumentFile* file = QzCS_ImageDocFile(key);
        if (!file) continue;
        files.push_back(file);
        total += file->GetFileSize();
    }
    if (files.empty() || !host_) return;
    // A total of exactly 1000000 bytes goes without a question and 1000001 asks. Only Yes sends
    // the mail; the files are neither split nor left out to make it smaller.
    if (total > kLargeMailBytes &&
        ShowMediaMessage(kIdsMailLarge, QString(), QMessageBox::Yes | QMessageBox::No) !=
            QMessageBox::Yes)
        return;
    host_->SendFilesByMail(files.data(), int(files.size()));
}
