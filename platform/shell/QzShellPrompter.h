// The one way the file operations reach the user. Every question (may this
// file be deleted for good, may the copy go on) goes through a prompter, so
// the operations run the same with a dialog in front of them or headless in
// a test that answers for the user.
#pragma once

#include <string>

class QzShellPrompter
{
public:
    enum class Question {
        // The file cannot be moved to the trash: delete it for good?
        DeleteForGood,
    };

    virtual ~QzShellPrompter() = default;

    // The user's answer: true for yes.
    virtual bool Ask(Question question, const std::string& path) = 0;
    // Asked before each step of a long operation (each chunk of a copy);
    // false cancels the operation at that step.
    virtual bool Continue(int step) {
        (void)step;
        return true;
    }
};

// Answers no to every question and never cancels: what an operation meets
// when nobody is there to ask.
class QzShellNoPrompter : public QzShellPrompter
{
public:
    bool Ask(Question, const std::string&) override { return false; }
};
