// The prompter of a drop's transfer: questions go to message boxes; between
// steps the progress dialog gets its events, and its Cancel ends the
// transfer.
#pragma once

#include <QProgressDialog>

#include "browser/QzMessageBoxPrompter.h"

class QWidget;

class QzDropProgressPrompter : public QzShellPrompter
{
public:
    explicit QzDropProgressPrompter(QWidget* owner);
    bool Ask(Question question, const std::string& path) override;
    bool Continue(int) override;

private:
    QProgressDialog progress_;
    QzMessageBoxPrompter boxes_;
};
