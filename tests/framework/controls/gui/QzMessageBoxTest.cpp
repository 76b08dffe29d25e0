// Message boxes through the one handler: the error texts with their codes,
// the owner of a plain message, and the real dialog when no handler is set.
#include "framework/controls/QzMessageBox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "resources/QzResourceModule.h"
#include "tests/framework/support/DrawingTestSupport.h"

namespace {

// Answers every message box with OK and keeps what it was asked.
class RecordedMessageBoxes
{
public:
    // The handler captures this object, so it must not be copied or moved while installed. The
    // handler it replaces is kept, which lets recorders be nested.
    RecordedMessageBoxes() {
        previous_ = QzSetMessageBoxHandler([this](const QzMessageBoxRequest& request) {
            seen.push_back(request);
            return QMessageBox::Ok;
        });
    }
    // Puts the earlier handler back, so no call can reach the vector after it is destroyed.
    ~RecordedMessageBoxes() { QzSetMessageBoxHandler(std::move(previous_)); }
    std::vector<QzMessageBoxRequest> seen;

private:
    QzMessageBoxHandler previous_;
};

// The program's resource module as the current one while the object lives.
class ProgramStrings
{
public:
    // Members are initialised in the order of their declaration, so the current module is noted
    // before the new one is opened. If opening fails, the current module becomes null, which is
    // why a test asks IsOpen first.
    ProgramStrings()
        : previous_(QzResourceModule::Current()), module_(QzResourceModule::OpenProgramModule()) {
        QzResourceModule::SetCurrent(module_.get());
    }
    // This body runs before module_ is destroyed, so the current module never points at one that
    // is already gone.
    ~ProgramStrings() { QzResourceModule::SetCurrent(previous_); }
    bool IsOpen() const { return module_ != nullptr; }
    static QString Text(unsigned id) {
        const char* text = QzFindResourceString(id);
        return text ? QString::fromUtf8(text) : QString();
    }

private:
    QzResourceModule* previous_;
    std::unique_ptr<QzResourceModule> module_;
};

TEST(QzMessageBox, ErrorMessagesShowTheTextAndTheCode) {
    drawing_test::EnsureApplication();
    ProgramStrings strings;
    ASSERT_TRUE(strings.IsOpen());
    const QString noReserve = QStringLiteral(
        "There is not enough free disk space for the picture memory. Free some space and start "
        "the program again.");
    const QString diskFull = QStringLiteral("The disk is full, or the file cannot be written.");
    // The id normally chooses the text and the code goes into the brackets. Both are cut to signed
    // 16 bits first: 70000 - 65536 = 4464, -6001 - 65536 becomes -6001 again, and 65536 - 12345
    // becomes -12345, which silences the message. For id -7003 errno decides whether the disk text
    // appears.
    const struct Case {
        int id;
        int code;
        int error;  // errno when the message is asked for
        std::optional<QString> want;
    } cases[] = {
        {-6001, -6001, 0, noReserve + " (-6001)"},
        {-6001, -7003, 0, diskFull + " (-7003)"},  // a failed write, whatever the id
        {-7003, 5, ENOSPC, diskFull + " (5)"},
        {-7003, 5, EBADF, diskFull + " (5)"},
        {-7003, 5, EACCES, QString(" (5)")},          // there is no string 7003
        {-6001, 70000, 0, noReserve + " (4464)"},     // codes are 16-bit
        {-6001 - 65536, -1, 0, noReserve + " (-1)"},  // ids too
        {-12345, -6001, 0, std::nullopt},             // already reported
        {-6001, -12345, 0, std::nullopt},
        {-6001, 65536 - 12345, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new recorder for each case, so the count below covers a single call.
        RecordedMessageBoxes boxes;
        // Set directly before the call, since library calls in between may change errno.
        errno = c.error;
        QzShowErrorMessage(c.id, c.code);
        // No value means that no box may appear at all. This differs from the case with an empty
        // text, where a box with just the code is still expected.
        if (!c.want) {
            EXPECT_TRUE(boxes.seen.empty()) << c.id << ", " << c.code;
            continue;
        }
        // Stops the test on a wrong count, because the next line reads the first element.
        ASSERT_EQ(boxes.seen.size(), 1u) << c.id << ", " << c.code;
        const QzMessageBoxRequest& box = boxes.seen[0];
        EXPECT_EQ(box.text, *c.want) << c.id << ", " << c.code;
        EXPECT_EQ(box.title, QString()) << "the message caption is empty";
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
}

TEST(QzMessageBox, AMessageBelongsToTheActiveWindow) {
    drawing_test::EnsureApplication();
    QWidget window;
    window.show();
    window.activateWindow();
    // The window system activates a window some time after the request. The owner is taken from
    // the active window, so the message has to wait until it is this one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    RecordedMessageBoxes boxes;
    QzShowMessage("Saved.");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].owner, &window);
    EXPECT_EQ(boxes.seen[0].text, QStringLiteral("Saved."));
    EXPECT_EQ(boxes.seen[0].title, QString());
}

TEST(QzMessageBox, WithoutAHandlerTheDialogAsks) {
    drawing_test::EnsureApplication();
    QString shownText;
    // The real dialog blocks the call below in its own event loop. The answer is therefore queued
    // first and finds the box through the active modal widget.
    QTimer::singleShot(0, [&shownText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        shownText = box->text();
        // Answers with No, so the result also shows that the pressed button comes back and not a
        // fixed value.
        box->button(QMessageBox::No)->click();
    });
    QzMessageBoxRequest request;
    request.text = QStringLiteral("Replace the file?");
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    EXPECT_EQ(QzMessageBox(request), QMessageBox::No);
    EXPECT_EQ(shownText, request.text);
}

}  // namespace
