// The find dialog: pictures and movies of a folder, with or without its
// sub-folders, whose shot date lies in a range and whose comment holds a
// text. It hands back the paths found; the folder index makes a catalog of
// them. The folder history and the choices are kept in the settings.
//
// The search never follows a link to a folder (a link back up would never
// end), skips names that are not UTF-8 and logs them, and keeps what it
// found when the user stops it.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>

#include "browser/rename/QzPictureFacts.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QzProgress;
class QzXFileManagerList;

class QzXFindImageDlg : public QDialog
{
public:
    static constexpr int kHistorySize = 8;
    static constexpr int kCommentLimit = 117;

    struct Criteria {
        bool byDate = false;
        QDateTime from;
        QDateTime to;
        bool byComment = false;
        QString comment;
        bool subFolders = false;
    };

    explicit QzXFindImageDlg(QWidget* parent = nullptr);
    ~QzXFindImageDlg() override;

    // Runs the dialog; the paths found after OK, none after Cancel.
    std::optional<QStringList> RunAndGetResult();

    // The choices, as the controls hold them.
    void SetCriteria(const Criteria& criteria);
    Criteria GetCriteria() const;
    void SetFolderText(const QString& folder);
    QStringList GetHistory() const;

    // The registry of document-file kinds files are read through (the
    // application's when none is set); not owned.
    void SetFileKinds(const QzXFileManagerList* kinds) { kinds_ = kinds; }
    // Searches folder with the current choices, appending to the result;
    // answers how many paths the result holds. The progress, when given,
    // steps once per entry, and a cancel there stops the search with what
    // it found so far.
    int Search(const QString& folder, QzProgress* progress = nullptr);
    bool DateMatches(const QzPictureFacts& facts) const;
    bool CommentMatches(const QzPictureFacts& facts) const;
    const QStringList& GetResult() const { return result_; }
    // Whether the last search was stopped before it had looked everywhere.
    bool WasStopped() const { return stopped_; }
    void ClearResult() { result_.clear(); }

    // The last moment a "to" date reaches: each of its hour, minute and
    // second that is 0 stands for the end of that span.
    static QDateTime UpperBound(const QDateTime& to);

    void LoadSettings();
    void SaveSettings() const;

    void accept() override;

private:
    void Walk(const QString& folder, QzProgress* progress, bool* stop);
    void AddToHistory(const QString& folder);
    void Browse();

    const QzXFileManagerList* kinds_ = nullptr;
    QStringList result_;
    bool stopped_ = false;
    Criteria criteria_;

    QComboBox* folder_;
    QCheckBox* byComment_;
    QLineEdit* comment_;
    QCheckBox* byDate_;
    QDateTimeEdit* from_;
    QDateTimeEdit* to_;
    QCheckBox* subFolders_;
};
