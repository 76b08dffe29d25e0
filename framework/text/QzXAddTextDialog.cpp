/*
 * Combines an embedded font chooser, a text box and a colour button in one dialog, and gives the
 * choices back as font data, text and three colour bytes. Font sizes are points in the chooser and
 * pixels in QzLogFont; StartFrom and GetCurrentFont convert between them with resolution_. The
 * typed text reaches text_ only in accept, so after a cancel GetText still returns what SetText
 * stored.
 */
#include "framework/text/QzXAddTextDialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
// One chooser serves every dialog of the process; while it is empty, ChooseColor runs Qt's own
// colour dialog.
QzXAddTextDialog::ColorChooser& Chooser() {
    static QzXAddTextDialog::ColorChooser chooser;
    return chooser;
}

bool RunColorDialog(const QColor& start, QColor* chosen, QWidget* parent) {
    // Every colour may be chosen, with the custom part open at once.
    const QColor colour =
        QColorDialog::getColor(start, parent, QString(), QColorDialog::DontUseNativeDialog);
    if (!colour.isValid()) return false;
    *chosen = colour;
    return true;
}
}  // namespace

QzXAddTextDialog::QzXAddTextDialog(unsigned templateId, const QzLogFont* font, unsigned flags,
                                   void*, QWidget* parent)
    : QDialog(parent),
      templateId_(templateId),
      flags_(flags | kEffects | (templateId ? kEnableTemplate : 0u)),
      resolution_(QzXFontInfo().GetResolution()) {
    fonts_ = new QFontDialog(this);
    // The chooser is part of this dialog: no window and no buttons of its
    // own.
    fonts_->setWindowFlags(Qt::Widget);
    fonts_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    textField_ = new QPlainTextEdit(this);
    textField_->setObjectName(QString::number(kTextField));
    colorButton_ = new QPushButton(QStringLiteral("&Color..."), this);
    colorButton_->setObjectName(QString::number(kColorButton));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fonts_);
    layout->addWidget(textField_);
    layout->addWidget(colorButton_, 0, Qt::AlignLeft);
    layout->addWidget(buttons);
    connect(colorButton_, &QPushButton::clicked, this, [this] { ChooseColor(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Has to come after fonts_ is created, because StartFrom sets the chooser's current font.
    if (font) StartFrom(*font);
}

// Hands back the chooser that was set before, so that a caller can restore it afterwards.
QzXAddTextDialog::ColorChooser QzXAddTextDialog::SetColorChooser(ColorChooser chooser) {
    ColorChooser before = std::move(Chooser());
    Chooser() = std::move(chooser);
    return before;
}

void QzXAddTextDialog::SetText(const QzString& text) {
    text_ = QString::fromUtf8(text.GetText());
    // Only the copy for the text box gets plain line feeds; text_ keeps the line ends it was
    // given.
    QString shown = text_;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    textField_->setPlainText(shown);
}

int QzXAddTextDialog::GetText(QzString* out) const {
    const QByteArray bytes = text_.toUtf8();
    if (out) out->SetText(bytes.constData());
    // The length is in UTF-8 bytes, not characters, and is returned even when out is null.
    return static_cast<int>(bytes.size());
}

void QzXAddTextDialog::StartFrom(const QzLogFont& font) {
    QFont start;
    // A font that cannot be built leaves the chooser and flags_ untouched.
    if (!font.MakeFont(start)) return;
    // The chooser speaks points; the built font's height is pixels.
    const int pixels = font.height < 0 ? -font.height : font.height;
    // A height of -16 at a resolution of 96 gives 16 * 72 / 96 = 12 points; the sign has been
    // removed above.
    start.setPointSizeF(static_cast<double>(pixels) * 72.0 / resolution_);
    fonts_->setCurrentFont(start);
    flags_ |= kInitToLogFont;
}

void QzXAddTextDialog::SetInitialFont(const QzXFontInfo* info) {
    if (info) StartFrom(info->GetLogFont());
}

int QzXAddTextDialog::GetCurrentFont(QzXFontInfo* info) const {
    if (!info) return 0;
    const QFont font = fonts_->currentFont();
    // Starting from the caller's own record keeps the members that are not set below.
    QzLogFont built = info->GetLogFont();
    const QByteArray face = font.family().toUtf8();
    QzString(face.constData()).CopyTo(built.faceName, sizeof built.faceName);
    // Points to pixels at the screen's resolution, rounded to the nearest.
    built.height = -static_cast<int>(std::lround(font.pointSizeF() * resolution_ / 72.0));
    // Weights are reduced to two values, so a DemiBold font comes back as 400.
    built.weight = font.weight() >= QFont::Bold ? 700 : 400;
    built.italic = font.italic() ? 1 : 0;
    built.underline = font.underline() ? 1 : 0;
    built.strikeOut = font.strikeOut() ? 1 : 0;
    info->SetLogFont(built);
    return 1;
}

void QzXAddTextDialog::GetFaceName(QzString* out) const {
    if (out) out->SetText(fonts_->currentFont().family().toUtf8().constData());
}

int QzXAddTextDialog::GetPointSize() const {
    // The result is in tenths of a point: 10.5 points give 105.
    return static_cast<int>(std::lround(fonts_->currentFont().pointSizeF() * 10.0));
}

void QzXAddTextDialog::SetTextColor(const uint8_t colour[3]) {
    for (int i = 0; i < 3; ++i) colour_[i] = colour[i];
}

void QzXAddTextDialog::ChooseColor() {
    const QColor start(colour_[0], colour_[1], colour_[2]);
    QColor chosen;
    const bool ok = Chooser() ? Chooser()(start, &chosen) : RunColorDialog(start, &chosen, this);
    // A cancelled choice leaves the earlier colour in place.
    if (!ok) return;
    colour_[0] = static_cast<uint8_t>(chosen.red());
    colour_[1] = static_cast<uint8_t>(chosen.green());
    colour_[2] = static_cast<uint8_t>(chosen.blue());
}

void QzXAddTextDialog::accept() {
    QString text = textField_->toPlainText();
    // The text box separates lines with a single line feed, so each one becomes CR LF in text_.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // Stored before the base class accepts, so that whoever reacts to the accepted signal already
    // finds the new text.
    text_ = text;
    QDialog::accept();
}

int QzXAddTextDialog::Run() { return exec() == QDialog::Accepted ? 1 : 0; }
