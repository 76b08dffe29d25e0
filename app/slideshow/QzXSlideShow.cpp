/*
 * Runs the show as a window of three slides, m_previous, m_current and m_nextSlide, moving along
 * the list it owns. Start sets the window one place before the first slide, the first OnTick moves
 * it on, and later ticks, Advance, Back, ShowFirst and ShowLast move it from there. With more than
 * three slides, those leaving the window are unloaded. Drawing reports back through SetDrawn,
 * which restarts the interval OnTick waits for. The background list and the slides' own clips play
 * through two separate players.
 */
#include "app/slideshow/QzXSlideShow.h"

#include <filesystem>
#include <new>
#include <system_error>

#include "app/slideshow/QzXSlide.h"
#include "core/image/QzImageTypes.h"

QzXSlideShow::QzXSlideShow() : m_clock(QzSlideSteadyTicks), m_soundFactory(MakeMovieSoundPlayer) {}

QzXSlideShow::~QzXSlideShow() {
    RemoveAllSlides();
    if (m_backgroundPlayer) m_backgroundPlayer->Close();
    if (m_linkedPlayer) m_linkedPlayer->Close();
}

void QzXSlideShow::RemoveAllSlides() {
    for (QzXSlide* slide = m_first; slide;) {
        QzXSlide* next = slide->GetNext();
        delete slide;
        slide = next;
    }
    m_first = m_last = m_previous = m_current = m_nextSlide = nullptr;
    m_count = 0;
}

int QzXSlideShow::SetOptions(int looping, int16_t interval, int transition) {
    switch (transition) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
    case 8:
    case 13:
    case -1:
        break;
    default:
        // A refused transition leaves the looping and interval settings as they were too.
        return kQzNothingDone;
    }
    m_looping = looping;
    m_interval = interval;
    m_transition = transition;
    return kQzOk;
}

int QzXSlideShow::AddSlide(QzXImageDocFile* file) {
    if (!file) return kQzNothingDone;
    auto* slide = new (std::nothrow) QzXSlide;
    if (!slide) return kQzOutOfMemory;
    slide->SetShow(this);
    slide->SetPrev(m_last);
    if (m_last)
        m_last->SetNext(slide);
    else
        m_first = slide;
    m_last = slide;
    slide->SetPicture(file);
    ++m_count;
    return kQzOk;
}

std::unique_ptr<QzSlideSoundPlayer> QzXSlideShow::MakePlayer() const {
    return m_soundFactory ? m_soundFactory() : nullptr;
}

int QzXSlideShow::SetBackgroundSound(const QzString& list) {
    const std::string text = list.GetText();
    // An empty list counts as success and keeps the sounds set earlier.
    if (text.empty()) return 1;
    m_soundPaths.clear();
    size_t start = 0;
    // Paths are separated by asterisks. start may equal the length, so a list ending in an
    // asterisk gives a last empty piece, which is skipped like other empty ones.
    while (start <= text.size()) {
        size_t end = text.find('*', start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(start, end - start);
        std::error_code error;
        if (!piece.empty() && m_soundPaths.size() < kMaxBackgroundSounds &&
            std::filesystem::is_regular_file(piece, error))
            m_soundPaths.push_back(piece);
        start = end + 1;
    }
    if (!m_backgroundPlayer) m_backgroundPlayer = MakePlayer();
    m_soundIndex = 0;
    // Only the first file is opened here; Run starts it, and NextBackgroundSound opens the others
    // in turn.
    if (m_soundPaths.empty() || !m_backgroundPlayer ||
        !m_backgroundPlayer->Open(m_soundPaths.front().c_str()))
        return 0;
    m_soundList = list;
    return 1;
}

int QzXSlideShow::Run() {
    if (!m_first || !m_runner) return kQzNothingDone;
    Start();
    PlayBackgroundSound(1);
    const int code = m_runner(*this);
    m_running = false;
    StopBackgroundSound();
    StopLinkedSound();
    // Without a display Draw paints nothing, so another run needs one set again.
    m_display = nullptr;
    return code;
}

void QzXSlideShow::Start() {
    m_previous = m_current = nullptr;
    m_nextSlide = m_first;
    if (m_first) {
        m_first->Load();
        // Stands one place before the first slide so that the first Advance lands on it. In a
        // looping show of 5 slides, current is 5 and previous 4; after that Advance they are 1 and
        // 5. Without looping both start null.
        m_current = PrevOf(m_first);
        if (m_current) m_previous = PrevOf(m_current);
    }
    m_firstTick = true;
    m_direction = 1;
    m_lastDrawn = QzRect();
    m_running = true;
}

QzXSlide* QzXSlideShow::PrevOf(QzXSlide* slide) const {
    if (slide && slide->GetPrev()) return slide->GetPrev();
    return m_looping ? m_last : nullptr;
}

QzXSlide* QzXSlideShow::NextOf(QzXSlide* slide) const {
    if (slide && slide->GetNext()) return slide->GetNext();
    return m_looping ? m_first : nullptr;
}

void QzXSlideShow::ShowCurrent() {
    if (!m_current) return;
    m_current->Draw();
    if (!m_playLinked) return;
    // A slide without its own clip silences the clip of the one before.
    if (m_current->HasSound())
        PlayLinkedSound(m_current);
    else
        StopLinkedSound();
}

void QzXSlideShow::Advance() {
    if (!m_nextSlide) {
        m_running = false;
        return;
    }
    m_direction = 1;
    // The slide falling out of the window gives its picture back before the new one is drawn. Up
    // to three slides all fit, so none is unloaded.
    if (m_count > 3 && m_previous && m_previous != m_nextSlide) m_previous->Unload();
    m_previous = m_current;
    m_current = m_nextSlide;
    m_nextSlide = m_current->GetNext();
    if (!m_nextSlide && m_looping) m_nextSlide = m_first;
    ShowCurrent();
    // Read ahead, so the next change need not wait for it. After a successful Draw the interval is
    // already running, and this time counts towards it.
    if (m_nextSlide) m_nextSlide->Load();
}

void QzXSlideShow::Back() {
    if (!m_previous) {
        m_running = false;
        return;
    }
    m_direction = 0;
    if (m_count > 3 && m_nextSlide && m_nextSlide != m_previous) m_nextSlide->Unload();
    m_nextSlide = m_current;
    m_current = m_previous;
    m_previous = m_current->GetPrev();
    if (!m_previous && m_looping) m_previous = m_last;
    ShowCurrent();
    if (m_previous) m_previous->Load();
}

void QzXSlideShow::ShowFirst() {
    if (!m_first) return;
    // Slides held by the old position but not the new one give their
    // pictures back, so no more than three stay prepared.
    QzXSlide* const held[] = {m_previous, m_current, m_nextSlide};
    m_previous = PrevOf(m_first);
    m_current = m_first;
    m_nextSlide = NextOf(m_first);
    m_direction = 1;
    for (QzXSlide* slide : held)
        if (m_count > 3 && slide && slide != m_previous && slide != m_current &&
            slide != m_nextSlide)
            slide->Unload();
    ShowCurrent();
}

void QzXSlideShow::ShowLast() {
    if (!m_last) return;
    QzXSlide* const held[] = {m_previous, m_current, m_nextSlide};
    m_nextSlide = NextOf(m_last);
    m_current = m_last;
    m_previous = PrevOf(m_last);
    // The automatic show goes on backwards from here, since OnTick follows m_direction.
    m_direction = 0;
    for (QzXSlide* slide : held)
        if (m_count > 3 && slide && slide != m_previous && slide != m_current &&
            slide != m_nextSlide)
            slide->Unload();
    ShowCurrent();
}

void QzXSlideShow::OnTick() {
    if (m_firstTick) {
        m_firstTick = false;
        Advance();
        return;
    }
    if (!m_current) return;
    const int interval = m_current->GetInterval();
    // A slide without a positive interval stays until something other than the clock moves the
    // show.
    if (interval <= 0 || GetElapsedSeconds() < interval) return;
    // The slide's own clip may run past the interval; the change waits for its end.
    if (m_current->HasSound() && m_linkedPlayer && !m_linkedPlayer->IsDone()) return;
    if (m_direction == 0)
        Back();
    else
        Advance();
}

// Each time is cut to whole seconds before subtracting, so this counts the second marks passed:
// drawn at 1900 and read at 2000 gives 1.
int64_t QzXSlideShow::GetElapsedSeconds() const { return m_clock() / 1000 - m_drawnAt / 1000; }

void QzXSlideShow::SetDrawn(const QzRect& pictureRect) {
    m_drawnAt = m_clock();
    m_lastDrawn = pictureRect;
}

void QzXSlideShow::PlayBackgroundSound(int loop) {
    if (!m_backgroundPlayer || m_soundPaths.empty()) return;
    // A lone file repeats inside the player. Several play once each, so that PumpSounds sees one
    // end and opens the next.
    m_backgroundPlayer->Play(loop && m_soundPaths.size() == 1 ? 1 : 0);
}

void QzXSlideShow::StopBackgroundSound() {
    if (m_backgroundPlayer && !m_backgroundPlayer->IsDone()) m_backgroundPlayer->Stop();
}

int QzXSlideShow::IsBackgroundSoundPlaying() {
    return m_backgroundPlayer && !m_backgroundPlayer->IsDone() ? 1 : 0;
}

void QzXSlideShow::NextBackgroundSound() {
    if (m_soundPaths.empty() || !m_backgroundPlayer) return;
    m_soundIndex = (m_soundIndex + 1) % static_cast<int>(m_soundPaths.size());
    if (m_backgroundPlayer->Open(m_soundPaths[m_soundIndex].c_str())) m_backgroundPlayer->Play(0);
}

void QzXSlideShow::PumpSounds() {
    if (m_soundPaths.size() > 1 && !IsBackgroundSoundPlaying()) NextBackgroundSound();
}

int QzXSlideShow::IsLinkedSoundPlaying() {
    return m_linkedPlayer && !m_linkedPlayer->IsDone() ? 1 : 0;
}

void QzXSlideShow::StopLinkedSound() {
    if (IsLinkedSoundPlaying()) m_linkedPlayer->Stop();
}

void QzXSlideShow::PlayLinkedSound(QzXSlide* slide) {
    // Made when the first clip is due; if the factory is empty or gives no player, the clip is
    // skipped.
    if (!m_linkedPlayer) m_linkedPlayer = MakePlayer();
    if (!m_linkedPlayer || !slide || !*slide->GetSoundPath().GetText()) return;
    if (IsLinkedSoundPlaying()) m_linkedPlayer->Close();
    if (m_linkedPlayer->Open(slide->GetSoundPath().GetText())) m_linkedPlayer->Play(0);
}
