/*
 * Serves the media commands with mail, new picture windows, the temporary folder and sound. One
 * sound player is kept between calls, so a new clip ends the one before it.
 */
#include "app/application/QzVelmoraMediaHost.h"

#include "app/application/QzXVelmoraApplication.h"
#include "app/mail/QzMail.h"
#include "core/image/QzXImage.h"
#include "framework/documents/QzXImageDocument.h"
#include "framework/services/QzXSoundPlayer.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"

QzVelmoraMediaHost::QzVelmoraMediaHost() = default;
QzVelmoraMediaHost::~QzVelmoraMediaHost() = default;

int QzVelmoraMediaHost::IsMailAvailable() { return ::IsMailAvailable(); }

void QzVelmoraMediaHost::SendFilesByMail(QzXDocumentFile* const* files, int count) {
    ::SendFilesByMail(files, count);
}

// Takes over both pointers, on failure too. The picture reaches the new document through the
// shared pending slot, so it must be put there before NewDocument runs.
bool QzVelmoraMediaHost::OpenNewImage(QzXImage* picture, QzXImageFilePropertySet* properties) {
    std::unique_ptr<QzXImageFilePropertySet> set(properties);
    QzXVelmoraApplication* app = QzXVelmoraApplication::Get();
    if (!app) {
        delete picture;
        return false;
    }
    QzXImageDocument::SetPendingImage(picture);
    auto* document = dynamic_cast<QzXImageDocument*>(app->NewDocument(QzDoc::kMaskPictures));
    if (!document) {
        // The pending picture was not taken: it goes with the set.
        if (QzXImageDocument::GetPendingImage() == picture) {
            // Emptied so that a later document cannot pick up the deleted picture. If the slot no
            // longer holds it, it is not deleted here.
            QzXImageDocument::SetPendingImage(nullptr);
            delete picture;
        }
        return false;
    }
    if (set) document->SetPropertySet(set.release());
    return true;
}

QString QzVelmoraMediaHost::GetProgramTempFolder() { return ::GetProgramTempFolder(); }

void QzVelmoraMediaHost::PlaySound(const QString& path) {
    // Without a factory or a player the clip is skipped silently.
    if (!QzXSoundPlayer::HasFactory()) return;
    if (!player_) player_.reset(QzXSoundPlayer::Create());
    if (!player_) return;
    player_->Stop();
    player_->Close();
    if (player_->OpenMovie(path, 0)) player_->Play(0);
}
