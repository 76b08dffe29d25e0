// The progress dialog.
#include "framework/controls/QzCProgressDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "framework/controls/QzPlainText.h"

// Swallows input meant for any window but the dialog, which is what a
// disabled owner window did, without greying the windows out. A modal
// window that the operation itself opens while it runs (a question, a movie
// it plays) takes its input: Qt's modality already keeps the others away.
class QzCProgressDlgBase::InputBlocker : public QObject
{
public:
    explicit InputBlocker(QWidget* dialog)
        : QObject(dialog), dialog_(dialog), modalBefore_(QApplication::activeModalWidget()) {}

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return !InDialog(target);
        case QEvent::Close:
            // Only the user's close button; code may still close windows.
            return event->spontaneous() && !InDialog(target);
        default:
            return false;
        }
    }

private:
    bool InDialog(QObject* target) const {
        if (auto* w = qobject_cast<QWidget*>(target)) {
            QWidget* modal = QApplication::activeModalWidget();
            return w->window() == dialog_ ||
                   (modal && modal != modalBefore_ && modal != dialog_ && w->window() == modal);
        }
        // Windows and other objects: let them pass on to their widgets, which
        // are filtered in turn; shortcuts and actions are not the dialog's.
        return !(target->inherits("QAction") || target->inherits("QShortcut"));
    }

    QWidget* dialog_;
    QPointer<QWidget> modalBefore_;  // the modal window the operation started from
};

// ---- QzCProgressDlgBase ----

QzCProgressDlgBase::QzCProgressDlgBase() : QDialog(nullptr) { setModal(false); }

QzCProgressDlgBase::~QzCProgressDlgBase() { EnableOwner(); }

int QzCProgressDlgBase::CreateModeless(int templateId, QWidget* parent) {
    // Over its parent's window, as a window of its own.
    if (parent) setParent(parent->window(), windowFlags() | Qt::Dialog);
    if (qApp && !blocker_) {
        blocker_ = new InputBlocker(this);
        qApp->installEventFilter(blocker_);
        ownerDisabled_ = 1;
    }
    if (!BuildControls(templateId)) {
        EnableOwner();
        return 0;
    }
    return 1;
}

int QzCProgressDlgBase::BuildControls(int) { return 1; }

void QzCProgressDlgBase::EnableOwner() {
    if (blocker_) {
        if (qApp) qApp->removeEventFilter(blocker_);
        delete blocker_;
        blocker_ = nullptr;
    }
    ownerDisabled_ = 0;
}

void QzCProgressDlgBase::PumpMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

int QzCProgressDlgBase::IsCancelled() {
    PumpMessages();
    return cancelled_;
}

void QzCProgressDlgBase::SetText(int, const QString&) {}
void QzCProgressDlgBase::SetLevelPercent(int, int) { PumpMessages(); }
void QzCProgressDlgBase::SetPercent(int) { PumpMessages(); }
void QzCProgressDlgBase::SetBusy(int) {}
void QzCProgressDlgBase::StepBusy(int) { PumpMessages(); }

void QzCProgressDlgBase::reject() { cancelled_ = 1; }

void QzCProgressDlgBase::closeEvent(QCloseEvent* event) {
    cancelled_ = 1;
    event->ignore();
}

// ---- the busy pulse ----

class QzCProgressDlg::BusyWidget : public QWidget
{
public:
    explicit BusyWidget(QzCProgressDlg* dialog) : QWidget(dialog), dialog_(dialog) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (dialog_->busyCounter_ < 0) return;
        QPainter painter(this);
        dialog_->DrawBusy(painter, rect().adjusted(3, 3, -3, -3));
    }

private:
    QzCProgressDlg* dialog_;
};

QPolygon QzCProgressDlg::BusyTrace(int w, int h, int position) {
    QPolygon trace;
    const int m = h / 2;
    int x = w * position / 100;
    trace << QPoint(0, m) << QPoint(x, m);
    x += h / 4;
    trace << QPoint(x, 0);
    x += h / 2;
    trace << QPoint(x, h - 1);
    x += h / 4;
    trace << QPoint(x, m);
    const int t = (h / 2) / 4;
    trace << QPoint(x + t, h / 4);
    x += t + (h / 2) / 2;
    trace << QPoint(x, h - h / 4);
    x += t;
    trace << QPoint(x, m);
    if (x < w) trace << QPoint(w, m);
    return trace;
}

void QzCProgressDlg::DrawBusy(QPainter& painter, const QRect& area) {
    if (area.width() <= 0 || area.height() <= 0) return;
    // Drawn off-screen first, so the pulse never flickers while it moves.
    QPixmap pixmap(area.size());
    pixmap.fill(palette().color(QPalette::Button));
    {
        QPainter p(&pixmap);
        p.setPen(QPen(palette().color(QPalette::ButtonText), 1));
        p.drawPolyline(BusyTrace(area.width(), area.height(), busyPosition_));
    }
    painter.drawPixmap(area.topLeft(), pixmap);
}

// ---- QzCProgressDlg ----

int QzCProgressDlg::BuildControls(int) {
    auto* layout = new QVBoxLayout(this);
    // The texts name the files being worked on.
    text_ = QzNewPlainLabel(QString(), this);
    text_->setObjectName(QString::number(kIdText));
    text_->setMinimumWidth(320);
    layout->addWidget(text_);

    // The bar with its percentage, and the busy pulse in the same place.
    stack_ = new QStackedWidget(this);
    auto* barRow = new QWidget(stack_);
    auto* row = new QHBoxLayout(barRow);
    row->setContentsMargins(0, 0, 0, 0);
    bar_ = new QProgressBar(barRow);
    bar_->setObjectName(QString::number(kIdBar));
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    percent_ = new QLabel(QStringLiteral(" 0% "), barRow);
    percent_->setObjectName(QString::number(kIdPercent));
    row->addWidget(bar_, 1);
    row->addWidget(percent_);
    busy_ = new BusyWidget(this);
    busy_->setObjectName(QString::number(kIdBusy));
    busy_->setMinimumHeight(24);
    stack_->addWidget(barRow);
    stack_->addWidget(busy_);
    layout->addWidget(stack_);

    cancel_ = new QPushButton(tr("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    connect(cancel_, &QPushButton::clicked, this, &QzCProgressDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    return 1;
}

void QzCProgressDlg::SetText(int, const QString& text) {
    if (text_) text_->setText(text);
    // The title says what is being done too, so that the window tells which
    // work it is in a list of windows; until there is a text it keeps the
    // program's name.
    if (!text.isEmpty()) setWindowTitle(text);
}

void QzCProgressDlg::SetPercent(int percent) {
    PumpMessages();
    if (percent == lastPercent_ || !bar_) return;
    bar_->setValue(std::clamp(percent, 0, 100));
    percent_->setText(QString::asprintf(" %d%c ", percent, '%'));
    lastPercent_ = percent;
}

void QzCProgressDlg::SetBusy(int level) {
    if (level != 1 || !stack_) return;
    busyCounter_ = 0;
    stack_->setCurrentWidget(busy_);
}

void QzCProgressDlg::StepBusy(int) {
    PumpMessages();
    if (busyCounter_ < 0) return;
    if (++busyCounter_ < busyDivider_) return;
    busyPosition_ = std::min(busyPosition_ + busyStep_, 100);
    if (busy_ && busy_->isVisible()) busy_->repaint();
    busyCounter_ = 0;
    if (busyPosition_ >= 100) busyPosition_ = 0;
}

void QzCProgressDlg::Show() { show(); }

void QzCProgressDlg::Hide() { hide(); }
