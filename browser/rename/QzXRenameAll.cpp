/*
 * Works out a new name for every selected file and an order of renames that does not run into a
 * file still in place. accept checks the number fields first, then ValidateNames builds newNames_
 * from the typed base or the date and looks up each target on disk. If going forward fails because
 * a later file still holds a target, CheckReverseOrder tries the other direction and sets
 * reverse_. The check functions leave their reason in badName_ and failingIndex_, from which
 * accept picks the message. oldPaths_ and newNames_ are matched by index.
 */
#include "browser/rename/QzXRenameAll.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "browser/QzBrowserText.h"
#include "browser/rename/QzPictureFacts.h"
#include "browser/rename/QzRenameMessages.h"
#include "framework/controls/QzMessageBox.h"
#include "platform/settings/QzSettingsKey.h"
#include "resources/QzStringIds.h"

namespace {

// Loading and saving both take the key from here, so they cannot drift apart.
QzSettingsKey RenameSettingsKey() {
    return QzSettingsKey(QString::fromLatin1(QzSettingsKey::kOrganisation),
                         QStringLiteral("VELMORA PIXENTA Dezidi"),
                         {QStringLiteral("Rename Settings")});
}

}  // namespace

// The date and file identity sources start out as the real ones and can be swapped through the
// setters. The stored settings are loaded last, over the defaults set here.
QzXRenameAll::QzXRenameAll(QWidget* parent)
    : QDialog(parent),
      shotDate_([](const QString& path) { return QzReadPictureFacts(path).when; }),
      fileId_(QzFileIdOf) {
    typedRadio_ = new QRadioButton(QStringLiteral("&Name and number"), this);
    dateRadio_ = new QRadioButton(QStringLiteral("&Date taken and number"), this);
    auto* modes = new QButtonGroup(this);
    modes->addButton(typedRadio_);
    modes->addButton(dateRadio_);
    baseName_ = new QLineEdit(this);
    baseName_->setMaxLength(kBaseNameLimit);
    start_ = new QLineEdit(QStringLiteral("0"), this);
    digits_ = new QComboBox(this);
    for (const char* digits : {"1", "2", "3", "4"}) digits_->addItem(QLatin1String(digits));
    dateFormat_ = new QComboBox(this);
    // Each entry carries its format number as data, equal to its position. BuildDateNames reads
    // the data while the settings store the position, so the two must stay equal.
    for (int item = 0; item < 6; ++item)
        dateFormat_->addItem(QzBrowserText(kIdsRenameDateYYMMDD + unsigned(item)), item);
    // The two buttons exclude each other, so watching one of them covers both modes.
    connect(typedRadio_, &QRadioButton::toggled, this, [this](bool typed) {
        baseName_->setEnabled(typed);
        dateFormat_->setEnabled(!typed);
    });

    auto* form = new QFormLayout;
    form->addRow(typedRadio_, baseName_);
    form->addRow(dateRadio_, dateFormat_);
    form->addRow(QStringLiteral("&Start at:"), start_);
    form->addRow(QStringLiteral("D&igits:"), digits_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setWindowTitle(QStringLiteral("Rename Pictures"));
    SetTypedMode(true);
    LoadSettings();
}

QzXRenameAll::~QzXRenameAll() = default;

void QzXRenameAll::AddOldPath(const QString& path) { oldPaths_.push_back(path); }

void QzXRenameAll::SetTypedMode(bool typed) {
    (typed ? typedRadio_ : dateRadio_)->setChecked(true);
    // toggled is not sent when typedRadio_ keeps its state, so the fields are also set here.
    baseName_->setEnabled(typed);
    dateFormat_->setEnabled(!typed);
}

bool QzXRenameAll::IsTypedMode() const { return typedRadio_->isChecked(); }
void QzXRenameAll::SetBaseName(const QString& name) { baseName_->setText(name); }
void QzXRenameAll::SetStartNumber(const QString& text) { start_->setText(text); }
// The value may come straight from the stored settings, so it is forced into the list's range.
void QzXRenameAll::SetDigits(int selection) { digits_->setCurrentIndex(qBound(0, selection, 3)); }
void QzXRenameAll::SetDateFormat(int selection) {
    dateFormat_->setCurrentIndex(qBound(0, selection, 5));
}

int QzXRenameAll::CounterMax() const { return kCounterMax[qBound(0, digits_->currentIndex(), 3)]; }

QString QzXRenameAll::CounterText(int counter, bool dateMode) const {
    // Selection 2 means three digits: counter 7 becomes "007", or "_007" after a date.
    const int width = qBound(0, digits_->currentIndex(), 3) + 1;
    const QString digits = QStringLiteral("%1").arg(counter, width, 10, QLatin1Char('0'));
    return dateMode ? QLatin1Char('_') + digits : digits;
}

bool QzXRenameAll::BuildNewNames() {
    newNames_.clear();
    return IsTypedMode() ? BuildTypedNames() : BuildDateNames();
}

bool QzXRenameAll::BuildTypedNames() {
    newNames_.clear();
    const QString base = baseName_->text();
    // A folder part in the base would send the file elsewhere. badName_ makes accept show the
    // typed text rather than a built name.
    if (!QzIsPlainName(base)) {
        badName_ = true;
        return false;
    }
    int counter = start_->text().toInt();
    for (const QString& path : oldPaths_) {
        newNames_.push_back(base + CounterText(counter, false) + QzRenameExtension(path));
        // After the largest value the counter goes on at 0: two digits from 98 give 98, 99, 00,
        // 01.
        counter = counter >= CounterMax() ? 0 : counter + 1;
    }
    return true;
}

// Takes the shot date if there is one, else the file's birth time, else its last change, since not
// every file system records a birth time. The result is a local date, so a time near midnight can
// fall on another day than in UTC.
QDate QzXRenameAll::DateOf(const QString& path) const {
    const QDateTime shot = shotDate_ ? shotDate_(path) : QDateTime();
    if (shot.isValid()) return shot.toLocalTime().date();
    const QFileInfo info(path);
    const QDateTime born = info.birthTime();
    return (born.isValid() ? born : info.lastModified()).toLocalTime().date();
}

QString QzXRenameAll::FormatDate(const QDate& when, int format) {
    const int year = when.year();
    // 1998 gives 98 and 2024 gives 24.
    const int yy = year < 2000 ? year - 1900 : year - 2000;
    const auto two = [](int value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    const QString yyyy = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    const QString mm = two(when.month());
    const QString dd = two(when.day());
    // For 5 March 2024, formats 0 to 5 give 240305, 20240305, 030524, 03052024, 050324 and
    // 05032024.
    switch (format) {
    case 1:
        return yyyy + mm + dd;
    case 2:
        return mm + dd + two(yy);
    case 3:
        return mm + dd + yyyy;
    case 4:
        return dd + mm + two(yy);
    case 5:
        return dd + mm + yyyy;
    default:
        return two(yy) + mm + dd;
    }
}

bool QzXRenameAll::BuildDateNames() {
    newNames_.clear();
    const int format = dateFormat_->currentData().toInt();
    int counter = start_->text().toInt();
    for (const QString& path : oldPaths_) {
        newNames_.push_back(FormatDate(DateOf(path), format) + CounterText(counter, true) +
                            QzRenameExtension(path));
        counter = counter >= CounterMax() ? 0 : counter + 1;
    }
    return true;
}

// Compares file identities, not path text, so a target that differs from an old path only in case
// is still recognised on a disk that ignores case. -1 stands both for a free name and for a file
// outside the selection; callers check for a free name first.
int QzXRenameAll::OldIndexAt(const QString& target) const {
    const std::optional<QzFileId> there = fileId_(target);
    if (!there) return -1;
    for (int index = 0; index < oldPaths_.size(); ++index)
        if (fileId_(oldPaths_[index]) == there) return index;
    return -1;
}

// Walks the renames first to last. A target held by the file itself or by an earlier one is fine,
// as the earlier one has moved away by then. With a1, a2 becoming a2, a3, the first target is held
// by index 1, which has not moved yet, so the reverse order is tried.
bool QzXRenameAll::ValidateNames() {
    badName_ = false;
    reverse_ = false;
    if (!BuildNewNames()) return false;
    for (int index = 0; index < oldPaths_.size(); ++index) {
        if (!QzIsValidFileName(newNames_[index])) {
            // -1 tells accept that a name is invalid, not taken.
            failingIndex_ = -1;
            return false;
        }
        const QString target = QzRenameFolder(oldPaths_[index]) + newNames_[index];
        if (!fileId_(target)) continue;
        // The name is taken: only by a file of the selection, and one that
        // has left it by the time this rename runs, may it be.
        const int owner = OldIndexAt(target);
        if (owner < 0) {
            failingIndex_ = index;
            return false;
        }
        if (owner > index) return CheckReverseOrder();
    }
    return true;
}

// The mirror of the forward check: here files with a higher index have already moved. It starts
// again from the last file, because the forward pass may have stopped early. Swapping a and b
// fails in both directions: going backwards, b's target is still held by index 0.
bool QzXRenameAll::CheckReverseOrder() {
    for (int index = int(oldPaths_.size()) - 1; index >= 0; --index) {
        const QString target = QzRenameFolder(oldPaths_[index]) + newNames_[index];
        if (!fileId_(target)) continue;
        // One test covers two cases, as the -1 of a file outside the selection is also below
        // index.
        if (OldIndexAt(target) < index) {
            failingIndex_ = index;
            return false;
        }
    }
    reverse_ = true;
    return true;
}

void QzXRenameAll::accept() {
    if (IsTypedMode() && baseName_->text().isEmpty()) {
        QzRenameMessage(this, QzBrowserText(kIdsRenameNoBaseName));
        return;
    }
    bool isNumber = false;
    const int start = start_->text().trimmed().toInt(&isNumber);
    if (!isNumber || start < 0 || start > 9999) {
        QzRenameMessage(this, QzBrowserText(kIdsRenameStartNotNumber));
        return;
    }
    if (start > CounterMax()) {
        QzRenameMessage(this, QzBrowserText(kIdsRenameStartTooLarge));
        return;
    }
    const int count = int(oldPaths_.size());
    // One digit gives ten values, 0 to 9, so an eleventh file would repeat a counter.
    if (count > CounterMax() + 1) {
        QzRenameMessage(this, QzBrowserText(kIdsRenameTooManyFiles));
        return;
    }
    // One digit, start 8 and three files: 10 < 11, so the user is asked whether 8, 9, 0 will do.
    // Start 7 just fits and raises no question.
    if (CounterMax() + 1 < start + count) {
        const QString text = QzBrowserText(kIdsRenameCounterWraps)
                                 .replace(QLatin1String("%d"), QString::number(CounterMax()));
        if (QzRenameQuestion(this, text, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return;
    }
    // A failed check leaves the dialog open so that the user can change the choices.
    if (!ValidateNames()) {
        if (badName_)
            QzRenameMessage(
                this,
                QzBrowserText(kIdsRenameNotAName).replace(QLatin1String("%s"), baseName_->text()));
        else if (failingIndex_ < 0)
            QzRenameMessage(
                this, QzFormatPercentOne(QzBrowserText(kIdsRenameInvalidName), newNames_.value(0)));
        else
            QzRenameMessage(this, QzFormatPercentOne(QzBrowserText(kIdsRenameTargetTaken),
                                                     newNames_.value(failingIndex_)));
        return;
    }
    // Saved only once the names have passed, so neither Cancel nor a refused try changes the
    // stored choices.
    SaveSettings();
    QDialog::accept();
}

// A value that is not stored leaves its control at the default. The setters limit the list
// selections, and the start number is checked again in accept.
void QzXRenameAll::LoadSettings() {
    const QzSettingsKey key = RenameSettingsKey();
    if (std::optional<QString> base = key.ReadText(QStringLiteral("typein"))) SetBaseName(*base);
    if (std::optional<int> format = key.ReadInt(QStringLiteral("createdate")))
        SetDateFormat(*format);
    if (std::optional<int> typed = key.ReadInt(QStringLiteral("radiotypein")))
        SetTypedMode(*typed != 0);
    if (std::optional<int> start = key.ReadInt(QStringLiteral("startfrom")))
        SetStartNumber(QString::number(*start));
    if (std::optional<int> digits = key.ReadInt(QStringLiteral("digits"))) SetDigits(*digits);
}

void QzXRenameAll::SaveSettings() const {
    const QzSettingsKey key = RenameSettingsKey();
    key.WriteText(QStringLiteral("typein"), baseName_->text());
    key.WriteInt(QStringLiteral("createdate"), dateFormat_->currentIndex());
    key.WriteInt(QStringLiteral("radiotypein"), IsTypedMode() ? 1 : 0);
    key.WriteInt(QStringLiteral("startfrom"), start_->text().toInt());
    key.WriteInt(QStringLiteral("digits"), digits_->currentIndex());
}
