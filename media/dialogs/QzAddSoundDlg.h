// The slide show's list of background sounds: at most ten files of the
// kinds .wav, .mp3 and .mid, in the order they play. The list comes in and
// goes out as one text: full paths, each followed by '*'.
#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <string>

class QPushButton;
class QTreeWidget;

class QzAddSoundDlg : public QDialog
{
    Q_OBJECT
public:
    // Asks for the files to add (several at once, existing ones only);
    // empty when the user cancels.
    using FileChooser = std::function<QStringList(QWidget* owner, const QString& filter)>;

    static constexpr int kIdList = 1000;
    static constexpr int kIdAdd = 1001;
    static constexpr int kIdMoveUp = 1002;
    static constexpr int kIdMoveDown = 1003;
    static constexpr int kIdRemove = 1004;
    static constexpr int kMaxSounds = 10;
    // The separator after every path of the list text.
    static constexpr char kSeparator = '*';

    explicit QzAddSoundDlg(const std::string& listText, QWidget* parent = nullptr);

    // The list text after OK.
    const std::string& GetResult() const { return m_result; }

    // Inserts the path at index (the end when out of range): the file name
    // in the first column, its folder in the second. Answers the item's index.
    int AddItem(int index, const std::string& path);
    // The item's whole path: folder, '/', file name.
    std::string GetItemPath(int index) const;
    int GetItemCount() const;
    // 1 when the file name's extension (from its last '.') is ".wav", ".mp3"
    // or ".mid" in any case, and the path holds no '*' (the list's
    // separator); else 0.
    static int IsAcceptedSoundFile(const std::string& path);

    void SetFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    void OnAdd();
    void OnMoveUp();
    void OnMoveDown();
    void OnRemove();
    void OnSelectionChanged();
    void accept() override;

    QTreeWidget* List() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* MoveUpButton() const { return m_up; }
    QPushButton* MoveDownButton() const { return m_down; }
    QPushButton* RemoveButton() const { return m_remove; }

private:
    // The selected rows, lowest first.
    QList<int> SelectedRows() const;
    void ShowText(const QString& text);
    void EnableMoves(bool enable);

    std::string m_result;
    FileChooser m_chooser;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_remove = nullptr;
};
