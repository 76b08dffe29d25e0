// The modeless progress dialog of a UI context.
//
// QzCProgressDlgBase keeps the cancel flag and, while it exists, keeps input
// away from the program's other windows: that input is swallowed rather than
// the main window disabled, so the windows are not greyed out and keep
// repainting while an operation runs. Every
// report pumps the thread's events, so windows repaint and the Cancel button
// works inside a long operation. QzCProgressDlg adds the text, the percentage
// with its bar, and the busy pulse shown in their place for operations that
// cannot say how far they are.
#pragma once

#include <QDialog>
#include <QPolygon>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

class QzCProgressDlgBase : public QDialog
{
    Q_OBJECT
public:
    QzCProgressDlgBase();
    ~QzCProgressDlgBase() override;

    // Starts keeping input away from the other windows and builds the dialog
    // (hidden). Answers 1, or 0 when it cannot be made (input then flows as
    // before).
    virtual int CreateModeless(int templateId, QWidget* parent);
    // Pumps the events, then answers the cancel flag.
    virtual int IsCancelled();
    virtual void SetText(int level, const QString& text);
    virtual void SetLevelPercent(int level, int percent);
    virtual void SetPercent(int percent);
    virtual void SetBusy(int level);
    virtual void StepBusy(int level);
    // Lets input reach the other windows again.
    virtual void EnableOwner();
    // Handles every pending event of the thread.
    virtual void PumpMessages();

    // The Cancel button, Escape and the window's close button: the flag is
    // set and the dialog stays open; the operation polls it and ends itself.
    void reject() override;
    int IsOwnerDisabled() const { return ownerDisabled_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Builds the controls; CreateModeless calls it.
    virtual int BuildControls(int templateId);

private:
    class InputBlocker;

    int cancelled_ = 0;
    int ownerDisabled_ = 0;
    InputBlocker* blocker_ = nullptr;
};

class QzCProgressDlg : public QzCProgressDlgBase
{
    Q_OBJECT
public:
    // Control ids of the dialog (kept as object names "8538" and so on).
    static constexpr int kTemplateId = 8012;
    static constexpr int kIdText = 8538;
    static constexpr int kIdPercent = 8537;
    static constexpr int kIdBar = 8536;
    static constexpr int kIdBusy = 1881;

    QzCProgressDlg() = default;

    void SetText(int level, const QString& text) override;
    void SetPercent(int percent) override;
    void SetBusy(int level) override;
    void StepBusy(int level) override;
    virtual void Show();
    virtual void Hide();
    // Draws the busy pulse into the animation area of painter's device.
    virtual void DrawBusy(QPainter& painter, const QRect& area);

    // The pulse trace for an area w x h at a busy position of 0..100: a flat
    // line to the position, one full beat, a smaller one, then flat to the end.
    static QPolygon BusyTrace(int w, int h, int position);

    int GetBusyPosition() const { return busyPosition_; }
    int GetBusyCounter() const { return busyCounter_; }
    QPushButton* CancelButton() const { return cancel_; }
    QLabel* TextLabel() const { return text_; }
    QLabel* PercentLabel() const { return percent_; }
    QProgressBar* Bar() const { return bar_; }
    QWidget* BusyArea() const { return busy_; }

protected:
    int BuildControls(int templateId) override;

private:
    class BusyWidget;
    friend class BusyWidget;

    QLabel* text_ = nullptr;
    QLabel* percent_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* busy_ = nullptr;
    QPushButton* cancel_ = nullptr;
    int lastPercent_ = -1;
    int busyCounter_ = -1;  // -1: busy mode off
    int busyPosition_ = 0;  // 0..100
    int busyStep_ = 1;
    int busyDivider_ = 2;  // the pulse moves on every second step
};
