/*
 * Opens a file through the registry of document kinds and collects its kind, date and comment.
 * QzReadPictureFacts tries the picture kinds first and the movie kinds only when that gives no
 * picture. Picture dates and comments come out of properties through PropertyText, and the date
 * text then goes through QzParseExifDateTime. A file that is neither gives facts in their default
 * state.
 */
#include "browser/rename/QzPictureFacts.h"

#include <QRegularExpression>
#include <memory>

#include "framework/app/QzXApplication.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/docfiles/QzXImageFileProperty.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/movie/QzXQuickTimeDocFile.h"

namespace {

// found tells a property that is present but empty from one that is absent. The length is capped
// at the property's count, so the data needs no closing zero.
QString PropertyText(const QzXImageDocFile* picture, uint32_t id, bool* found) {
    const QzXImageFileProperty* property = picture->GetProperty(id);
    const uint8_t* data = nullptr;
    *found = property && property->GetData(&data) == QzProp::kOk;
    if (!*found || !data) return QString();
    const char* text = reinterpret_cast<const char*>(data);
    return QString::fromUtf8(text, qstrnlen(text, property->GetCount()));
}

}  // namespace

// The pattern is tied to the start only, so text after the seconds is ignored. "2024:02:30
// 10:00:00" fits the pattern but is refused by the date check.
QDateTime QzParseExifDateTime(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4}):(\\d{2}):(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) return QDateTime();
    const auto field = [&match](int n) { return match.captured(n).toInt(); };
    const QDate date(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6));
    if (!date.isValid() || !time.isValid()) return QDateTime();
    return QDateTime(date, time);
}

QzPictureFacts QzReadPictureFacts(const QString& path, const QzXFileManagerList* kinds) {
    QzPictureFacts facts;
    if (!kinds) {
        QzXApplication* app = QzXApplication::Get();
        kinds = app ? app->GetFileManagerList() : nullptr;
    }
    if (!kinds) return facts;
    const QByteArray bytes = path.toUtf8();
    // Declared before document so that it outlives it: locals are destroyed in reverse order.
    QzXDiskFile file(bytes.constData());
    std::unique_ptr<QzXDocumentFile> document(
        kinds->OpenDocumentFile(&file, QzDoc::kMaskPictures, 1, 1));
    if (auto* picture = dynamic_cast<QzXImageDocFile*>(document.get())) {
        facts.kind = QzPictureFacts::kPicture;
        bool found = false;
        facts.when = QzParseExifDateTime(PropertyText(picture, QzProp::kDateTimeOriginal, &found));
        facts.comment = PropertyText(picture, QzProp::kUserComment, &facts.hasComment);
        return facts;
    }
    document.reset(kinds->OpenDocumentFile(&file, QzDoc::kMaskMovies, 1, 1));
    if (auto* movie = dynamic_cast<QzXQuickTimeDocFile*>(document.get())) {
        facts.kind = QzPictureFacts::kMovie;
        // Zero or less counts as no creation time and leaves when invalid.
        if (movie->GetCreationTime() > 0)
            facts.when = QDateTime::fromSecsSinceEpoch(movie->GetCreationTime());
    }
    return facts;
}
