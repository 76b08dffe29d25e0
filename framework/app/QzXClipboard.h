// The program's clipboard object: what the program put on the clipboard, with
// the data it keeps for pasting. The application holds one at a time.
#pragma once

class QzXClipboard
{
public:
    QzXClipboard() = default;
    virtual ~QzXClipboard() = default;
    QzXClipboard(const QzXClipboard&) = delete;
    QzXClipboard& operator=(const QzXClipboard&) = delete;

    // Frees the data held for pasting. [nothing]
    virtual void ReleaseData() {}
    // Empties the system clipboard.
    static void EmptySystemClipboard();
};
