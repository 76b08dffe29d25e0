/*
 * Shows the file system's folders in a tree and enables OK according to whether the request's
 * purpose accepts the selection. The constructor builds the widgets, connects the signals and only
 * then selects the starting folder, so that first selection runs through the same handler as a
 * user's click. The model fills in the background, so the view is scrolled again as folders
 * arrive, for as long as the starting folder is still the selected one.
 */
#include "browser/QzCFolderPickerDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "browser/QzBrowserText.h"
#include "core/base/QzString.h"
#include "resources/QzStringIds.h"

QzCFolderPickerDialog::QzCFolderPickerDialog(const QzFolderPickerRequest& request, QWidget* parent)
    : QDialog(parent), m_request(request) {
    if (!request.caption.isEmpty()) setWindowTitle(request.caption);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(request.title, this);
    title->setWordWrap(true);
    layout->addWidget(title);

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QStringLiteral("/"));
    m_tree = new QTreeView(this);
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    // Column 0 holds the folder's name; the size, type and date columns of the model are of no use
    // for picking a folder.
    for (int column = 1; column < m_model->columnCount(); ++column) m_tree->hideColumn(column);
    layout->addWidget(m_tree, 1);

    if (request.withKind) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(QzBrowserText(kIdsPickFolderKindLabel), this);
        m_kinds = new QComboBox(this);
        // Kind() answers the bare list index, so this order has to match QzConvertKind: the fourth
        // entry has index 3, which is kQzConvertExifJpeg.
        for (unsigned id :
             {kIdsKindJpeg, kIdsKindTiff, kIdsKindBmp, kIdsKindExifJpeg, kIdsKindExifTiff})
            m_kinds->addItem(QzBrowserText(id));
        m_kinds->setCurrentIndex(request.kind);
        label->setBuddy(m_kinds);
        row->addWidget(label);
        row->addWidget(m_kinds, 1);
        layout->addLayout(row);
    }

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // Both paths are cleaned so that "/photos/" and "/photos" count as one folder. Otherwise a
        // starting folder given with a slash at its end would stop the following at the
        // constructor's own selection.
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
    // Loading adds rows above the starting folder and sorting moves them, so either one can push
    // it out of view.
    connect(m_model, &QFileSystemModel::directoryLoaded, this, keepInView);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, keepInView);
    resize(420, 460);

    SelectFolder(request.startFolder);
    m_buttons->button(QDialogButtonBox::Ok)->setFocus();
}

QString QzCFolderPickerDialog::SelectedFolder() const {
    QModelIndex index = m_tree->currentIndex();
    return index.isValid() ? m_model->filePath(index) : QString();
}

void QzCFolderPickerDialog::SelectFolder(const QString& folder) {
    QModelIndex index = m_model->index(folder);
    if (!index.isValid()) return;
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    m_tree->expand(index);
    // Selecting the item that is already current emits no currentChanged, so the button is also
    // updated here.
    UpdateOk();
}

int QzCFolderPickerDialog::Kind() const { return m_kinds ? m_kinds->currentIndex() : 0; }

void QzCFolderPickerDialog::UpdateOk() {
    QString folder = SelectedFolder();
    m_buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(!folder.isEmpty() &&
                     QzFolderPickerAccepts(m_request.startFolder, folder, m_request.purpose));
}
