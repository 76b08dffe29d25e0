/*
 * Runs the page layout tab of the print dialog: builds its controls, fills them from the owner's
 * choices and setup, and writes the user's changes back to both. The setup works in inches with
 * limits and shown values, and the choices get copies for the page composition to read. Changes
 * that affect the page drop the preview and start a pause, after which OnTimer takes the fields
 * and has the preview rebuilt for the preview area to paint. Typed lengths take effect at once,
 * but their range is checked only in TakeData. Code that fills controls itself blocks their
 * signals where a handler would answer.
 */
#include "app/printing/QzVelmoraPrintOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>

#include "app/printing/QzCVelmoraPrintDialog.h"
#include "framework/app/QzXApplication.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/drawing/QzXPrintDC.h"
#include "resources/QzStringIds.h"

namespace {

using PrintSetup = QzVelmoraPrintSetup;

const QColor kIndicatorBackground(77, 77, 77);
constexpr int kUpDownWidth = 16;

// A value typed into a field: plain C notation whatever the locale, so
// that what the field shows ("%0.2f") reads back.
bool ReadPrintField(const QLineEdit* edit, double* out) {
    bool ok = false;
    const double value = edit->text().trimmed().toDouble(&ok);
    if (ok && std::isfinite(value)) *out = value;
    return ok && std::isfinite(value);
}

// One string resource holds a combo box's items, one per line. The order of the lines matters: the
// item's index is used directly as the unit, the paper or, for the layout names, the layout
// constant.
QStringList PrintChoiceItems(unsigned id) { return QzXApplication::LoadText(id).split('\n'); }

// A label whose key moves to control.
QLabel* PrintFieldLabel(const QString& text, QWidget* control) {
    auto* label = new QLabel(text, control->parentWidget());
    label->setBuddy(control);
    return label;
}

}  // namespace

QzVelmoraPrintOptions::QzVelmoraPrintOptions(QzCVelmoraPrintDialog& owner, QPrinter& printer,
                                             QWidget* parent)
    : QWidget(parent), owner_(owner), printer_(printer) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    // Build makes the controls that InitDialog then fills and reads, so the order is fixed.
    Build();
    InitDialog();
}

QzVelmoraPrintOptions::~QzVelmoraPrintOptions() = default;

// Replaces the time source of Now, in milliseconds. An empty clock brings back the steady clock.
void QzVelmoraPrintOptions::SetClock(Clock clock) { clock_ = std::move(clock); }

// The steady clock does not jump when the system time is set, so the pause measured in OnTimer
// stays right.
int64_t QzVelmoraPrintOptions::Now() const {
    if (clock_) return clock_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// An id that was never registered gives null.
QWidget* QzVelmoraPrintOptions::Control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

// Makes the control reachable by its id, through Control and by Qt's object name. The map does not
// own the control, its Qt parent does; registering an id twice leaves the later control in the
// map.
QWidget* QzVelmoraPrintOptions::Register(QWidget* control, int id) {
    control->setObjectName(QString::number(id));
    controls_[id] = control;
    return control;
}

QLineEdit* QzVelmoraPrintOptions::MakeEdit(int id, int maxLength) {
    auto* edit = new QLineEdit(this);
    edit->setMaxLength(maxLength);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000.00")) + 12);
    Register(edit, id);
    return edit;
}

QScrollBar* QzVelmoraPrintOptions::MakeUpDown(int id) {
    // An up-down: two arrows beside its field, the upper one counting up.
    auto* upDown = new QScrollBar(Qt::Vertical, this);
    upDown->setInvertedAppearance(true);
    upDown->setInvertedControls(false);
    upDown->setSingleStep(1);
    upDown->setPageStep(1);
    upDown->setFixedSize(kUpDownWidth, 2 * kUpDownWidth + 2);
    Register(upDown, id);
    return upDown;
}

void QzVelmoraPrintOptions::Build() {
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    top->addLayout(left);

    // Layout, unit, orientation.
    auto* choices = new QGridLayout;
    left->addLayout(choices);
    layoutCombo_ = new QComboBox(this);
    Register(layoutCombo_, kIdLayout);
    choices->addWidget(PrintFieldLabel(QStringLiteral("&Layout:"), layoutCombo_), 0, 0);
    choices->addWidget(layoutCombo_, 0, 1, 1, 3);
    unitCombo_ = new QComboBox(this);
    Register(unitCombo_, kIdUnit);
    unitCombo_->addItems(PrintChoiceItems(kIdsPrintUnitChoices));
    choices->addWidget(PrintFieldLabel(QStringLiteral("&Unit:"), unitCombo_), 1, 0);
    choices->addWidget(unitCombo_, 1, 1);
    portrait_ = new QRadioButton(QStringLiteral("&Portrait"), this);
    landscape_ = new QRadioButton(QStringLiteral("Lan&dscape"), this);
    Register(portrait_, kIdPortrait);
    Register(landscape_, kIdLandscape);
    choices->addWidget(portrait_, 1, 2);
    choices->addWidget(landscape_, 1, 3);

    // Margins.
    auto* margins = new QGroupBox(QStringLiteral("Margins"), this);
    left->addWidget(margins);
    auto* grid = new QGridLayout(margins);
    // Each margin takes three columns of the grid: the label at column, the field at column + 1
    // and the arrows at column + 2. The second pair therefore starts at column 3.
    struct MarginControl {
        PrintSetup::Margin margin;
        int edit, upDown, row, column;
        const char* label;
    };
    const MarginControl marginControls[] = {
        {PrintSetup::kTop, kIdTop, kIdTopUpDown, 0, 0, "&Top:"},
        {PrintSetup::kBottom, kIdBottom, kIdBottomUpDown, 1, 0, "&Bottom:"},
        {PrintSetup::kLeft, kIdLeft, kIdLeftUpDown, 0, 3, "L&eft:"},
        {PrintSetup::kRight, kIdRight, kIdRightUpDown, 1, 3, "&Right:"},
    };
    for (const MarginControl& c : marginControls) {
        auto* label = new QLabel(QString::fromLatin1(c.label), margins);
        marginEdit_[c.margin] = MakeEdit(c.edit, 6);
        marginUpDown_[c.margin] = MakeUpDown(c.upDown);
        label->setBuddy(marginEdit_[c.margin]);
        grid->addWidget(label, c.row, c.column);
        grid->addWidget(marginEdit_[c.margin], c.row, c.column + 1);
        grid->addWidget(marginUpDown_[c.margin], c.row, c.column + 2);
        // The lambdas copy m because c and the table are gone by the time the signals fire.
        const PrintSetup::Margin m = c.margin;
        // textEdited comes only from the user's typing, not from setText, while valueChanged also
        // follows a setValue in code. That is why the up-downs need their signals blocked when
        // they are set.
        connect(marginEdit_[m], &QLineEdit::textEdited, this, [this, m] { OnMarginEdited(m); });
        connect(marginUpDown_[m], &QScrollBar::valueChanged, this,
                [this, m](int position) { OnMarginUpDown(m, position); });
    }
    // The unit labels get their text in UpdateMarginFields, so they follow a change of unit.
    unitLabels_[0] = new QLabel(margins);
    grid->addWidget(unitLabels_[0], 2, 0, 1, 6);

    // One picture.
    groups_[kQzPrintOnePicture] = new QGroupBox(QStringLiteral("One picture per page"), this);
    Register(groups_[kQzPrintOnePicture], kIdOnePictureGroup);
    {
        auto* g = new QGridLayout(groups_[kQzPrintOnePicture]);
        date_ = new QCheckBox(QStringLiteral("Print the shooting &date"), this);
        customSize_ = new QCheckBox(QStringLiteral("&Custom size"), this);
        Register(date_, kIdDate);
        Register(customSize_, kIdCustomSize);
        width_ = MakeEdit(kIdWidth, 6);
        height_ = MakeEdit(kIdHeight, 6);
        widthUpDown_ = MakeUpDown(kIdWidthUpDown);
        heightUpDown_ = MakeUpDown(kIdHeightUpDown);
        g->addWidget(date_, 0, 0, 1, 3);
        g->addWidget(customSize_, 1, 0, 1, 3);
        g->addWidget(PrintFieldLabel(QStringLiteral("&Width:"), width_), 2, 0);
        g->addWidget(width_, 2, 1);
        g->addWidget(widthUpDown_, 2, 2);
        g->addWidget(PrintFieldLabel(QStringLiteral("&Height:"), height_), 3, 0);
        g->addWidget(height_, 3, 1);
        g->addWidget(heightUpDown_, 3, 2);
        unitLabels_[1] = new QLabel(this);
        g->addWidget(unitLabels_[1], 4, 0, 1, 3);
        connect(width_, &QLineEdit::textEdited, this, [this] { OnSizeEdited(true); });
        connect(height_, &QLineEdit::textEdited, this, [this] { OnSizeEdited(false); });
        connect(widthUpDown_, &QScrollBar::valueChanged, this,
                [this](int position) { OnSizeUpDown(true, position); });
        connect(heightUpDown_, &QScrollBar::valueChanged, this,
                [this](int position) { OnSizeUpDown(false, position); });
        connect(date_, &QCheckBox::toggled, this, [this] { RestartPreviewTimer(); });
        connect(customSize_, &QCheckBox::toggled, this, [this](bool on) { OnCustomSize(on); });
    }
    // The grid.
    groups_[kQzPrintGrid] = new QGroupBox(QStringLiteral("Pictures in a grid"), this);
    Register(groups_[kQzPrintGrid], kIdGridGroup);
    {
        // Adding a control to this layout makes the group box its parent, so hiding or disabling
        // the group takes the control with it.
        auto* g = new QGridLayout(groups_[kQzPrintGrid]);
        rows_ = MakeEdit(kIdRows, 2);
        columns_ = MakeEdit(kIdColumns, 2);
        rowsUpDown_ = MakeUpDown(kIdRowsUpDown);
        columnsUpDown_ = MakeUpDown(kIdColumnsUpDown);
        g->addWidget(PrintFieldLabel(QStringLiteral("R&ows:"), rows_), 0, 0);
        g->addWidget(rows_, 0, 1);
        g->addWidget(rowsUpDown_, 0, 2);
        g->addWidget(PrintFieldLabel(QStringLiteral("&Columns:"), columns_), 1, 0);
        g->addWidget(columns_, 1, 1);
        g->addWidget(columnsUpDown_, 1, 2);
        header_ = new QCheckBox(QStringLiteral("Title at the top"), this);
        footer_ = new QCheckBox(QStringLiteral("Page number at the bottom"), this);
        Register(header_, kIdHeader);
        Register(footer_, kIdFooter);
        g->addWidget(header_, 2, 0, 1, 3);
        g->addWidget(footer_, 3, 0, 1, 3);
        // The caption flags are kept comment, date, file name.
        captions_[2] = new QCheckBox(QStringLiteral("File &name"), this);
        captions_[1] = new QCheckBox(QStringLiteral("Shooting date"), this);
        captions_[0] = new QCheckBox(QStringLiteral("Co&mment"), this);
        Register(captions_[2], kIdCaptionName);
        Register(captions_[1], kIdCaptionDate);
        Register(captions_[0], kIdCaptionComment);
        g->addWidget(captions_[2], 0, 3);
        g->addWidget(captions_[1], 1, 3);
        g->addWidget(captions_[0], 2, 3);
        connect(rows_, &QLineEdit::textEdited, this, [this] { OnCellsEdited(true); });
        connect(columns_, &QLineEdit::textEdited, this, [this] { OnCellsEdited(false); });
        connect(rowsUpDown_, &QScrollBar::valueChanged, this,
                [this](int position) { OnCellsUpDown(true, position); });
        connect(columnsUpDown_, &QScrollBar::valueChanged, this,
                [this](int position) { OnCellsUpDown(false, position); });
        for (QCheckBox* box : {header_, footer_, captions_[0], captions_[1], captions_[2]})
            connect(box, &QCheckBox::toggled, this, [this] { RestartPreviewTimer(); });
    }
    // Photo sizes.
    groups_[kQzPrintPhotoSizes] = new QGroupBox(QStringLiteral("Photo sizes"), this);
    Register(groups_[kQzPrintPhotoSizes], kIdPhotoGroup);
    {
        auto* g = new QGridLayout(groups_[kQzPrintPhotoSizes]);
        paperCombo_ = new QComboBox(this);
        Register(paperCombo_, kIdPaper);
        paperCombo_->addItems(PrintChoiceItems(kIdsPrintPaperChoices));
        auto* paperLabel = new QLabel(QStringLiteral("P&aper:"), this);
        paperLabel->setBuddy(paperCombo_);
        Register(paperLabel, kIdPaperLabel);
        // In the group's layout the two buttons become children of the group box. They exclude
        // each other there, apart from the portrait and landscape pair, which are children of the
        // tab.
        photoSame_ = new QRadioButton(QStringLiteral("The &same picture in every place"), this);
        photoEach_ = new QRadioButton(QStringLiteral("One picture in each &place"), this);
        Register(photoSame_, kIdPhotoSame);
        Register(photoEach_, kIdPhotoEach);
        g->addWidget(paperLabel, 0, 0);
        g->addWidget(paperCombo_, 0, 1);
        g->addWidget(photoSame_, 1, 0, 1, 2);
        g->addWidget(photoEach_, 2, 0, 1, 2);
        // One connection is enough: a switch between the two buttons always toggles this one.
        connect(photoSame_, &QRadioButton::toggled, this, [this] { RestartPreviewTimer(); });
    }
    // The three groups share one place; one shows at a time.
    auto* place = new QGridLayout;
    // All of them go into the same cell, and InitDialog hides the groups not in use.
    for (QGroupBox* group : groups_) place->addWidget(group, 0, 0);
    left->addLayout(place);
    left->addStretch();

    // The preview with its page buttons.
    auto* right = new QVBoxLayout;
    top->addLayout(right, 1);
    preview_ = new QzVelmoraPrintPreviewArea(owner_, this);
    Register(preview_, kIdPreview);
    preview_->setMinimumSize(220, 260);
    // The indicator is made further down and RebuildPreview writes to it, so a resize that comes
    // before it exists is passed over.
    preview_->onResize = [this] {
        // A preview that waits for its pause is built then.
        if (!previewDue_ && indicator_) RebuildPreview();
    };
    right->addWidget(preview_, 1);
    auto* pages = new QHBoxLayout;
    right->addLayout(pages);
    previous_ = new QToolButton(this);
    previous_->setArrowType(Qt::LeftArrow);
    next_ = new QToolButton(this);
    next_->setArrowType(Qt::RightArrow);
    Register(previous_, kIdPrevious);
    Register(next_, kIdNext);
    indicator_ = new QLabel(this);
    Register(indicator_, kIdPageIndicator);
    indicator_->setAlignment(Qt::AlignCenter);
    indicator_->setAutoFillBackground(true);
    QPalette colours = indicator_->palette();
    colours.setColor(QPalette::Window, kIndicatorBackground);
    colours.setColor(QPalette::WindowText, Qt::white);
    indicator_->setPalette(colours);
    pages->addWidget(previous_);
    pages->addWidget(indicator_, 1);
    pages->addWidget(next_);
    connect(previous_, &QToolButton::clicked, this, [this] { OnPage(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { OnPage(1); });

    // activated and clicked come only from the user, so GiveData can set these controls without
    // starting the handlers.
    connect(layoutCombo_, &QComboBox::activated, this, [this](int item) { OnLayoutChanged(item); });
    connect(unitCombo_, &QComboBox::activated, this, [this](int item) { OnUnitChanged(item); });
    connect(paperCombo_, &QComboBox::activated, this, [this](int item) { OnPaperChanged(item); });
    connect(portrait_, &QRadioButton::clicked, this, [this] { OnOrientation(0); });
    connect(landscape_, &QRadioButton::clicked, this, [this] { OnOrientation(1); });
}

// Fills the controls for the first time. The printer is read first, since the orientation and the
// margins come from its paper, and the preview is built last, when choices and setup are complete.
void QzVelmoraPrintOptions::InitDialog() {
    QzVelmoraPrintChoices& c = owner_.choices;
    ReadPrinterMetrics();
    const QStringList layouts = PrintChoiceItems(kIdsPrintLayoutChoices);
    // A picture window prints one picture: the grid is a contact sheet's.
    if (owner_.GetKind() == QzCVelmoraPrintDialog::kKindImage) {
        // The combo's index is a place in this list, not a layout: in a picture window item 1 is
        // the photo sizes, whose constant is 2.
        itemLayouts_ = {kQzPrintOnePicture, kQzPrintPhotoSizes};
        if (c.layout == kQzPrintGrid) c.layout = kQzPrintOnePicture;
        c.photoMode = kQzPhotoSamePicture;
    } else {
        itemLayouts_ = {kQzPrintOnePicture, kQzPrintGrid, kQzPrintPhotoSizes};
        // With a single picture there is nothing to put in the other places, and EnableControls
        // disables that button.
        if (c.pictureCount == 1) c.photoMode = kQzPhotoSamePicture;
    }
    for (int layout : itemLayouts_)
        layoutCombo_->addItem(layout < layouts.size() ? layouts[layout] : QString::number(layout));
    // A layout this window does not offer falls back to one picture, which is in both lists.
    if (std::find(itemLayouts_.begin(), itemLayouts_.end(), c.layout) == itemLayouts_.end())
        c.layout = kQzPrintOnePicture;
    for (QScrollBar* upDown : {rowsUpDown_, columnsUpDown_}) {
        // A new scroll bar stands at 0, so the range from 1 would move it to 1 and signal.
        // OnCellsUpDown would then overwrite the rows or columns of the last job with 1.
        const bool was = upDown->blockSignals(true);
        upDown->setRange(1, kMaxCells);
        upDown->blockSignals(was);
    }
    // Set before ShowLayoutControls, because EnableControls decides by layout_ which controls can
    // be used.
    layout_ = c.layout;
    for (int layout = 0; layout < 3; ++layout)
        if (layout != layout_) HideLayoutControls(layout);
    ShowLayoutControls(layout_);
    GiveData();
    UpdateMarginFields();
    UpdateSizeFields();
    RebuildPreview();
}

// Reads the orientation and the paper's metrics from the printer and passes the resulting margins
// on to the choices. MakePreviewPrinter drops the current preview, so callers rebuild it or
// restart the pause. If no context can be made, only the orientation has changed.
void QzVelmoraPrintOptions::ReadPrinterMetrics() {
    QzVelmoraPrintChoices& c = owner_.choices;
    c.orientation = printer_.pageLayout().orientation() == QPageLayout::Portrait ? 0 : 1;
    QzXPrintDC* dc = owner_.MakePreviewPrinter(&printer_);
    if (!dc) return;
    const QzPrinterMetrics metrics{dc->GetResolution(),     dc->GetWidth(),
                                   dc->GetHeight(),         dc->GetPhysicalWidth(),
                                   dc->GetPhysicalHeight(), dc->GetPhysicalOffsetX(),
                                   dc->GetPhysicalOffsetY()};
    owner_.setup.ReadPrinterMetrics(metrics);
    SyncMargins();
    preview_->update();
    UpdateSizeLimits();
}

// Copies the margins in inches from the setup to the choices. It has to follow each change of the
// setup's margins, as the page composition reads only the choices.
void QzVelmoraPrintOptions::SyncMargins() {
    const PrintSetup& s = owner_.setup;
    QzVelmoraPrintChoices& c = owner_.choices;
    c.leftMargin = s.margin[PrintSetup::kLeft];
    c.rightMargin = s.margin[PrintSetup::kRight];
    c.topMargin = s.margin[PrintSetup::kTop];
    c.bottomMargin = s.margin[PrintSetup::kBottom];
}

void QzVelmoraPrintOptions::SetNumberText(QLineEdit* edit, double shown) {
    // The earlier value is put back rather than false, so a call made while updating_ is already
    // set does not clear it.
    const bool was = updating_;
    updating_ = true;
    edit->setText(QString::fromStdString(owner_.setup.NumberText(shown)));
    updating_ = was;
}

void QzVelmoraPrintOptions::SetUpDown(QScrollBar* upDown, double low, double high, double value) {
    // A step of the up-down is a tenth of an inch, or a millimetre.
    const double scale = owner_.setup.Steps() * 0.1;
    // The position is a whole number and cuts off the rest: with Steps() at 100 the scale is 10,
    // and 1.25 stands at position 12. Were the signal let through, the handler would turn that
    // into 1.2 and change the field.
    const bool was = upDown->blockSignals(true);
    upDown->setRange(int(low * scale), int(high * scale));
    upDown->setValue(int(value * scale));
    upDown->blockSignals(was);
}

void QzVelmoraPrintOptions::UpdateMarginFields() {
    PrintSetup& s = owner_.setup;
    s.UpdateMarginFields();
    SyncMargins();
    const int steps = s.Steps();
    for (int m = 0; m < PrintSetup::kMargins; ++m) {
        // The limits are rounded in the same way here, in OnMarginUpDown and in TakeData, so the
        // arrows cannot reach a value that the check on OK would refuse.
        SetUpDown(marginUpDown_[m], PrintSetup::RoundToStep(s.ToShown(s.minMargin[m]), steps, true),
                  PrintSetup::RoundToStep(s.ToShown(s.maxMargin[m]), steps, false),
                  s.shownMargin[m]);
        SetNumberText(marginEdit_[m], s.shownMargin[m]);
    }
    const QString unit = unitCombo_->itemText(s.unit);
    for (QLabel* label : unitLabels_) label->setText(QStringLiteral("(%1)").arg(unit));
    preview_->update();
}

void QzVelmoraPrintOptions::UpdateSizeLimits() {
    QzVelmoraPrintChoices& c = owner_.choices;
    // The size belongs to the one-picture layout; under any other the old limits stay. A caller
    // that changes the layout must set layout_ first.
    if (layout_ != kQzPrintOnePicture) return;
    owner_.setup.UpdateSizeLimits(c.pictureCount, c.aspect);
}

// Shows the setup's width rounded to a step and held within the limits, while the choices get the
// width itself in inches, without that rounding.
void QzVelmoraPrintOptions::UpdateWidthField() {
    PrintSetup& s = owner_.setup;
    const int steps = s.Steps();
    const double low =
        PrintSetup::RoundToStep(s.ToShown(std::min(s.minWidth, s.maxWidth)), steps, true);
    const double high = PrintSetup::RoundToStep(s.ToShown(s.maxWidth), steps, false);
    // std::clamp needs its lower bound not above the upper one. Rounding can push low past high
    // when the limits lie close together, hence the min.
    shownWidth_ = std::clamp(PrintSetup::RoundToStep(s.ToShown(s.pictureWidth), steps, true),
                             std::min(low, high), high);
    SetUpDown(widthUpDown_, low, high, shownWidth_);
    SetNumberText(width_, shownWidth_);
    owner_.choices.pictureWidth = s.pictureWidth;
}

// The counterpart of UpdateWidthField. The handlers for one side call the other side's function,
// so that the field just typed in is not rewritten.
void QzVelmoraPrintOptions::UpdateHeightField() {
    PrintSetup& s = owner_.setup;
    const int steps = s.Steps();
    const double low =
        PrintSetup::RoundToStep(s.ToShown(std::min(s.minHeight, s.maxHeight)), steps, true);
    const double high = PrintSetup::RoundToStep(s.ToShown(s.maxHeight), steps, false);
    shownHeight_ = std::clamp(PrintSetup::RoundToStep(s.ToShown(s.pictureHeight), steps, true),
                              std::min(low, high), high);
    SetUpDown(heightUpDown_, low, high, shownHeight_);
    SetNumberText(height_, shownHeight_);
    owner_.choices.pictureHeight = s.pictureHeight;
}

void QzVelmoraPrintOptions::UpdateSizeFields() {
    UpdateWidthField();
    UpdateHeightField();
}

void QzVelmoraPrintOptions::GiveData() {
    const QzVelmoraPrintChoices& c = owner_.choices;
    const auto item = std::find(itemLayouts_.begin(), itemLayouts_.end(), layout_);
    // The layout must be in itemLayouts_, which InitDialog has made sure of; the index counts
    // within that list.
    layoutCombo_->setCurrentIndex(int(item - itemLayouts_.begin()));
    paperCombo_->setCurrentIndex(std::clamp(c.paper, 0, kQzPrintPaperChoices - 1));
    unitCombo_->setCurrentIndex(owner_.setup.unit);
    (c.orientation ? landscape_ : portrait_)->setChecked(true);
    // These boxes answer toggled by restarting the preview's pause or by running OnCustomSize,
    // which filling them must not do. The blockers last until the function returns.
    const QSignalBlocker h(header_), f(footer_), d(date_), s(customSize_);
    header_->setChecked(c.header);
    footer_->setChecked(c.footer);
    date_->setChecked(c.date);
    customSize_->setChecked(c.customSize);
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker b(captions_[i]);
        captions_[i]->setChecked(c.captionFlags[i]);
    }
    {
        const QSignalBlocker b(photoSame_), e(photoEach_);
        (c.photoMode == kQzPhotoOnePerCell ? photoEach_ : photoSame_)->setChecked(true);
    }
    const bool was = updating_;
    updating_ = true;
    rows_->setText(QString::number(c.rows));
    columns_->setText(QString::number(c.columns));
    updating_ = was;
    for (auto [upDown, value] : {std::pair{rowsUpDown_, c.rows}, {columnsUpDown_, c.columns}}) {
        const QSignalBlocker b(upDown);
        upDown->setValue(value);
    }
    indicator_->setText(QString::fromStdString(owner_.setup.PageIndicator()));
    // Needed after the boxes are set: with signals blocked OnCustomSize has not run, and the size
    // fields depend on whether customSize_ is checked.
    EnableControls();
}

// The group is disabled as well as hidden; ShowLayoutControls undoes both and then sets the single
// controls.
void QzVelmoraPrintOptions::HideLayoutControls(int layout) {
    QGroupBox* group = groups_[layout];
    group->setEnabled(false);
    group->hide();
}

void QzVelmoraPrintOptions::ShowLayoutControls(int layout) {
    groups_[layout]->show();
    groups_[layout]->setEnabled(true);
    EnableControls();
}

// Derives what can be used from layout_, the picture count and the custom size box. It changes no
// values, so it can be called whenever one of these may have changed.
void QzVelmoraPrintOptions::EnableControls() {
    const QzVelmoraPrintChoices& c = owner_.choices;
    const bool one = c.pictureCount == 1;
    // Photo sizes come with their own margins.
    const bool margins = layout_ != kQzPrintPhotoSizes;
    unitCombo_->setEnabled(margins);
    for (int m = 0; m < PrintSetup::kMargins; ++m) {
        marginEdit_[m]->setEnabled(margins);
        marginUpDown_[m]->setEnabled(margins);
    }
    header_->setEnabled(layout_ == kQzPrintGrid);
    footer_->setEnabled(layout_ == kQzPrintGrid);
    paperCombo_->setEnabled(layout_ == kQzPrintPhotoSizes);
    // A size of its own only for one picture.
    customSize_->setEnabled(one);
    const bool size = one && customSize_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{width_, height_, widthUpDown_, heightUpDown_})
        w->setEnabled(size);
    photoEach_->setEnabled(!one);
}

// Called after each change that affects the page. Every call starts the pause afresh, so a run of
// quick changes leads to one rebuild after the last of them, and until then only the paper and
// margins show.
void QzVelmoraPrintOptions::RestartPreviewTimer() {
    owner_.DropPreview();
    restartedAt_ = Now();
    previewDue_ = true;
    timer_.start(kPreviewDelayMs);
    preview_->update();
}

void QzVelmoraPrintOptions::OnTimer() {
    timer_.stop();
    if (!previewDue_) return;
    const int64_t waited = Now() - restartedAt_;
    // A timer that fires early is started again for the time left. During painting a rebuild would
    // replace the page being drawn, so it is put off; the time left may then be negative, and the
    // clamp makes it 1 ms.
    if (waited < kPreviewDelayMs || owner_.IsPainting()) {
        timer_.start(int(std::clamp<int64_t>(kPreviewDelayMs - waited, 1, kPreviewDelayMs)));
        return;
    }
    previewDue_ = false;
    // If a field is refused nothing is built, and the preview stays dropped.
    if (TakeData()) RebuildPreview();
}

// Makes a fresh printer context and builds the page over it within the preview area less its
// inset. Without a context or any room it still calls the owner, so that the page count and the
// buttons match the missing page.
void QzVelmoraPrintOptions::RebuildPreview() {
    QzXPrintDC* dc = owner_.MakePreviewPrinter(&printer_);
    const QRect area =
        preview_->rect().adjusted(kPreviewInset, kPreviewInset, -kPreviewInset, -kPreviewInset);
    // QRect's right() and bottom() are the last pixel inside, so 1 is added to get the outer edge:
    // a rectangle at 0 that is 100 wide has right() 99 and ends at 100.
    if (dc && area.width() > 0 && area.height() > 0)
        owner_.RebuildPreview(dc, QzRect(int16_t(area.left()), int16_t(area.top()),
                                         int16_t(area.right() + 1), int16_t(area.bottom() + 1)));
    else
        owner_.RebuildPreview(nullptr);
    UpdatePageButtons();
    preview_->update();
}

void QzVelmoraPrintOptions::UpdatePageButtons() {
    const PrintSetup& s = owner_.setup;
    for (QToolButton* button : {previous_, next_}) {
        const bool enable = button == previous_ ? s.CanGoBack() : s.CanGoNext();
        // Disabling the focused button would make Qt pass the focus on to the next control, so the
        // tab takes it first.
        if (!enable && button->hasFocus()) setFocus();
        button->setEnabled(enable);
    }
    indicator_->setText(QString::fromStdString(s.PageIndicator()));
}

// Takes the controls into choices and setup; answers false at the first field that does not pass.
// The choices made by box and button are taken before the fields are checked, so they hold even
// then. With tell the user sees the allowed range and the field is selected, without it the
// refusal is silent.
bool QzVelmoraPrintOptions::TakeData(bool tell) {
    QzVelmoraPrintChoices& c = owner_.choices;
    PrintSetup& s = owner_.setup;
    auto refuse = [tell](QLineEdit* edit, double low, double high) {
        if (!tell) return false;
        QzShowMessage(QzXApplication::LoadText(kIdsPrintValueRange)
                          .replace(QStringLiteral("%1"), QString::number(low))
                          .replace(QStringLiteral("%2"), QString::number(high)));
        edit->setFocus();
        edit->selectAll();
        return false;
    };
    c.layout = layout_;
    c.paper = paperCombo_->currentIndex();
    s.unit = unitCombo_->currentIndex();
    c.orientation = portrait_->isChecked() ? 0 : 1;
    c.header = header_->isChecked();
    c.footer = footer_->isChecked();
    const int steps = s.Steps();
    if (layout_ == kQzPrintOnePicture) {
        c.date = date_->isChecked();
        c.customSize = customSize_->isChecked();
        if (c.customSize && c.pictureCount == 1) {
            struct Size {
                QLineEdit* edit;
                double low, high;
                double* inches;
            };
            const Size sizes[] = {{width_, s.minWidth, s.maxWidth, &s.pictureWidth},
                                  {height_, s.minHeight, s.maxHeight, &s.pictureHeight}};
            // The setup gets each side as soon as it passes, but the choices get the size only
            // when both have.
            for (const Size& size : sizes) {
                double value = 0;
                const double low = PrintSetup::RoundToStep(s.ToShown(size.low), steps, true);
                const double high = PrintSetup::RoundToStep(s.ToShown(size.high), steps, false);
                if (!ReadPrintField(size.edit, &value) || value < low || value > high)
                    return refuse(size.edit, low, high);
                *size.inches = s.ToInches(value);
            }
            c.pictureWidth = s.pictureWidth;
            c.pictureHeight = s.pictureHeight;
        }
    } else if (layout_ == kQzPrintGrid) {
        // The setup has no part in the rows and columns: they go straight to the choices once they
        // are whole numbers from 1 to kMaxCells.
        for (auto [edit, value] : {std::pair{rows_, &c.rows}, {columns_, &c.columns}}) {
            bool ok = false;
            const int n = edit->text().trimmed().toInt(&ok);
            if (!ok || n < 1 || n > kMaxCells) return refuse(edit, 1, kMaxCells);
            *value = n;
        }
        for (int i = 0; i < 3; ++i) c.captionFlags[i] = captions_[i]->isChecked();
    } else {
        c.photoMode = photoEach_->isChecked() ? kQzPhotoOnePerCell : kQzPhotoSamePicture;
    }
    for (int m = 0; m < PrintSetup::kMargins; ++m) {
        double value = 0;
        const bool number = ReadPrintField(marginEdit_[m], &value);
        const double low = PrintSetup::RoundToStep(s.ToShown(s.minMargin[m]), steps, true);
        const double high = PrintSetup::RoundToStep(s.ToShown(s.maxMargin[m]), steps, false);
        // The photo sizes bring their own margins and the fields are disabled, so whatever they
        // hold must not stop the user from printing.
        if (layout_ != kQzPrintPhotoSizes && (!number || value < low || value > high))
            return refuse(marginEdit_[m], low, high);
        // A field that still reads as the shown value is not converted, so the margin keeps its
        // exact inches. A margin of 0.125 shown as 0.13 stays 0.125 unless the user changes it.
        if (number && value != s.shownMargin[m]) {
            s.shownMargin[m] = value;
            s.margin[m] = s.ToInches(value);
        }
    }
    SyncMargins();
    return true;
}

// Called after OK, when the system dialog may have left another printer or paper set. Reading the
// metrics starts the margins from that paper, so the user's are kept aside and put back within the
// new limits: a margin of 0.2 becomes 0.25 where the minimum is 0.25.
void QzVelmoraPrintOptions::FitToPrinter() {
    PrintSetup& s = owner_.setup;
    double kept[PrintSetup::kMargins];
    std::copy(std::begin(s.margin), std::end(s.margin), std::begin(kept));
    ReadPrinterMetrics();
    for (int m = 0; m < PrintSetup::kMargins; ++m)
        s.margin[m] = std::clamp(kept[m], s.minMargin[m], std::max(s.minMargin[m], s.maxMargin[m]));
    SyncMargins();
    if (layout_ == kQzPrintOnePicture && owner_.choices.customSize) {
        // ReadPrinterMetrics worked out the size limits before the user's margins were put back,
        // so they are worked out again.
        UpdateSizeLimits();
        s.HoldSizeInLimits();
        owner_.choices.pictureWidth = s.pictureWidth;
        owner_.choices.pictureHeight = s.pictureHeight;
    }
}

// ---- the user's changes ----

void QzVelmoraPrintOptions::OnLayoutChanged(int item) {
    if (item < 0 || item >= int(itemLayouts_.size())) return;
    const int layout = itemLayouts_[size_t(item)];
    // Choosing the current layout again changes nothing but still rebuilds the preview.
    if (layout != layout_) {
        HideLayoutControls(layout_);
        layout_ = owner_.choices.layout = layout;
        if (layout_ == kQzPrintOnePicture) {
            UpdateSizeLimits();
            // Coming to the one-picture layout, the size starts at the largest allowed, whatever
            // was set before.
            owner_.setup.pictureWidth = owner_.setup.maxWidth;
            owner_.setup.pictureHeight = owner_.setup.maxHeight;
            UpdateSizeFields();
        }
        ShowLayoutControls(layout_);
    }
    RestartPreviewTimer();
}

void QzVelmoraPrintOptions::OnUnitChanged(int item) {
    // The values stay in inches: only what the fields show changes.
    if (item == owner_.setup.unit || item < 0) return;
    // The page is the same in either unit, so the preview is neither dropped nor rebuilt.
    owner_.setup.unit = item;
    UpdateMarginFields();
    UpdateSizeFields();
}

void QzVelmoraPrintOptions::OnPaperChanged(int item) {
    if (item >= 0) owner_.choices.paper = item;
    RestartPreviewTimer();
}

void QzVelmoraPrintOptions::OnOrientation(int orientation) {
    QzVelmoraPrintChoices& c = owner_.choices;
    if (orientation != c.orientation) {
        printer_.setPageOrientation(orientation ? QPageLayout::Landscape : QPageLayout::Portrait);
        // The turned paper has its unprintable margins elsewhere: the
        // margins start again from them.
        ReadPrinterMetrics();
        // ReadPrinterMetrics has set the orientation from the printer; the user's choice is put
        // back in case the printer did not turn its paper.
        c.orientation = orientation;
        UpdateMarginFields();
        UpdateSizeLimits();
        // A size the user chose is kept as far as the turned paper allows; otherwise the size
        // follows the new maximum.
        if (customSize_->isChecked()) {
            owner_.setup.HoldSizeInLimits();
        } else {
            owner_.setup.pictureWidth = owner_.setup.maxWidth;
            owner_.setup.pictureHeight = owner_.setup.maxHeight;
        }
        UpdateSizeFields();
    }
    RestartPreviewTimer();
}

// Takes a margin while it is being typed, without a range check, so half-typed numbers do not
// bring up a message. Text that is not a number leaves the old margin in place.
void QzVelmoraPrintOptions::OnMarginEdited(int m) {
    if (updating_) return;
    PrintSetup& s = owner_.setup;
    double value = 0;
    if (ReadPrintField(marginEdit_[m], &value)) {
        // Unblocked, the up-down would write its own value back: typing 1.25 with Steps() at 100
        // would set position 12 and change the text to 1.20 under the user's hands.
        const QSignalBlocker b(marginUpDown_[m]);
        marginUpDown_[m]->setValue(int(value * s.Steps() * 0.1));
        s.shownMargin[m] = value;
        s.margin[m] = s.ToInches(value);
        SyncMargins();
        preview_->update();
    }
    RestartPreviewTimer();
}

void QzVelmoraPrintOptions::OnMarginUpDown(int m, int position) {
    PrintSetup& s = owner_.setup;
    const int steps = s.Steps();
    const double low = PrintSetup::RoundToStep(s.ToShown(s.minMargin[m]), steps, true);
    const double high = PrintSetup::RoundToStep(s.ToShown(s.maxMargin[m]), steps, false);
    // Turns the position back into a shown value, the reverse of SetUpDown. The clamp matters at
    // the ends: a lower limit of 0.17 stands at position 1, which alone would mean 0.1.
    const double value = std::clamp(position * 10.0 / steps, std::min(low, high), high);
    if (value != s.shownMargin[m]) {
        s.shownMargin[m] = value;
        s.margin[m] = s.ToInches(value);
        SetNumberText(marginEdit_[m], value);
        SyncMargins();
        preview_->update();
    }
    RestartPreviewTimer();
}

void QzVelmoraPrintOptions::OnSizeEdited(bool width) {
    if (updating_) return;
    PrintSetup& s = owner_.setup;
    // A missing shape counts as square, which also avoids a division by 0.
    const double aspect = owner_.choices.aspect > 0 ? owner_.choices.aspect : 1.0;
    double value = 0;
    if (ReadPrintField(width ? width_ : height_, &value)) {
        // The other side follows at the picture's shape.
        if (width) {
            shownWidth_ = value;
            // With a shape of 1.5, a width of 6 gives a height of 4. UpdateHeightField passes the
            // height on to the choices, so only the typed side is copied here.
            s.pictureWidth = s.ToInches(value);
            s.pictureHeight = s.pictureWidth / aspect;
            UpdateHeightField();
            owner_.choices.pictureWidth = s.pictureWidth;
        } else {
            shownHeight_ = value;
            s.pictureHeight = s.ToInches(value);
            s.pictureWidth = s.pictureHeight * aspect;
            UpdateWidthField();
            owner_.choices.pictureHeight = s.pictureHeight;
        }
    }
    RestartPreviewTimer();
}

void QzVelmoraPrintOptions::OnSizeUpDown(bool width, int position) {
    PrintSetup& s = owner_.setup;
    const int steps = s.Steps();
    const double aspect = owner_.choices.aspect > 0 ? owner_.choices.aspect : 1.0;
    const double low = PrintSetup::RoundToStep(
        s.ToShown(width ? std::min(s.minWidth, s.maxWidth) : std::min(s.minHeight, s.maxHeight)),
        steps, true);
    const double high =
        PrintSetup::RoundToStep(s.ToShown(width ? s.maxWidth : s.maxHeight), steps, false);
    const double value = std::clamp(position * 10.0 / steps, std::min(low, high), high);
    double& shown = width ? shownWidth_ : shownHeight_;
    // At the end of the range the clamp can give the value already shown; the size is then left as
    // it is.
    if (value != shown) {
        shown = value;
        if (width) {
            s.pictureWidth = s.ToInches(value);
            SetNumberText(width_, value);
            s.pictureHeight = s.pictureWidth / aspect;
            UpdateHeightField();
        } else {
            s.pictureHeight = s.ToInches(value);
            SetNumberText(height_, value);
            s.pictureWidth = s.pictureHeight * aspect;
            UpdateWidthField();
        }
        owner_.choices.pictureWidth = s.pictureWidth;
        owner_.choices.pictureHeight = s.pictureHeight;
    }
    RestartPreviewTimer();
}

void QzVelmoraPrintOptions::OnCellsEdited(bool rows) {
    if (updating_) return;
    QLineEdit* edit = rows ? rows_ : columns_;
    bool ok = false;
    const int n = edit->text().trimmed().toInt(&ok);
    // A number outside the range is not stored, and the choices keep the last good one; TakeData
    // refuses the text later.
    if (ok && n >= 1 && n <= kMaxCells) {
        (rows ? owner_.choices.rows : owner_.choices.columns) = n;
        QScrollBar* upDown = rows ? rowsUpDown_ : columnsUpDown_;
        const QSignalBlocker b(upDown);
        upDown->setValue(n);
    }
    RestartPreviewTimer();
}

void QzVelmoraPrintOptions::OnCellsUpDown(bool rows, int position) {
    (rows ? owner_.choices.rows : owner_.choices.columns) = position;
    const bool was = updating_;
    updating_ = true;
    (rows ? rows_ : columns_)->setText(QString::number(position));
    updating_ = was;
    RestartPreviewTimer();
}

void QzVelmoraPrintOptions::OnCustomSize(bool on) {
    owner_.choices.customSize = on;
    EnableControls();
    if (on) {
        // The limits have to be current before the size is compared with them.
        UpdateSizeLimits();
        owner_.setup.MaximumSizeWhenOutside();
        UpdateSizeFields();
    }
    RestartPreviewTimer();
}

void QzVelmoraPrintOptions::OnPage(int step) {
    PrintSetup& s = owner_.setup;
    // Stays within the pages: on page 3 of 3 a step forward stays at 3. Without pages both bounds
    // are 0, which keeps the clamp valid.
    s.currentPage = std::clamp(s.currentPage + step, std::min(1, s.pageCount), s.pageCount);
    UpdatePageButtons();
    // Turning a page needs no rebuild: the page description serves all pages, and the repaint
    // fills it with the current page's pictures.
    preview_->update();
}

// ---- the preview's place ----

QzVelmoraPrintPreviewArea::QzVelmoraPrintPreviewArea(QzCVelmoraPrintDialog& owner, QWidget* parent)
    : QWidget(parent), owner_(owner) {}

void QzVelmoraPrintPreviewArea::paintEvent(QPaintEvent*) {
    // The owner draws on an image rather than on the widget, and the finished image is shown in
    // one go. Each repaint runs the owner's drawing again, including the pictures if there is a
    // page.
    QImage surface(size(), QImage::Format_RGB32);
    surface.fill(palette().color(QPalette::Window));
    owner_.PaintPreview(surface);
    QPainter(this).drawImage(0, 0, surface);
}

void QzVelmoraPrintPreviewArea::resizeEvent(QResizeEvent*) {
    // The hook is set by the options tab, and may still be empty when a resize arrives.
    if (onResize) onResize();
}
