/*
 * Lets the user choose a folder, through the installed handler if there is one, else through a
 * modal dialog over a file system tree. The dialog works on its own copy of the request, and
 * QzRunFolderPicker writes the answers into the caller's request after OK. The tree's current
 * index is the single source of the choice: the OK button is judged from it at each change, and
 * the result is read from it at the end.
 */
#include "framework/controls/QzCFolderPickerDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/base/QzString.h"
#include "framework/controls/QzPlainText.h"
#include "resources/QzStringIds.h"

namespace {

QzFolderPickerHandler& PickerHandler() {
    static QzFolderPickerHandler handler;
    return handler;
}

QString PickerText(unsigned id) {
    QzString text;
    text.LoadResourceString(id);
    return QString::fromUtf8(text.GetText());
}

}  // namespace

QzFolderPickerHandler QzSetFolderPickerHandler(QzFolderPickerHandler handler) {
    // A moved-from std::function is left in an unspecified state, so the assignment that follows
    // is needed even when the new handler is empty.
    QzFolderPickerHandler previous = std::move(PickerHandler());
    PickerHandler() = std::move(handler);
    return previous;
}

bool QzRunFolderPicker(QzFolderPickerRequest& request) {
    // The handler's answer is passed on as it is; the test for an empty folder below covers the
    // dialog only.
    if (PickerHandler()) return PickerHandler()(request);
    QzCFolderPickerDialog dialog(request, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    request.chosen = dialog.SelectedFolder();
    request.kind = dialog.Kind();
    return !request.chosen.isEmpty();
}

bool QzFolderPickerAccepts(const QString& start, const QString& folder, int purpose) {
    if (purpose != kQzPickOtherFolder4 && purpose != kQzPickOtherFolder5) return true;
    // Only the path texts are compared, after cleaning: with purpose 4, "/data/Pics/" and
    // "/data/x/../pics" count as the same folder and are refused.
    return QDir::cleanPath(start).compare(QDir::cleanPath(folder), Qt::CaseInsensitive) != 0;
}

QzCFolderPickerDialog::QzCFolderPickerDialog(const QzFolderPickerRequest& request, QWidget* parent)
    : QDialog(parent), m_request(request) {
    if (!request.caption.isEmpty()) setWindowTitle(request.caption);
    auto* layout = new QVBoxLayout(this);
    auto* title = QzNewPlainLabel(request.title, this);
    title->setWordWrap(true);
    layout->addWidget(title);

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // Files that miss the patterns are hidden instead of shown greyed.
    m_model->setNameFilterDisables(false);
    m_model->setRootPath(QStringLiteral("/"));
    m_tree = new QTreeView(this);
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    for (int column = 1; column < m_model->columnCount(); ++column) m_tree->hideColumn(column);
    layout->addWidget(m_tree, 1);

    auto addRow = [this, layout](const QString& text, QComboBox* list) {
        auto* row = new QHBoxLayout;
        auto* label = QzNewPlainLabel(text, this);
        label->setBuddy(list);
        row->addWidget(label);
        row->addWidget(list, 1);
        layout->addLayout(row);
    };
    if (!request.filterTexts.isEmpty()) {
        m_filters = new QComboBox(this);
        m_filters->addItems(request.filterTexts);
        addRow(PickerText(kIdsPickFolderFilesLabel), m_filters);
        connect(m_filters, &QComboBox::currentIndexChanged, this,
                [this](int index) { ApplyFilter(index); });
        m_filters->setCurrentIndex(request.filterIndex);
        // addItems has already made item 0 current, so setting index 0 emits no signal; this
        // direct call applies the filter in that case too.
        ApplyFilter(request.filterIndex);
    }
    if (!request.kinds.isEmpty()) {
        m_kinds = new QComboBox(this);
        m_kinds->addItems(request.kinds);
        m_kinds->setCurrentIndex(request.kind);
        addRow(PickerText(kIdsPickFolderKindLabel), m_kinds);
    }

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);
    // setModel gives the tree a new selection model, so this connection has to come after it. The
    // buttons must exist by now as well, since UpdateOk uses them.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // Selecting the starting folder from code also arrives here; comparing the paths keeps
        // that from ending the follow mode.
        if (QDir::cleanPath(SelectedFolder()) != QDir::cleanPath(m_request.startFolder))
            m_followStart = false;
        UpdateOk();
    });
    // The model reads and sorts folders in the background: the starting
    // folder is kept in view as the folders above it come in, until the
    // user picks another one.
    auto keepInView = [this] {
        if (m_followStart)
            m_tree->scrollTo(m_tree->currentIndex(), QAbstractItemView::PositionAtCenter);
    };
    connect(m_model, &QFileSystemModel::directoryLoaded, this, keepInView);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, keepInView);
    resize(420, 460);

    SelectFolder(request.startFolder);
    m_buttons->button(QDialogButtonBox::Ok)->setFocus();
}

void QzCFolderPickerDialog::ApplyFilter(int index) {
    if (index < 0 || index >= m_request.filterPatterns.size()) return;
    // Names are matched without regard to case: "*.JPG" shows "a.jpg".
    m_model->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Drives);
    // AllDirs exempts folders from the name patterns, so the tree can still be walked.
    // "*.JPG;*.TIF;" gives two patterns, the empty tail being dropped.
    m_model->setNameFilters(m_request.filterPatterns[index].split(';', Qt::SkipEmptyParts));
}

QString QzCFolderPickerDialog::SelectedFolder() const {
    QModelIndex index = m_tree->currentIndex();
    if (!index.isValid()) return QString();
    // A file stands for the folder it is in.
    if (!m_model->isDir(index)) return QFileInfo(m_model->filePath(index)).absolutePath();
    return m_model->filePath(index);
}

void QzCFolderPickerDialog::SelectFolder(const QString& folder) {
    QModelIndex index = m_model->index(folder);
    if (!index.isValid()) return;
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    m_tree->expand(index);
    // Setting an index that is already current emits no signal, so the button is brought up to
    // date here as well.
    UpdateOk();
}

int QzCFolderPickerDialog::Kind() const { return m_kinds ? m_kinds->currentIndex() : 0; }

void QzCFolderPickerDialog::UpdateOk() {
    // A selected file is judged by its folder: with purposes 4 and 5, a file lying directly in the
    // starting folder leaves OK disabled.
    QString folder = SelectedFolder();
    m_buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(!folder.isEmpty() &&
                     QzFolderPickerAccepts(m_request.startFolder, folder, m_request.purpose));
}
