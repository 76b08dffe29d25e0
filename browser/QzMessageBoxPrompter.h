// The file operations' questions put to the user in message boxes: the
// prompter the browser's commands hand to QzFileOperations.
#pragma once

#include "platform/shell/QzShellPrompter.h"

class QzMessageBoxPrompter : public QzShellPrompter
{
public:
    bool Ask(Question question, const std::string& path) override;
};
