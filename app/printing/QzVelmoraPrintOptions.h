// The print dialog's own page, shown as a tab of the system print dialog:
// the page layout (one picture, a grid with captions, photo sizes), margins
// in inches or millimetres, the one picture's size, the grid's rows,
// columns and captions, the photo papers, and a preview of the printed page
// with page buttons. Every change but the unit and the page buttons builds
// the preview anew once the user has paused for 750 ms; the clock is
// injectable so that a test can step over the pause.
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QRadioButton;
class QScrollBar;
class QToolButton;
class QzCVelmoraPrintDialog;
class QzVelmoraPrintPreviewArea;

class QzVelmoraPrintOptions : public QWidget
{
    Q_OBJECT
public:
    // Milliseconds of a steady clock.
    using Clock = std::function<int64_t()>;

    static constexpr int kTimerId = 8015;
    static constexpr int kPreviewDelayMs = 750;
    static constexpr int kPreviewInset = 10;  // pixels between the area and the paper
    static constexpr int kMaxCells = 12;      // rows or columns of the grid

    // Control ids; the widgets carry them as their object names.
    static constexpr int kIdPrevious = 2100;
    static constexpr int kIdTopUpDown = 2101;
    static constexpr int kIdBottomUpDown = 2102;
    static constexpr int kIdRightUpDown = 2103;
    static constexpr int kIdLeftUpDown = 2104;
    static constexpr int kIdHeader = 2105;
    static constexpr int kIdFooter = 2106;
    static constexpr int kIdLayout = 2108;
    static constexpr int kIdPortrait = 2110;
    static constexpr int kIdLandscape = 2111;
    static constexpr int kIdPaper = 2112;
    static constexpr int kIdTop = 2113;
    static constexpr int kIdBottom = 2114;
    static constexpr int kIdRight = 2115;
    static constexpr int kIdLeft = 2116;
    static constexpr int kIdWidthUpDown = 2117;
    static constexpr int kIdHeightUpDown = 2118;
    static constexpr int kIdUnit = 2119;
    static constexpr int kIdNext = 2120;
    static constexpr int kIdColumns = 2121;
    static constexpr int kIdColumnsUpDown = 2122;
    static constexpr int kIdRows = 2123;
    static constexpr int kIdRowsUpDown = 2124;
    static constexpr int kIdCaptionName = 2125;
    static constexpr int kIdCaptionDate = 2126;
    static constexpr int kIdCaptionComment = 2127;
    static constexpr int kIdPhotoSame = 2128;
    static constexpr int kIdPhotoEach = 2129;
    static constexpr int kIdPaperLabel = 2130;
    static constexpr int kIdPreview = 2132;
    static constexpr int kIdPageIndicator = 2133;
    static constexpr int kIdOnePictureGroup = 2139;
    static constexpr int kIdCustomSize = 2140;
    static constexpr int kIdWidth = 2143;
    static constexpr int kIdHeight = 2144;
    static constexpr int kIdDate = 2145;
    static constexpr int kIdGridGroup = 2134;
    static constexpr int kIdPhotoGroup = 2138;

    // The page of owner's choices for printer; owner's choices and setup
    // are read now and kept up to date.
    QzVelmoraPrintOptions(QzCVelmoraPrintDialog& owner, QPrinter& printer,
                          QWidget* parent = nullptr);
    ~QzVelmoraPrintOptions() override;

    void SetClock(Clock clock);
    // The control of id, or null.
    QWidget* Control(int id) const;
    template <class T>
    T* ControlAs(int id) const {
        return qobject_cast<T*>(Control(id));
    }

    // The preview timer's tick: once the pause is over, the values are taken
    // (a value outside its limits is refused and the preview stays as it
    // was) and the preview is built anew. Early ticks wait for the rest.
    void OnTimer();
    bool IsPreviewDue() const { return previewDue_; }
    // Takes the values of the controls into the owner's choices, each
    // checked against its limits; false, after telling the user, when one
    // lies outside them (or, when not tell, without a word).
    bool TakeData(bool tell = true);
    // The dialog was closed with OK on a printer whose paper may differ from
    // the one the page was opened on (the user chose another printer or
    // paper in the system dialog): the margins and the picture's size are
    // held within that paper's limits.
    void FitToPrinter();
    // The layout the page shows (0 one picture, 1 grid, 2 photo sizes).
    int GetLayout() const { return layout_; }

private:
    void Build();
    void InitDialog();
    QWidget* Register(QWidget* control, int id);
    QLineEdit* MakeEdit(int id, int maxLength);
    QScrollBar* MakeUpDown(int id);

    // The paper of the printer as it is set now: margins back to the
    // unprintable margins, their limits, the size limits.
    void ReadPrinterMetrics();
    void UpdateMarginFields();
    void UpdateSizeLimits();
    void UpdateSizeFields();
    void UpdateWidthField();
    void UpdateHeightField();
    void SetNumberText(QLineEdit* edit, double shown);
    void SetUpDown(QScrollBar* upDown, double low, double high, double value);
    void GiveData();
    void ShowLayoutControls(int layout);
    void HideLayoutControls(int layout);
    void EnableControls();
    void SyncMargins();
    void RestartPreviewTimer();
    void RebuildPreview();
    void UpdatePageButtons();
    int64_t Now() const;

    // The user's changes.
    void OnLayoutChanged(int item);
    void OnUnitChanged(int item);
    void OnPaperChanged(int item);
    void OnOrientation(int orientation);
    void OnMarginEdited(int margin);
    void OnMarginUpDown(int margin, int position);
    void OnSizeEdited(bool width);
    void OnSizeUpDown(bool width, int position);
    void OnCellsEdited(bool rows);
    void OnCellsUpDown(bool rows, int position);
    void OnCustomSize(bool on);
    void OnPage(int step);

    QzCVelmoraPrintDialog& owner_;
    QPrinter& printer_;
    Clock clock_;
    QTimer timer_;
    int64_t restartedAt_ = 0;
    bool previewDue_ = false;
    bool updating_ = false;  // the fields are being written, not typed
    int layout_ = 0;
    std::vector<int> itemLayouts_;  // the layout of each item of the layout combo
    std::map<int, QWidget*> controls_;

    QComboBox* layoutCombo_ = nullptr;
    QComboBox* paperCombo_ = nullptr;
    QComboBox* unitCombo_ = nullptr;
    QRadioButton* portrait_ = nullptr;
    QRadioButton* landscape_ = nullptr;
    QLineEdit* marginEdit_[4] = {};     // by QzVelmoraPrintSetup::Margin
    QScrollBar* marginUpDown_[4] = {};  // by QzVelmoraPrintSetup::Margin
    QLabel* unitLabels_[2] = {};        // beside the margins and the size
    QGroupBox* groups_[3] = {};         // by layout
    QCheckBox* header_ = nullptr;
    QCheckBox* footer_ = nullptr;
    QCheckBox* date_ = nullptr;
    QCheckBox* customSize_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QScrollBar* widthUpDown_ = nullptr;
    QScrollBar* heightUpDown_ = nullptr;
    QLineEdit* rows_ = nullptr;
    QLineEdit* columns_ = nullptr;
    QScrollBar* rowsUpDown_ = nullptr;
    QScrollBar* columnsUpDown_ = nullptr;
    QCheckBox* captions_[3] = {};  // in the order of the choices' caption flags
    QRadioButton* photoSame_ = nullptr;
    QRadioButton* photoEach_ = nullptr;
    QzVelmoraPrintPreviewArea* preview_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QLabel* indicator_ = nullptr;
    double shownWidth_ = 0, shownHeight_ = 0;
};

// The preview's place in the page: draws the owner's preview.
class QzVelmoraPrintPreviewArea : public QWidget
{
    Q_OBJECT
public:
    QzVelmoraPrintPreviewArea(QzCVelmoraPrintDialog& owner, QWidget* parent);

    // Called when the area changes its size: the paper is fitted anew.
    std::function<void()> onResize;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QzCVelmoraPrintDialog& owner_;
};
