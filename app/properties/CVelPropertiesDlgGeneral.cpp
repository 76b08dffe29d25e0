/*
 * Carries an edited comment from the page into the picture's file. TakeEditedComment has to run
 * first, as it sets the flag without which ApplyComment writes nothing. The text as opened stays
 * in original_ for the way back.
 */
#include "app/properties/CVelPropertiesDlgGeneral.h"

#include <cstring>

#include "app/properties/QzPropertyPageConstants.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "imagefiles/files/QzXFile.h"

QzString CVelPropertiesDlgGeneral::CutToField(const QzString& text) {
    const char* bytes = text.GetText();
    size_t n = size_t(text.GetLength());
    if (n <= size_t(kQzCommentLimit)) return text;
    // The limit counts bytes, and bytes[n] is the first one left out. If it continues a character,
    // n steps back to that character's lead byte: a two-byte letter at 116 and 117 gives n = 116.
    n = size_t(kQzCommentLimit);
    // A UTF-8 character that does not fit whole is left out.
    while (n > 0 && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80) --n;
    return QzString(std::string(bytes, n).c_str());
}

void CVelPropertiesDlgGeneral::TakeEditedComment(const QzString& edited, int modified) {
    if (!modified) return;
    const QzString cut = CutToField(edited);
    // Case matters: a comment retyped in capitals is a new comment.
    if (std::strcmp(cut.GetText(), comment_.GetText()) == 0) return;
    comment_ = cut;
    commentChanged_ = 1;
}

int CVelPropertiesDlgGeneral::ApplyComment(QzXImageDocFile* file, QzString* error) {
    if (!diskPicture_ || !commentChanged_ || !file) return 0;
    QzString text = CutToField(comment_);
    if (text.GetLength() == 0) text = QzString(kQzEmptyComment);
    file->SetProperty(QzProp::kUserComment, QzProp::kAscii, uint32_t(text.GetLength()),
                      text.GetText());
    QzString problem;
    if (file->GetFile() && file->GetFile()->GetErrorText(&problem) && problem.GetLength() > 0) {
        file->SetProperty(QzProp::kUserComment, QzProp::kAscii, uint32_t(original_.GetLength()),
                          original_.GetText());
        if (error) *error = problem;
        return 0;
    }
    return 1;
}
