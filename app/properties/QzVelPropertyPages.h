// The picture property sheet and the windows of its two pages. Each page
// window shows the values of its page object (CVelPropertiesDlgGeneral,
// CVelPropertiesDlgDetail) and makes its controls only when it is first
// shown, as a property sheet does: a page never shown keeps the values it
// was given, and a general page never shown reports no comment change.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

class CVelPropertiesDlgDetail;
class CVelPropertiesDlgGeneral;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QTabWidget;

// A page of the sheet: made when first shown, finished when the sheet ends.
class QzVelPropertyPage : public QWidget
{
    Q_OBJECT
public:
    explicit QzVelPropertyPage(QWidget* parent = nullptr) : QWidget(parent) {}

    // Makes the controls once (the page's OnInitDialog and the filling).
    void Make();
    bool IsMade() const { return made_; }
    // The sheet ends: a made page hands its edits back to its page object.
    virtual void Finish() {}
    // The control of id, or null (also before the page is made).
    QWidget* Control(int id) const;

protected:
    virtual void Build() = 0;
    QWidget* Register(QWidget* control, int id);
    void showEvent(QShowEvent* event) override;

private:
    bool made_ = false;
    std::map<int, QWidget*> controls_;
};

class QzVelGeneralPage : public QzVelPropertyPage
{
    Q_OBJECT
public:
    static constexpr int kIdFileName = 1001;
    static constexpr int kIdFileType = 1002;
    static constexpr int kIdColorText = 1003;
    static constexpr int kIdFileSize = 1008;
    static constexpr int kIdModified = 1009;
    static constexpr int kIdShotDate = 1010;
    static constexpr int kIdComment = 1013;
    static constexpr int kIdPictureSize = 1014;
    static constexpr int kIdThumbnail = 1016;
    static constexpr int kIdFolder = 1022;
    static constexpr int kIdFolderLabel = 1879;

    explicit QzVelGeneralPage(CVelPropertiesDlgGeneral& page, QWidget* parent = nullptr);
    // The edited comment (when the user changed it) goes to the page object.
    void Finish() override;

protected:
    void Build() override;

private:
    CVelPropertiesDlgGeneral& page_;
    QPlainTextEdit* comment_ = nullptr;
    bool cutting_ = false;
};

class QzVelDetailPage : public QzVelPropertyPage
{
    Q_OBJECT
public:
    static constexpr int kIdCameraId = 1011;
    static constexpr int kIdMaker = 1012;
    static constexpr int kIdMode = 1015;
    static constexpr int kIdModel = 1017;
    static constexpr int kIdExposure = 1018;
    static constexpr int kIdFNumber = 1019;
    static constexpr int kIdIsoSpeed = 1020;
    static constexpr int kIdFocalLength = 1021;
    static constexpr int kIdProtectIcon = 1139;
    static constexpr int kIdMacro = 1140;
    static constexpr int kIdFlash = 1141;
    static constexpr int kIdQuality = 1142;
    static constexpr int kIdProtect = 1877;
    static constexpr int kIdProtectLabel = 1880;

    explicit QzVelDetailPage(CVelPropertiesDlgDetail& page, QWidget* parent = nullptr);
    // The protect box's state becomes the page object's protect state.
    void Finish() override;

protected:
    void Build() override;

private:
    CVelPropertiesDlgDetail& page_;
    QCheckBox* protect_ = nullptr;
};

// A 16 x 16 picture of a property (quality, flash, macro, picture mode,
// protection) by its icon id, with a number beside it when there is one.
class QzVelPropertyIcon : public QWidget
{
    Q_OBJECT
public:
    QzVelPropertyIcon(int icon, int number, QWidget* parent);
    int GetIcon() const { return icon_; }
    int GetNumber() const { return number_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int icon_;    // QzPropIcon id; kNone draws nothing
    int number_;  // 0 for none
};

// The property sheet: its pages as tabs, OK and Cancel (no Apply).
class QzVelPropertySheet : public QDialog
{
    Q_OBJECT
public:
    // Shows the sheet and answers its result (QDialog::Accepted or not).
    using Runner = std::function<int(QzVelPropertySheet& sheet)>;

    explicit QzVelPropertySheet(const QString& caption, QWidget* parent = nullptr);
    // Adds page (owned from here on) as a tab.
    void AddPage(QzVelPropertyPage* page, const QString& title);
    QzVelPropertyPage* GetPage(int index) const;
    QTabWidget* GetTabs() const { return tabs_; }
    // Runs the sheet; the pages are finished before the result is answered.
    int DoModal();

    // How every sheet runs from now on; empty restores the real one.
    static void SetRunner(Runner runner);

private:
    QTabWidget* tabs_;
    QDialogButtonBox* buttons_;
    std::vector<QzVelPropertyPage*> pages_;
};
