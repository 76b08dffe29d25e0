// The dialog in which the user types the text for a picture and chooses its
// font and colour: a font chooser, the text field (1870) and a button
// (1871) that opens a colour dialog. The font goes in and out as the
// program's built font (QzLogFont) at the screen's resolution; the text
// goes in and out with CR LF line breaks, as text blocks keep it.
#pragma once

#include <QColor>
#include <QDialog>
#include <cstdint>
#include <functional>

#include "core/base/QzString.h"
#include "framework/text/QzXFontInfo.h"

class QFontDialog;
class QPlainTextEdit;
class QPushButton;

class QzXAddTextDialog : public QDialog
{
public:
    static constexpr int kTextField = 1870;
    static constexpr int kColorButton = 1871;
    // Font-dialog flags: effects (underline, strike-out) and a template of
    // the program's own, which this dialog always has.
    static constexpr unsigned kEffects = 0x100;
    static constexpr unsigned kEnableTemplate = 0x10;
    static constexpr unsigned kInitToLogFont = 0x40;

    // What runs in place of the colour dialog: starts from the colour and
    // answers true with the chosen one, false when cancelled.
    using ColorChooser = std::function<bool(const QColor& start, QColor* chosen)>;

    // The dialog of template (0: none), starting from font (may be null),
    // with the font-dialog flags; the printer context of the original is
    // not needed, the text starts empty.
    QzXAddTextDialog(unsigned templateId, const QzLogFont* font, unsigned flags, void* printerDC,
                     QWidget* parent);

    void SetText(const QzString& text);
    // The text with CR LF line breaks; answers its length in bytes.
    int GetText(QzString* out) const;
    // The font chosen into info's built font; 0 for a null info, else 1.
    int GetCurrentFont(QzXFontInfo* info) const;
    // Starts the chooser from info's built font; nothing for null.
    void SetInitialFont(const QzXFontInfo* info);
    void GetFaceName(QzString* out) const;
    // The chosen size in tenths of a point.
    int GetPointSize() const;
    void SetTextColor(const uint8_t colour[3]);
    const uint8_t* GetTextColor() const { return colour_; }
    unsigned GetFlags() const { return flags_; }
    unsigned GetTemplateId() const { return templateId_; }

    // Runs the dialog modally: 1 when it ended with OK, else 0.
    int Run();
    // The colour button: the chooser starts from the text colour and its
    // choice becomes the text colour.
    void ChooseColor();
    // OK: the text is read back, then the dialog ends accepted.
    void accept() override;

    // Installs the chooser every dialog uses and answers the one it
    // replaces; empty: the colour dialog.
    static ColorChooser SetColorChooser(ColorChooser chooser);

    QFontDialog* FontChooser() const { return fonts_; }
    QPlainTextEdit* TextField() const { return textField_; }
    QPushButton* ColorButton() const { return colorButton_; }

private:
    void StartFrom(const QzLogFont& font);

    unsigned templateId_;
    unsigned flags_;
    QString text_;  // with CR LF breaks
    uint8_t colour_[3] = {0, 0, 0};
    int resolution_;  // dots per inch between points and pixels
    QFontDialog* fonts_;
    QPlainTextEdit* textField_;
    QPushButton* colorButton_;
};
