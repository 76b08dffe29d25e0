/*
 * Asks for a folder and for date or comment criteria, then collects the paths of the pictures and
 * movies that match. OK leads to accept, which checks the input, runs Search and closes the
 * dialog; Search copies the widgets into criteria_ and lets Walk go through the folders, adding
 * hits to result_. RunAndGetResult hands that list out. The folder box doubles as the history,
 * which LoadSettings fills when the dialog is built and SaveSettings stores after a search.
 */
#include "browser/find/QzXFindImageDlg.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

#include "browser/QzBrowserText.h"
#include "browser/rename/QzRenameMessages.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzXProgress.h"
#include "platform/settings/QzSettingsKey.h"
#include "resources/QzStringIds.h"

namespace {

Q_LOGGING_CATEGORY(lcFind, "vp.browser.find")

QzSettingsKey FindSettingsKey() {
    return QzSettingsKey(QString::fromLatin1(QzSettingsKey::kOrganisation),
                         QStringLiteral("VELMORA PIXENTA Dezidi"),
                         {QStringLiteral("Find File Settings")});
}

}  // namespace

QzXFindImageDlg::QzXFindImageDlg(QWidget* parent) : QDialog(parent) {
    folder_ = new QComboBox(this);
    folder_->setEditable(true);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
    byComment_ = new QCheckBox(QStringLiteral("&Comment contains:"), this);
    comment_ = new QLineEdit(this);
    comment_->setMaxLength(kCommentLimit);
    byDate_ = new QCheckBox(QStringLiteral("&Taken between:"), this);
    from_ = new QDateTimeEdit(this);
    to_ = new QDateTimeEdit(this);
    for (QDateTimeEdit* edit : {from_, to_}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Both ends start at the present moment; the settings keep only whether dates are used,
        // not the dates.
        edit->setDateTime(QDateTime::currentDateTime());
    }
    subFolders_ = new QCheckBox(QStringLiteral("Include &sub-folders"), this);
    connect(byComment_, &QCheckBox::toggled, comment_, &QWidget::setEnabled);
    connect(byDate_, &QCheckBox::toggled, from_, &QWidget::setEnabled);
    connect(byDate_, &QCheckBox::toggled, to_, &QWidget::setEnabled);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse);
    auto* dates = new QHBoxLayout;
    dates->addWidget(from_);
    dates->addWidget(to_);
    auto* form = new QFormLayout;
    // A label with a buddy shows its mnemonic underlined, and Alt+L reaches
    // the folder; without one the '&' would be shown as it is.
    auto* lookIn = new QLabel(QStringLiteral("&Look in:"), this);
    lookIn->setBuddy(folder_);
    form->addRow(lookIn, folderRow);
    form->addRow(byComment_, comment_);
    form->addRow(byDate_, dates);
    form->addRow(QString(), subFolders_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setWindowTitle(QStringLiteral("Find Pictures"));
    LoadSettings();
    // The toggled signal comes only when a box changes. A box that LoadSettings left unchecked
    // sent none, so its fields must be disabled here.
    comment_->setEnabled(byComment_->isChecked());
    from_->setEnabled(byDate_->isChecked());
    to_->setEnabled(byDate_->isChecked());
}

QzXFindImageDlg::~QzXFindImageDlg() = default;

// No value means the dialog was cancelled, and the list is emptied so that hits of an earlier run
// do not linger. An empty list means a search ran without a hit; a stopped search hands out what
// it had.
std::optional<QStringList> QzXFindImageDlg::RunAndGetResult() {
    if (exec() != QDialog::Accepted) {
        result_.clear();
        return std::nullopt;
    }
    return result_;
}

// An invalid date leaves the field as it is. criteria_ is read back from the widgets, so it holds
// what they accepted, such as a comment cut to the length limit.
void QzXFindImageDlg::SetCriteria(const Criteria& criteria) {
    byDate_->setChecked(criteria.byDate);
    if (criteria.from.isValid()) from_->setDateTime(criteria.from);
    if (criteria.to.isValid()) to_->setDateTime(criteria.to);
    byComment_->setChecked(criteria.byComment);
    comment_->setText(criteria.comment);
    subFolders_->setChecked(criteria.subFolders);
    criteria_ = GetCriteria();
}

QzXFindImageDlg::Criteria QzXFindImageDlg::GetCriteria() const {
    Criteria criteria;
    criteria.byDate = byDate_->isChecked();
    criteria.from = from_->dateTime();
    criteria.to = to_->dateTime();
    criteria.byComment = byComment_->isChecked();
    criteria.comment = comment_->text();
    criteria.subFolders = subFolders_->isChecked();
    return criteria;
}

// Changes only the text of the box; the folder enters the history in AddToHistory.
void QzXFindImageDlg::SetFolderText(const QString& folder) { folder_->setCurrentText(folder); }

QStringList QzXFindImageDlg::GetHistory() const {
    QStringList history;
    for (int i = 0; i < folder_->count(); ++i) history << folder_->itemText(i);
    return history;
}

// Raises each zero part of the time to its highest value, so that an end given in whole minutes or
// days includes them: 14:30:00 becomes 14:30:59 and 00:00:00 becomes 23:59:59.
QDateTime QzXFindImageDlg::UpperBound(const QDateTime& to) {
    const QTime time = to.time();
    return QDateTime(to.date(), QTime(time.hour() == 0 ? 23 : time.hour(),
                                      time.minute() == 0 ? 59 : time.minute(),
                                      time.second() == 0 ? 59 : time.second()));
}

bool QzXFindImageDlg::DateMatches(const QzPictureFacts& facts) const {
    if (!criteria_.byDate) return true;
    // A picture without a date cannot lie in a range, so it fails once dates are asked for.
    if (!facts.when.isValid()) return false;
    // Both sides as wall-clock times: the date of a picture is the camera's.
    const QDateTime when(facts.when.date(), facts.when.time());
    const QDateTime from(criteria_.from.date(), criteria_.from.time());
    return from <= when && when <= UpperBound(criteria_.to);
}

bool QzXFindImageDlg::CommentMatches(const QzPictureFacts& facts) const {
    if (!criteria_.byComment) return true;
    if (!facts.hasComment) return false;
    // A camera fills the field with blanks: such a comment is no comment.
    const QString head = facts.comment.left(20);
    // Only the first 20 characters are judged, so 20 blanks followed by text count as no comment,
    // and so does an empty one. A tab is not a blank here.
    if (head.trimmed().isEmpty() && head == QString(head.size(), QLatin1Char(' '))) return false;
    return facts.comment.contains(criteria_.comment, Qt::CaseSensitive);
}

// Adds to result_ and returns the size of the whole list, so the caller clears it first, as accept
// does. The criteria are fixed at the start and hold for the entire walk.
int QzXFindImageDlg::Search(const QString& folder, QzProgress* progress) {
    criteria_ = GetCriteria();
    bool stop = false;
    Walk(folder, progress, &stop);
    stopped_ = stop;
    return int(result_.size());
}

// Goes through one folder and calls itself for sub-folders. The names are gathered and the
// directory closed before the descent, so a deep tree does not keep a directory open for each
// level.
void QzXFindImageDlg::Walk(const QString& folder, QzProgress* progress, bool* stop) {
    const QByteArray path = QFile::encodeName(folder);
    DIR* dir = ::opendir(path.constData());
    // A folder that cannot be opened is passed over and the search goes on with the others.
    if (!dir) return;
    QStringList files;
    QStringList folders;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        if (raw == "." || raw == "..") continue;
        const QString name = QString::fromUtf8(raw);
        // Decoding replaces invalid bytes, so such a name does not turn back into the same bytes
        // and its path could not be opened later.
        if (name.toUtf8() != raw) {
            qCWarning(lcFind, "skipping a name that is not UTF-8 in %s", path.constData());
            continue;
        }
        // Dot names are the desktop's own (the trash among them).
        if (raw.startsWith('.')) continue;
        const QByteArray full = path + '/' + raw;
        struct stat info {
        };
        // lstat describes the link itself, which keeps links to folders out of the folder list;
        // following them could lead the walk in circles. For a link, the stat below then
        // overwrites info with the target's data. An entry that vanished meanwhile is skipped.
        if (::lstat(full.constData(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            folders << name;
        } else if (S_ISREG(info.st_mode)) {
            files << name;
        } else if (S_ISLNK(info.st_mode) && ::stat(full.constData(), &info) == 0 &&
                   S_ISREG(info.st_mode)) {
            // A link to a file is that file; a link to a folder is not followed.
            files << name;
        }
    }
    ::closedir(dir);
    // A folder's entries in name order, each sub-folder where it falls.
    QStringList entries = files + folders;
    // The order is by character code, so "B.jpg" comes before "a.jpg".
    std::sort(entries.begin(), entries.end());
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const QString& name : entries) {
        if (progress) progress->Step(1);
        // The levels of the walk share the flag: once it is set deep down, each loop above ends at
        // its next entry.
        if (*stop || (progress && progress->IsCancelled())) {
            *stop = true;
            return;
        }
        const QString full = base + name;
        if (folders.contains(name)) {
            if (criteria_.subFolders) Walk(full, progress, stop);
            continue;
        }
        const QzPictureFacts facts = QzReadPictureFacts(full, kinds_);
        // A criterion that is switched off passes everything, so a picture must meet just those in
        // use. A movie is judged by date alone and drops out as soon as a comment is asked for.
        // Other kinds of file are not taken.
        const bool take =
            (facts.kind == QzPictureFacts::kPicture && DateMatches(facts) &&
             CommentMatches(facts)) ||
            (facts.kind == QzPictureFacts::kMovie && DateMatches(facts) && !criteria_.byComment);
        if (take) result_ << full;
    }
}

// An entry already present moves to the front instead of appearing twice. The loop makes room for
// one more before the insertion, so the list stays within kHistorySize. Case matters, since /Pics
// and /pics can be different folders.
void QzXFindImageDlg::AddToHistory(const QString& folder) {
    const int at = folder_->findText(folder, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0) folder_->removeItem(at);
    while (folder_->count() >= kHistorySize) folder_->removeItem(folder_->count() - 1);
    folder_->insertItem(0, folder);
    folder_->setCurrentIndex(0);
}

void QzXFindImageDlg::Browse() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QString(), folder_->currentText());
    // An empty path means the user cancelled the choice.
    if (!folder.isEmpty()) AddToHistory(folder);
}

// A check that fails shows its message and returns without reaching QDialog::accept, so the dialog
// stays open for a correction.
void QzXFindImageDlg::accept() {
    Criteria criteria = GetCriteria();
    // Equal ends are allowed: with 14:30:00 in both fields, the range still runs to 14:30:59
    // through UpperBound.
    if (criteria.byDate && criteria.from > criteria.to) {
        QzRenameMessage(this, QzBrowserText(kIdsFindDatesReversed));
        return;
    }
    if (!criteria.byDate && !criteria.byComment) {
        QzRenameMessage(this, QzBrowserText(kIdsFindNoCriterion));
        return;
    }
    // With a date range set, an empty comment text is let through; it then matches pictures in the
    // range that have a comment of any wording.
    if (!criteria.byDate && criteria.comment.trimmed().isEmpty()) {
        QzRenameMessage(this, QzBrowserText(kIdsFindEmptyComment));
        return;
    }
    const QString folder = folder_->currentText();
    const QFileInfo info(folder);
    // Hidden and system entries count here, so a folder holding only dot files passes, although
    // Walk then skips them. A missing and an empty folder get the same message.
    if (!info.isDir() || QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot |
                                              QDir::Hidden | QDir::System)) {
        QzRenameMessage(this, QzBrowserText(kIdsFindFolderMissing));
        folder_->setFocus();
        return;
    }
    AddToHistory(folder);
    result_.clear();
    {
        // The search cannot tell how far it is: the progress pulses, and
        // its Cancel stops the search with what was found by then.
        QzXProgress progress(QzXUIContext::GetDefault());
        progress.SetBusy();
        progress.SetTextId(kIdsFindSearching);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Search(folder, &progress);
        QApplication::restoreOverrideCursor();
    }
    // The block above has ended, so the progress is gone before a message appears. The stop is
    // tested first: a stopped search without hits is reported as stopped, not as finding nothing.
    if (stopped_)
        QzRenameMessage(this, QzBrowserText(kIdsFindStopped).arg(result_.size()));
    else if (result_.isEmpty())
        QzRenameMessage(this, QzBrowserText(kIdsFindNothingFound));
    SaveSettings();
    // The base class must be named, or this method would call itself.
    QDialog::accept();
}

void QzXFindImageDlg::LoadSettings() {
    const QzSettingsKey key = FindSettingsKey();
    folder_->clear();
    // Reading ends at the first missing number, which suits SaveSettings: it writes the entries
    // from path0 without gaps.
    for (int i = 0; i < kHistorySize; ++i) {
        const std::optional<QString> path = key.ReadText(QStringLiteral("path%1").arg(i));
        if (!path) break;
        folder_->addItem(*path);
    }
    // Gives a first start a folder to show.
    if (folder_->count() == 0) folder_->addItem(QDir::homePath());
    folder_->setCurrentIndex(0);
    comment_->setText(key.ReadText(QStringLiteral("comment")).value_or(QString()));
    byComment_->setChecked(key.ReadInt(QStringLiteral("bcomment")).value_or(0) != 0);
    byDate_->setChecked(key.ReadInt(QStringLiteral("bdates")).value_or(0) != 0);
    subFolders_->setChecked(key.ReadInt(QStringLiteral("bsubfolders")).value_or(0) != 0);
}

void QzXFindImageDlg::SaveSettings() const {
    const QzSettingsKey key = FindSettingsKey();
    for (int i = 0; i < kHistorySize; ++i) {
        // Numbers beyond the present history are deleted, or LoadSettings would read old entries
        // behind the new ones: with three folders, path0 to path2 are written and the rest
        // removed.
        if (i < folder_->count())
            key.WriteText(QStringLiteral("path%1").arg(i), folder_->itemText(i));
        else
            key.DeleteValue(QStringLiteral("path%1").arg(i));
    }
    key.WriteText(QStringLiteral("comment"), comment_->text());
    key.WriteInt(QStringLiteral("bcomment"), byComment_->isChecked() ? 1 : 0);
    key.WriteInt(QStringLiteral("bsubfolders"), subFolders_->isChecked() ? 1 : 0);
    key.WriteInt(QStringLiteral("bdates"), byDate_->isChecked() ? 1 : 0);
}
