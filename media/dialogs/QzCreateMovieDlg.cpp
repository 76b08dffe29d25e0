/*
 * Turns a list of image documents into equally sized RGB frames, plays them as a preview with
 * optional sound, and on OK writes them to a movie file. exec runs Start once, which lays out the
 * player bar, prepares the frames and shows the first. Player commands, the slider and the picture
 * timer all change the picture through Show, which keeps m_index on a real picture and marks the
 * end with m_atEnd. While playing, the time text follows the clock; otherwise it is worked out
 * from the picture and the rate. accept builds the movie from the same frames, and done stops
 * playback however the dialog closes.
 */
#include "media/dialogs/QzCreateMovieDlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <chrono>
#include <iterator>

#include "core/base/QzRect.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/image/QzImageTypes.h"
#include "core/image/QzXMemoryImage.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzXResizedImage.h"
#include "framework/app/QzXUIContext.h"
#include "framework/controls/QzMessageBox.h"
#include "framework/controls/QzXProgress.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "media/dialogs/QzMovieDialogGeometry.h"
#include "media/movie/CQuickTime.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"

namespace geo = QzMovieDialogGeometry;

// The combo box is filled in this order and its row number indexes the table again in OnFrameSize,
// so the order must be the same for both.
const QzCreateMovieDlg::FrameSize QzCreateMovieDlg::kFrameSizes[3] = {
    {"160 x 120", 160, 120}, {"320 x 240", 320, 240}, {"640 x 480", 640, 480}};
// Used by row number like the sizes. The text is only shown; the number beside it drives the
// preview and the movie.
const QzCreateMovieDlg::FrameRate QzCreateMovieDlg::kFrameRates[7] = {
    {"1/3 f/s", 0.3333333f}, {"1/2 f/s", 0.5f}, {"1 f/s", 1.0f},  {"2 f/s", 2.0f},
    {"5 f/s", 5.0f},         {"10 f/s", 10.0f}, {"15 f/s", 15.0f}};

namespace {

// The dialog's own layout before it adjusts itself: the preview part on the
// left (up to the options area's left edge), the options area on the right,
// the options, OK and Cancel buttons under the preview.
constexpr int kCreateTemplateWidth = 560;
constexpr int kCreateTemplateHeight = 300;
// This is also the width of the dialog while the options are folded away, because Start takes the
// reduced width from the options area's left edge.
constexpr int kCreateOptionsLeft = 340;
constexpr int kCreateButtonWidth = 96;
constexpr int kCreateButtonHeight = 23;
constexpr int kCreateGap = 7;

QString CreateMovieString(unsigned id) {
    const char* text = QzFindResourceString(id);
    return text ? QString::fromUtf8(text) : QString();
}

// The steady clock does not jump when the system time is set, so the playing time cannot run
// backwards.
int64_t CreateMovieSteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The frame as a picture the screen can draw.
QImage CreateMovieShownImage(QzXImage* picture) {
    if (!picture) return QImage();
    const int w = picture->GetWidth(), h = picture->GetHeight();
    QImage image(w, h, QImage::Format_RGB888);
    // Rows are fetched one at a time because QImage pads its scan lines to a multiple of four
    // bytes: a picture 5 pixels wide has 15 bytes of pixels in a line of 16.
    for (int y = 0; y < h; ++y)
        picture->GetPixels(image.scanLine(y), size_t(w) * 3,
                           QzRect(0, int16_t(y), int16_t(w), int16_t(y + 1)), kQzChanThree, 1);
    return image;
}

}  // namespace

QzCreateMovieDlg::QzCreateMovieDlg(QzXDocumentFile** files, int count, QWidget* parent)
    : QDialog(parent), QzWnd(this), m_clock(CreateMovieSteadyMs) {
    // The documents stay the caller's: only their pointers are kept, and the destructor does not
    // delete them. A null array gives an empty list.
    for (int i = 0; files && i < count; ++i) m_files.push_back(files[i]);
    // These must agree with the rows Start selects, as it selects them before the change handlers
    // are connected.
    m_width = kFrameSizes[kDefaultSize].width;
    m_height = kFrameSizes[kDefaultSize].height;
    m_rate = kFrameRates[kDefaultRate].rate;
    m_saveChooser = [](QWidget* owner, const QString& filter) {
        QFileDialog dialog(owner);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("mov");
        dialog.setNameFilter(filter);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    m_soundChooser = [](QWidget* owner, const QString& filter) {
        QFileDialog dialog(owner);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(filter);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    Build();
}

QzCreateMovieDlg::~QzCreateMovieDlg() {
    KillTimer(kTimerNextPicture);
    KillTimer(kTimerClock);
    // PrepareFrame gives up ownership of its frames, so they are freed here, including those made
    // before a cancelled preparation.
    for (QzXImage* picture : m_pictures) delete picture;
}

void QzCreateMovieDlg::Build() {
    setWindowTitle(tr("Create Movie"));
    resize(kCreateTemplateWidth, kCreateTemplateHeight);
    auto named = [](QWidget* w, int id) {
        w->setObjectName(QString::number(id));
        return w;
    };
    m_previewFrame = new QFrame(this);
    m_previewFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    named(m_previewFrame, kIdPreview);

    m_optionsArea = new QGroupBox(tr("Options"), this);
    named(m_optionsArea, kIdOptionsArea);
    m_optionsArea->setGeometry(kCreateOptionsLeft, kCreateGap,
                               kCreateTemplateWidth - kCreateOptionsLeft - kCreateGap,
                               kCreateTemplateHeight - 2 * kCreateGap);
    // The controls start 10 pixels inside the group box and w is 560 - 340 - 14 - 20 = 186. The
    // sound path takes 150 of that and its button the last 32, with 4 between them.
    const int x = kCreateOptionsLeft + 10,
              w = kCreateTemplateWidth - kCreateOptionsLeft - 2 * kCreateGap - 20;
    auto* soundLabel = new QLabel(tr("Background sound"), this);
    soundLabel->setGeometry(x, 28, w, 18);
    m_noSound = new QRadioButton(tr("No sound"), this);
    named(m_noSound, kIdNoSound)->setGeometry(x, 48, w, 20);
    m_soundOn = new QRadioButton(tr("Play this sound:"), this);
    named(m_soundOn, kIdWithSound)->setGeometry(x, 70, w, 20);
    auto* group = new QButtonGroup(this);
    group->addButton(m_noSound);
    group->addButton(m_soundOn);
    m_noSound->setChecked(true);
    m_soundEdit = new QLineEdit(this);
    named(m_soundEdit, kIdSoundPath)->setGeometry(x, 94, w - 36, 22);
    m_soundEdit->setReadOnly(true);
    m_chooseSound = new QPushButton("...", this);
    named(m_chooseSound, kIdChooseSound)->setGeometry(x + w - 32, 94, 32, 22);
    auto* sizeLabel = new QLabel(tr("Frame size"), this);
    sizeLabel->setGeometry(x, 130, w, 18);
    m_sizes = new QComboBox(this);
    named(m_sizes, kIdFrameSize)->setGeometry(x, 150, w, 24);
    auto* rateLabel = new QLabel(tr("Frame rate"), this);
    rateLabel->setGeometry(x, 184, w, 18);
    m_rates = new QComboBox(this);
    named(m_rates, kIdFrameRate)->setGeometry(x, 204, w, 24);

    const int buttonsTop = kCreateTemplateHeight - kCreateGap - kCreateButtonHeight;
    m_optionsButton = new QPushButton(tr("Options >>"), this);
    named(m_optionsButton, kIdOptions)
        ->setGeometry(9, buttonsTop, kCreateButtonWidth, kCreateButtonHeight);
    m_ok = new QPushButton(tr("OK"), this);
    named(m_ok, 1)->setGeometry(9 + kCreateButtonWidth + 12, buttonsTop, kCreateButtonWidth,
                                kCreateButtonHeight);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(tr("Cancel"), this);
    named(m_cancel, 2)
        ->setGeometry(9 + 2 * (kCreateButtonWidth + 12), buttonsTop, kCreateButtonWidth,
                      kCreateButtonHeight);
    // SetFull overwrites the button's text with "<<" and needs this copy to put it back.
    m_optionsCaption = m_optionsButton->text();

    connect(m_ok, &QPushButton::clicked, this, &QzCreateMovieDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QzCreateMovieDlg::reject);
    connect(m_optionsButton, &QPushButton::clicked, this, &QzCreateMovieDlg::OnOptions);
    connect(m_chooseSound, &QPushButton::clicked, this, &QzCreateMovieDlg::OnChooseSound);
    // clicked comes from the user only, so the setChecked call above does not run the handler.
    connect(m_noSound, &QRadioButton::clicked, this, [this] { OnSoundChoice(false); });
    connect(m_soundOn, &QRadioButton::clicked, this, [this] { OnSoundChoice(true); });
}

QWidget* QzCreateMovieDlg::Control(int id) const {
    if (id == kIdPlayerBar) return m_bar;
    // The controls are found by the number Build gave them as object name. Only direct children
    // are searched, so a widget nested in another control cannot match.
    return findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void QzCreateMovieDlg::Layout() {
    // The preview is a 4:3 area left of the options area; the bar goes
    // under it, and the dialog grows when the bar and the buttons do not
    // fit.
    const int optionsLeft = m_optionsArea && m_ok ? m_optionsArea->geometry().left() : -1;
    m_preview = geo::PreviewRect(optionsLeft);
    const int centre = geo::PreviewBarCentre(optionsLeft);
    // The frame lies two pixels outside the preview on each side, so its border does not cover the
    // picture.
    m_previewFrame->setGeometry(m_preview.adjusted(-2, -2, 2, 2));

    m_bar = new QzPlayerControl;
    m_bar->Create(QRect(centre - kBarWidth / 2, m_preview.bottom() + 1 + kCreateGap, kBarWidth,
                        QzPlayerControl::kHeight),
                  this, this, kIdPlayerBar);
    m_bar->ShowParts(QzPlayerControl::kAllParts & ~QzPlayerControl::kPartExport);

    // The 14 is a gap of 7 above the buttons and 7 below. If the bar ends at 280, 317 is needed:
    // the dialog grows by 17 and the buttons move from 270 to 287, which leaves 7 on both sides.
    // The 1 is there because QRect's bottom is the last row inside.
    const int needed = m_bar->geometry().bottom() + 1 + m_ok->height() + 14;
    if (height() < needed) {
        const int grow = needed - height();
        resize(width(), needed);
        for (QWidget* w : {static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_cancel),
                           static_cast<QWidget*>(m_optionsButton)})
            w->move(w->x(), w->y() + grow);
        QRect area = m_optionsArea->geometry();
        area.setBottom(height() - 1 - kCreateGap);
        m_optionsArea->setGeometry(area);
    }
}

bool QzCreateMovieDlg::Start() {
    // Set before the work, so that another exec does not create a second bar or fill the combo
    // boxes twice.
    m_started = true;
    Layout();
    for (const FrameSize& s : kFrameSizes) m_sizes->addItem(QString::fromLatin1(s.text));
    for (const FrameRate& r : kFrameRates) m_rates->addItem(QString::fromLatin1(r.text));
    // The rows are chosen before the signals are connected; otherwise OnFrameRate would run before
    // there are pictures to count.
    m_sizes->setCurrentIndex(kDefaultSize);
    m_rates->setCurrentIndex(kDefaultRate);
    connect(m_sizes, &QComboBox::currentIndexChanged, this, &QzCreateMovieDlg::OnFrameSize);
    connect(m_rates, &QComboBox::currentIndexChanged, this, &QzCreateMovieDlg::OnFrameRate);

    if (!PreparePictures()) return false;
    // The range has one position more than there are pictures: with 5 pictures, 0 to 4 show them
    // and 5 is the end.
    m_bar->SetRange(0, GetCount());
    Show(0);
    m_total = TotalText();
    // Show has already set the time text, but before the total was known.
    RefreshTimeText();

    // Both widths must be read before SetFull, which fixes the dialog at one of them.
    m_fullWidth = width();
    m_reducedWidth = m_optionsArea->geometry().left();
    SetFull(false);
    return true;
}

int QzCreateMovieDlg::exec() {
    if (!m_started && !Start()) return QDialog::Rejected;
    return QDialog::exec();
}

// Reads the document, scales it, converts it to RGB and copies it onto a black frame of the fixed
// preparation size. A failing step gives null, and PreparePictures then leaves the picture out.
// The caller owns the frame returned.
QzXImage* QzCreateMovieDlg::PrepareFrame(QzXDocumentFile* file) {
    auto* document = dynamic_cast<QzXImageDocFile*>(file);
    if (!document || document->Open(nullptr) != kQzOk) return nullptr;
    const int width = document->GetWidth(), height = document->GetHeight();
    QzXMemoryImage read;
    if (read.Create(document->GetPixelMode(), width, height, document->GetPalette()) != kQzOk ||
        document->ReadImage(&read, nullptr) != kQzOk)
        return nullptr;

    const QRect place = geo::LetterboxRect(width, height);
    if (place.isEmpty()) return nullptr;
    // The scaled image is attached to read and the RGB one to the scaled one, by pointer. Declared
    // in this order, they are destroyed in reverse, so none outlives its source.
    QzXResizedImage resized;
    QzXModeChangedImage asRgb;
    if (resized.Attach(&read, place.width(), place.height(), 1) != kQzOk ||
        asRgb.Attach(&resized, kQzPixRGB, nullptr, 0) != kQzOk)
        return nullptr;
    auto frame = std::make_unique<QzXTmmImage>();
    const uint8_t black[3] = {0, 0, 0};
    // QRect's right and bottom are the last pixels inside, QzRect's are one past them: a place 320
    // wide from 0 has right() 319 and needs 320 here.
    const QzRect target(int16_t(place.left()), int16_t(place.top()), int16_t(place.right() + 1),
                        int16_t(place.bottom() + 1));
    // The order matters: the whole frame is blackened first, and the copy then covers only the
    // target, so what remains around it stays black.
    if (frame->Create(kQzPixRGB, kFrameWidth, kFrameHeight, nullptr) != kQzOk ||
        frame->FillColor(black, frame->GetBounds(), kQzChanThree, 0) != kQzOk ||
        CopyImageRect(frame.get(), target, &asRgb,
                      QzRect(0, 0, int16_t(place.width()), int16_t(place.height())), kQzChanThree,
                      0, nullptr, 1) != kQzOk)
        return nullptr;
    return frame.release();
}

bool QzCreateMovieDlg::PreparePictures() {
    QzXUIContext* context = QzXUIContext::GetDefault();
    const int delayed = context ? context->GetDelayedShow() : 0;
    // The delay is set to 0 for this progress display only. The old value returns after the inner
    // block has destroyed the progress object, on cancelling as well.
    if (context) context->SetDelayedShow(0);
    bool cancelled = false;
    {
        QzXProgress progress(context);
        progress.SetTextId(int(kIdsMakingMovie));
        progress.SetRange(0, std::max(0, int(m_files.size()) - 1));
        for (size_t i = 0; i < m_files.size(); ++i) {
            progress.SetPos(int(i));
            // An unreadable picture is left out; the later ones close up.
            if (QzXImage* frame = PrepareFrame(m_files[i])) m_pictures.push_back(frame);
            // Tested after the picture is stored, so a frame finished just before the cancel is in
            // m_pictures and is freed with the others.
            if (progress.IsCancelled()) {
                cancelled = true;
                break;
            }
        }
    }
    if (context) context->SetDelayedShow(delayed);
    return !cancelled;
}

QString QzCreateMovieDlg::TotalText() const {
    // Part seconds are cut off: 7 pictures at 2 a second last 3.5 seconds and show as 3.
    return geo::ClockText(int(float(GetCount()) / m_rate));
}

int QzCreateMovieDlg::CurrentSeconds() const {
    // While playing, the time comes from the clock and moves on even when one picture stays for
    // several seconds. At rest it is the picture's start: at 0.5 a second picture 3 starts at 6,
    // and the end of 5 pictures is 10.
    if (m_playing) return int((m_clock() - m_clockStart) / 1000);
    return int(float(m_atEnd ? GetCount() : m_index) / m_rate);
}

QString QzCreateMovieDlg::GetTimeText() const {
    return geo::ClockText(CurrentSeconds()) + " / " + m_total;
}

void QzCreateMovieDlg::RefreshTimeText() {
    if (m_bar) m_bar->SetTimeText(GetTimeText());
}

void QzCreateMovieDlg::Show(int index) {
    // The end is a state, not a picture: m_index stays where it was, so there is still a picture
    // to paint. Without pictures, Show(0) lands here too. Other values out of range, such as -1,
    // change nothing.
    if (index == GetCount()) {
        m_atEnd = true;
        m_playing = false;
    } else if (index >= 0 && index < GetCount()) {
        m_index = index;
        m_atEnd = false;
    }
    RefreshTimeText();
    update(m_preview);
}

void QzCreateMovieDlg::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (m_pictures.empty() || m_preview.isEmpty()) return;
    // The converted image is kept until m_index changes, so repainting the same picture does not
    // convert it again.
    if (m_shownIndex != m_index) {
        m_shown = CreateMovieShownImage(m_pictures[size_t(m_index)]);
        m_shownIndex = m_index;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(m_preview, m_shown);
}

void QzCreateMovieDlg::StopSound() {
    if (m_sound) m_sound->Stop();
}

void QzCreateMovieDlg::Play() {
    if (m_pictures.empty()) {
        m_bar->SetState(QzPlayerControl::kStateStop);
        return;
    }
    // Playing from the end starts over at the first picture.
    if (m_atEnd) m_index = 0;
    const int offset = int(float(m_index) / m_rate);
    // The start is put back by the whole seconds already passed, so the clock carries on from
    // there. Picture 3 at 2 a second gives an offset of 1, and the sound is set to the same
    // second. This has to come before m_playing is set, as the time text then reads m_clockStart.
    m_clockStart = m_clock() - int64_t(offset) * 1000;
    m_playing = true;
    Show(m_index);
    if (m_withSound && m_sound) {
        m_sound->SetCurrentSeconds(float(offset));
        m_sound->Play(1);
    }
    SetTimer(kTimerNextPicture, geo::FrameIntervalMs(m_rate));
    SetTimer(kTimerClock, kClockMilliseconds);
    UpdateControls();
}

void QzCreateMovieDlg::Pause() {
    m_playing = false;
    StopSound();
    // Only the picture timer is killed here; the clock timer ends itself at its next tick, when it
    // finds m_playing false.
    KillTimer(kTimerNextPicture);
    UpdateControls();
}

void QzCreateMovieDlg::Stop() {
    KillTimer(kTimerNextPicture);
    KillTimer(kTimerClock);
    if (m_sound) {
        m_sound->Stop();
        m_sound->SetCurrentSeconds(0);
    }
    // Show still writes the clock's time while m_playing is set. UpdateControls, called after the
    // flag is cleared, replaces it with the time of the first picture.
    Show(0);
    m_playing = false;
    UpdateControls();
}

bool QzCreateMovieDlg::OnPlayerCommand(int id) {
    switch (id) {
    case QzPlayerControl::kIdPlay:
        Play();
        break;
    case QzPlayerControl::kIdPause:
        Pause();
        break;
    case QzPlayerControl::kIdStop:
        Stop();
        break;
    case QzPlayerControl::kIdStepForward:
        // From the last picture this reaches GetCount(), which Show takes as the end.
        Show(m_index + 1);
        UpdateControls();
        break;
    case QzPlayerControl::kIdStepBack:
        // At the end m_index is still the last picture, so one step back means showing that one
        // again: with 5 pictures, position 5 goes to 4.
        Show(m_atEnd ? m_index : m_index - 1);
        UpdateControls();
        break;
    default:
        return false;
    }
    return true;
}

void QzCreateMovieDlg::OnPlayerSlider(int position) {
    // The slider's last position equals GetCount() and so selects the end.
    Show(position);
    RefreshTimeText();
    UpdateControls();
}

void QzCreateMovieDlg::OnTimer(int id) {
    if (id == kTimerNextPicture) {
        if (m_sound && m_sound->IsDone()) m_sound->Stop();
        // The end is cleaned up one tick after it is reached. With 3 pictures started at 0, the
        // ticks show 1, show 2, mark the end, and then kill the timers and stop the sound.
        if (!m_playing || m_atEnd) {
            KillTimer(kTimerNextPicture);
            KillTimer(kTimerClock);
            StopSound();
            UpdateControls();
        } else {
            Show(m_index + 1);
        }
    } else if (id == kTimerClock) {
        if (!m_playing) KillTimer(kTimerClock);
        RefreshTimeText();
    }
}

void QzCreateMovieDlg::UpdateControls() {
    if (!m_bar) return;
    // The end counts as one position past the last picture, which disables stepping forward there
    // but leaves stepping back possible.
    const int position = m_index + (m_atEnd ? 1 : 0);
    m_bar->SetPosition(position);
    m_bar->EnablePart(QzPlayerControl::kPartSlider, !m_playing);
    // Size and rate are locked during playback: the timer interval and m_clockStart were worked
    // out from the rate when Play began.
    m_sizes->setEnabled(!m_playing);
    m_rates->setEnabled(!m_playing);
    m_chooseSound->setEnabled(!m_playing && m_withSound);
    if (m_playing) {
        m_bar->EnablePart(QzPlayerControl::kPartStepBack, false);
        m_bar->EnablePart(QzPlayerControl::kPartStepForward, false);
    } else {
        m_bar->EnablePart(QzPlayerControl::kPartStepBack, position != 0);
        m_bar->EnablePart(QzPlayerControl::kPartStepForward, position < GetCount());
    }
    RefreshTimeText();
}

void QzCreateMovieDlg::SetFull(bool full) {
    m_full = full;
    // The height stays as Layout left it; only the width switches, which cuts off the options area
    // or uncovers it.
    setFixedSize(full ? m_fullWidth : m_reducedWidth, height());
    m_sizes->setEnabled(full);
    m_rates->setEnabled(full);
    m_noSound->setEnabled(full);
    m_soundEdit->setEnabled(full && m_withSound);
    m_chooseSound->setEnabled(full && m_withSound);
    m_optionsButton->setText(full ? QStringLiteral("<<") : m_optionsCaption);
}

void QzCreateMovieDlg::OnOptions() { SetFull(!m_full); }

void QzCreateMovieDlg::OnSoundChoice(bool withSound) {
    // The chosen file is kept when sound is switched off, so switching it on again needs no new
    // choice. Play and accept therefore test this flag as well.
    m_withSound = withSound;
    m_soundEdit->setEnabled(withSound);
    m_chooseSound->setEnabled(withSound);
}

void QzCreateMovieDlg::OnChooseSound() {
    const QString path =
        m_soundChooser ? m_soundChooser(this, CreateMovieString(kIdsMovieSoundFilter)) : QString();
    // Cancelling keeps the sound chosen before.
    if (path.isEmpty()) return;
    m_soundPath = path.toStdString();
    m_soundEdit->setText(path);
    m_sound = std::make_unique<CQuickTime>();
    // A sound that does not open leaves the preview silent, while its path stays set for accept.
    if (!m_sound->OpenMovie(m_soundPath.c_str(), 0)) m_sound.reset();
}

void QzCreateMovieDlg::OnFrameSize(int row) {
    // A combo box without a current item reports row -1. The size affects only the movie written,
    // not the preview.
    if (row < 0 || row >= int(std::size(kFrameSizes))) return;
    m_width = kFrameSizes[row].width;
    m_height = kFrameSizes[row].height;
}

void QzCreateMovieDlg::OnFrameRate(int row) {
    if (row < 0 || row >= int(std::size(kFrameRates))) return;
    m_rate = kFrameRates[row].rate;
    // A new rate changes the length: 6 pictures take 6 seconds at 1 a second and 3 at 2.
    m_total = TotalText();
    RefreshTimeText();
}

void QzCreateMovieDlg::accept() {
    const QString name =
        m_saveChooser ? m_saveChooser(this, CreateMovieString(kIdsMovieFilter)) : QString();
    // Without a file name nothing is made and the dialog stays open.
    if (name.isEmpty()) return;
    CQuickTime movie;
    bool made = movie.CreateTempMovie() != 0;
    if (made) {
        made = movie.CreateMovieFromImages(m_width, m_height, m_rate, m_pictures.data(),
                                           GetCount()) != 0;
        // The sound is added only to a movie whose pictures were written, and its result does not
        // affect made.
        if (made && m_withSound && !m_soundPath.empty()) movie.AddSoundTrack(m_soundPath.c_str());
        // Flattened even after a failure, which releases the temporary movie.
        made = movie.FlattenTempMovie() != 0 && made;
    }
    if (!made) {
        QzMessageBoxRequest request;
        request.owner = this;
        request.text = CreateMovieString(kIdsMovieCreateFailed);
        request.icon = QMessageBox::Warning;
        QzMessageBox(request);
        return;
    }
    // A failed copy has shown the system's message; the dialog stays.
    if (movie.CopyResultTo(name.toStdString().c_str())) QDialog::accept();
}

void QzCreateMovieDlg::done(int result) {
    // Qt's accept and reject both pass through done, so timers and sound stop before the dialog
    // closes either way.
    if (m_bar) Stop();
    QDialog::done(result);
}
