#include "browser/QzXDuplicateFileDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <vector>

#include "browser/QzBrowserText.h"
#include "browser/QzFolderPicker.h"
#include "framework/controls/QzPlainText.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "resources/QzStringIds.h"

namespace {

constexpr int kCopyChunk = 0x4000;
// The pieces read are gathered and written this many at a time: a picture
// from the camera then costs a few writes, not one every 16 KB.
constexpr int kChunksPerWrite = 16;

}  // namespace

QzXDuplicateFileDlg::QzXDuplicateFileDlg(const QzPathName* target, QWidget* parent)
    : QDialog(parent), m_target(target) {
    setWindowTitle(QzBrowserText(kIdsDuplicateFileCaption));
    auto* layout = new QVBoxLayout(this);
    // The path is put in place of the format's %s by hand: a path may
    // itself hold a '%'.
    QString text = QzBrowserText(kIdsDuplicateFileText);
    QString path = QString::fromUtf8(target ? target->GetPath() : "");
    int at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0) text.replace(at, 2, path);
    m_text = QzNewPlainLabel(text, this);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);

    const std::pair<int, unsigned> buttons[] = {{kOverwrite, kIdsDuplicateOverwrite},
                                                {kOverwriteAll, kIdsDuplicateOverwriteAll},
                                                {kOtherFolder, kIdsDuplicateOtherFolder},
                                                {kSkip, kIdsDuplicateSkip},
                                                {kStop, kIdsDuplicateStop}};
    auto* row = new QHBoxLayout;
    for (const auto& [code, id] : buttons) {
        auto* button = new QPushButton(QzBrowserText(id), this);
        m_buttons[code - kOverwrite] = button;
        row->addWidget(button);
        if (code == kOtherFolder)
            connect(button, &QPushButton::clicked, this, [this] { ChooseOtherFolder(); });
        else
            connect(button, &QPushButton::clicked, this, [this, code = code] { Finish(code); });
    }
    m_buttons[0]->setDefault(true);
    layout->addLayout(row);
}

QPushButton* QzXDuplicateFileDlg::Button(int code) const {
    return code >= kOverwrite && code <= kStop ? m_buttons[code - kOverwrite] : nullptr;
}

int QzXDuplicateFileDlg::DoModal() {
    m_result = 0;
    exec();
    return m_result;
}

void QzXDuplicateFileDlg::Finish(int code) {
    m_result = code;
    if (code == kSkip || code == kStop)
        QDialog::reject();
    else
        accept();
}

void QzXDuplicateFileDlg::reject() { Finish(kSkip); }

void QzXDuplicateFileDlg::ChooseOtherFolder() {
    char buffer[kQzFolderPickerBufferSize] = {};
    QzString folder = m_target ? m_target->GetFolder(0) : QzString();
    std::snprintf(buffer, sizeof buffer, "%s", folder.GetText());
    // A cancelled picker leaves the dialog open for another answer.
    if (!BrowseForFolder(buffer, kQzPickDestination)) return;
    // The picker answers the folder followed by "*.*" after its slash.
    size_t length = std::strlen(buffer);
    if (length >= 3) buffer[length - 3] = '\0';
    m_otherFolder = QzString(buffer);
    Finish(kOtherFolder);
}

namespace {

// Opens a disk file at path for a copy, lets write put the bytes into it and
// closes it. A failed copy aborts: a file this copy created is removed, and
// the temporary file of a replacing write goes while the old file stays.
template <typename Write>
int WriteWholeDiskFile(const QzPathName& path, Write&& write) {
    auto target = std::make_unique<QzXDiskFile>(path);
    if (!target->Open(QzFile::kModeCopyToDisk)) return 0;
    bool copied = write(*target);
    if (target->Close(copied ? 0 : 1) != 0) copied = false;
    return copied ? 1 : 0;
}

}  // namespace

int CopyToDiskFile(QzXFile* source, const QzPathName& path, int unused) {
    (void)unused;
    return WriteWholeDiskFile(path, [source](QzXDiskFile& target) {
        if (!source || !source->Open(QzFile::kModeRead)) return false;
        bool copied = false;
        int64_t size = source->SeekToEnd();
        int64_t remaining = size;
        if (size >= 0 && source->Rewind() == 0) {
            const size_t capacity =
                static_cast<size_t>(std::min<int64_t>(size, int64_t{kCopyChunk} * kChunksPerWrite));
            auto buffer = std::make_unique_for_overwrite<char[]>(std::max<size_t>(capacity, 1));
            bool failed = false;
            while (remaining > 0 && !failed) {
                size_t filled = 0;
                while (remaining > 0 && filled < capacity) {
                    size_t chunk = static_cast<size_t>(std::min<int64_t>(remaining, kCopyChunk));
                    if (source->Read(buffer.get() + filled, chunk) != static_cast<int64_t>(chunk)) {
                        failed = true;
                        break;
                    }
                    filled += chunk;
                    remaining -= static_cast<int64_t>(chunk);
                }
                // What was read before a failed read is not written: the copy
                // is abandoned whole.
                if (failed || target.Write(buffer.get(), filled) != static_cast<int64_t>(filled)) {
                    failed = true;
                    break;
                }
            }
            copied = remaining == 0 && !failed;
        }
        source->Close(0);
        return copied;
    });
}

int WriteBytesToDiskFile(const void* bytes, size_t size, const QzPathName& path) {
    return WriteWholeDiskFile(path, [bytes, size](QzXDiskFile& target) {
        return size == 0 || (bytes && target.Write(bytes, size) == static_cast<int64_t>(size));
    });
}
