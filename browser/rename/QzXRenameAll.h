// The batch-rename dialog: new names for the pictures selected in a folder
// index, a typed base name or the shot date followed by a counter, each
// keeping its file's extension. Before it closes with OK it proves that
// renaming one after the other, first to last or last to first, never
// meets a file that is not one of those being renamed: a target may only be
// a file of the selection that leaves its name before the target is used.
// Files are told apart by device and inode, never by their letters.
//
// The renaming itself is QzBatchRenamer's; the dialog only works out names
// and their order.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

#include "browser/rename/QzRenameNames.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;

class QzXRenameAll : public QDialog
{
public:
    // The counter's largest value by digits selection.
    static constexpr int kCounterMax[4] = {9, 99, 999, 9999};
    static constexpr int kBaseNameLimit = 20;

    explicit QzXRenameAll(QWidget* parent = nullptr);
    ~QzXRenameAll() override;

    // The paths to rename, in display order; before the dialog runs.
    void AddOldPath(const QString& path);
    const QStringList& GetOldPaths() const { return oldPaths_; }
    // Valid after OK: one new file name per old path, and whether the renames
    // must run from the last to the first.
    const QStringList& GetNewNames() const { return newNames_; }
    bool IsReverse() const { return reverse_; }

    // The choices, as the controls hold them.
    void SetTypedMode(bool typed);
    bool IsTypedMode() const;
    void SetBaseName(const QString& name);
    void SetStartNumber(const QString& text);
    void SetDigits(int selection);      // 0..3: one to four digits
    void SetDateFormat(int selection);  // 0..5, as the list shows them

    // The picture's shot date for date names; an invalid date-time when it
    // has none (then the file's own time is used).
    using ShotDateSource = std::function<QDateTime(const QString& path)>;
    void SetShotDateSource(ShotDateSource source) { shotDate_ = std::move(source); }
    void SetFileIdSource(QzFileIdSource source) { fileId_ = std::move(source); }

    // The steps of OK, each usable alone.
    bool BuildNewNames();
    bool BuildTypedNames();
    bool BuildDateNames();
    bool ValidateNames();
    bool CheckReverseOrder();
    // After a failed check: the index whose target is taken, -1 for an
    // invalid name; and whether the base name held a folder part.
    int GetFailingIndex() const { return failingIndex_; }
    bool HasBadName() const { return badName_; }

    // The date text of format (0..5) for when.
    static QString FormatDate(const QDate& when, int format);

    void LoadSettings();
    void SaveSettings() const;

    // OK: the checks with their messages; closes only when the names hold.
    void accept() override;

private:
    QString CounterText(int counter, bool dateMode) const;
    int CounterMax() const;
    QDate DateOf(const QString& path) const;
    // The old path whose file is at target, -1 when another file or none.
    int OldIndexAt(const QString& target) const;

    QStringList oldPaths_;
    QStringList newNames_;
    bool reverse_ = false;
    bool badName_ = false;
    int failingIndex_ = 0;
    ShotDateSource shotDate_;
    QzFileIdSource fileId_;

    QRadioButton* typedRadio_;
    QRadioButton* dateRadio_;
    QLineEdit* baseName_;
    QLineEdit* start_;
    QComboBox* digits_;
    QComboBox* dateFormat_;
};
