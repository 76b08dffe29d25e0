/*
 * Keeps an ordered list of sound paths in a two-column tree and converts it from and to the
 * '*'-separated list text. The constructor splits the text into items, the button handlers edit
 * the rows, and accept joins the rows again into the result, which stays empty when the dialog is
 * cancelled. The columns are for display only: each item carries its whole path as user data, and
 * that is what GetItemPath reads back. Handlers that work on the selection take their rows from
 * SelectedRows, whose ascending order they depend on.
 */
#include "media/dialogs/QzAddSoundDlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "framework/controls/QzMessageBox.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

namespace {

QString SoundListString(unsigned id) {
    const char* text = QzFindResourceString(id);
    return text ? QString::fromUtf8(text) : QString();
}

constexpr int kNameColumnWidth = 150;
constexpr int kFolderColumnWidth = 500;

}  // namespace

QzAddSoundDlg::QzAddSoundDlg(const std::string& listText, QWidget* parent) : QDialog(parent) {
    // This is only the default; SetFileChooser can replace it, and OnAdd takes its files solely
    // from this function.
    m_chooser = [](QWidget* owner, const QString& filter) {
        return QFileDialog::getOpenFileNames(owner, QString(), QString(), filter);
    };
    auto* outer = new QHBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QString::number(kIdList));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels(
        {SoundListString(kIdsSoundNameColumn), SoundListString(kIdsSoundFolderColumn)});
    m_list->setColumnWidth(0, kNameColumnWidth);
    m_list->setColumnWidth(1, kFolderColumnWidth);
    outer->addWidget(m_list, 1);

    auto* side = new QVBoxLayout;
    auto* box =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    side->addWidget(box);
    m_add = new QPushButton(tr("Add..."), this);
    m_up = new QPushButton(tr("Move Up"), this);
    m_down = new QPushButton(tr("Move Down"), this);
    m_remove = new QPushButton(tr("Remove"), this);
    const std::pair<QPushButton*, int> ids[] = {
        {m_add, kIdAdd}, {m_up, kIdMoveUp}, {m_down, kIdMoveDown}, {m_remove, kIdRemove}};
    for (const auto& [button, id] : ids) {
        button->setObjectName(QString::number(id));
        // A push button in a QDialog is auto-default unless told otherwise, so Enter could press
        // one of these instead of OK.
        button->setAutoDefault(false);
        side->addWidget(button);
    }
    side->addStretch();
    outer->addLayout(side);
    connect(box, &QDialogButtonBox::accepted, this, &QzAddSoundDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QzAddSoundDlg::reject);
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_up, &QPushButton::clicked, this, [this] { OnMoveUp(); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMoveDown(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });

    // What the list held is taken as it stands: neither kind nor count is
    // checked here.
    size_t at = 0;
    while (at <= listText.size()) {
        size_t end = listText.find(kSeparator, at);
        if (end == std::string::npos) end = listText.size();
        if (end > at) AddItem(GetItemCount(), listText.substr(at, end - at));
        at = end + 1;
    }
}

int QzAddSoundDlg::GetItemCount() const { return m_list->topLevelItemCount(); }

int QzAddSoundDlg::AddItem(int index, const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A file at the top of the tree keeps "/" as its folder.
    const std::string folder = slash == std::string::npos ? std::string()
                               : slash == 0               ? std::string(1, '/')
                                                          : path.substr(0, slash);
    auto* item = new QTreeWidgetItem(
        QStringList{QString::fromStdString(name), QString::fromStdString(folder)});
    // The whole path is kept with the item, so that a file at the top of
    // the tree or without a folder comes back as it went in.
    item->setData(0, Qt::UserRole, QString::fromStdString(path));
    // The new item is not in the tree yet, so the count is also the append position.
    if (index < 0 || index > GetItemCount()) index = GetItemCount();
    m_list->insertTopLevelItem(index, item);
    return m_list->indexOfTopLevelItem(item);
}

std::string QzAddSoundDlg::GetItemPath(int index) const {
    const QTreeWidgetItem* item = m_list->topLevelItem(index);
    if (!item) return std::string();
    return item->data(0, Qt::UserRole).toString().toStdString();
}

int QzAddSoundDlg::IsAcceptedSoundFile(const std::string& path) {
    // A '*' inside a path would split it in two when the list text is read again.
    if (path.find(kSeparator) != std::string::npos) return 0;
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/my.songs/take" has its dot at 3 and its
    // slash at 9, so the file has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
    // Exactly three characters must follow the dot.
    if (path.size() - dot != 4) return 0;
    const QString extension = QString::fromStdString(path.substr(dot)).toLower();
    return extension == ".wav" || extension == ".mp3" || extension == ".mid" ? 1 : 0;
}

void QzAddSoundDlg::ShowText(const QString& text) {
    QzMessageBoxRequest request;
    request.owner = this;
    request.text = text;
    request.icon = QMessageBox::Warning;
    QzMessageBox(request);
}

void QzAddSoundDlg::OnAdd() {
    if (GetItemCount() >= kMaxSounds) {
        ShowText(SoundListString(kIdsTooManySounds));
        return;
    }
    const QStringList chosen =
        m_chooser ? m_chooser(this, SoundListString(kIdsSoundFilter)) : QStringList();
    for (const QString& file : chosen) {
        // The limit is tested again for every file, since one choice can bring several. With 8
        // items and 4 accepted files chosen, two are added, then the message appears once and the
        // rest are dropped. A refused file takes no place and gets its own message.
        if (GetItemCount() >= kMaxSounds) {
            ShowText(SoundListString(kIdsTooManySounds));
            break;
        }
        const std::string path = file.toStdString();
        if (IsAcceptedSoundFile(path))
            AddItem(GetItemCount(), path);
        else
            ShowText(SoundListString(kIdsNotASoundFile).replace(QStringLiteral("%s"), file));
    }
    if (SelectedRows().isEmpty()) EnableMoves(false);
}

QList<int> QzAddSoundDlg::SelectedRows() const {
    QList<int> rows;
    for (QTreeWidgetItem* item : m_list->selectedItems())
        rows.append(m_list->indexOfTopLevelItem(item));
    // The order of selectedItems need not be the row order; sorting makes first() and last() the
    // bounds of the selection.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void QzAddSoundDlg::EnableMoves(bool enable) {
    m_up->setEnabled(enable);
    m_down->setEnabled(enable);
}

void QzAddSoundDlg::OnMoveUp() {
    const QList<int> rows = SelectedRows();
    // Moving the neighbour leaves the selected items in the tree, and so selected. With rows 2 and
    // 3 selected, row 1 is taken out, the block slides to 1 and 2, and the item goes back in at 3.
    if (!rows.isEmpty() && rows.first() > 0) {
        // The item above the block goes below it.
        QTreeWidgetItem* above = m_list->takeTopLevelItem(rows.first() - 1);
        m_list->insertTopLevelItem(rows.last(), above);
    }
    m_list->setFocus();
}

void QzAddSoundDlg::OnMoveDown() {
    const QList<int> rows = SelectedRows();
    // The mirror case: with rows 1 and 2 selected, row 3 is taken out and put in at 1, which
    // pushes the block to 2 and 3.
    if (!rows.isEmpty() && rows.last() < GetItemCount() - 1) {
        QTreeWidgetItem* below = m_list->takeTopLevelItem(rows.last() + 1);
        m_list->insertTopLevelItem(rows.first(), below);
    }
    m_list->setFocus();
}

void QzAddSoundDlg::OnRemove() {
    const QList<int> rows = SelectedRows();
    // Going from the highest row down keeps the remaining row numbers valid. takeTopLevelItem
    // hands the item over to the caller, hence the delete.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) delete m_list->takeTopLevelItem(*it);
}

void QzAddSoundDlg::OnSelectionChanged() {
    const QList<int> rows = SelectedRows();
    // The moves work on one unbroken block: rows 2, 3, 4 give 4 - 2 + 1 = 3, the number selected,
    // while rows 2 and 4 give 3 against 2 and disable the buttons.
    EnableMoves(rows.isEmpty() || rows.last() - rows.first() + 1 == rows.size());
}

void QzAddSoundDlg::accept() {
    // Cleared first because the text is built by appending. Every path gets its separator, the
    // last one too, and an empty list gives an empty text.
    m_result.clear();
    for (int i = 0; i < GetItemCount(); ++i) m_result += GetItemPath(i) + kSeparator;
    QDialog::accept();
}
