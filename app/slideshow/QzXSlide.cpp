/*
 * Prepares one picture and paints it over the one before. Load reads the document's picture,
 * reduces it to fit the screen and keeps the result in m_prepared until Unload; Draw calls Load
 * itself when nothing is prepared. Draw then collects a transition's rectangles, paints them in
 * groups, one group a frame, and reports the drawn bounds to the show, so that the next slide's
 * Draw can cover what is left of this picture.
 */
#include "app/slideshow/QzXSlide.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/slideshow/QzXSlideShow.h"
#include "app/slideshow/QzXTransition.h"
#include "core/image/QzImageTypes.h"
#include "core/tiled/QzXTmmImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzXResizedImage.h"
#include "imagefiles/docfiles/QzSoundCompanionIndex.h"
#include "imagefiles/docfiles/QzXImageDocFile.h"
#include "media/sound/QzAudioFile.h"

namespace {

// A transition is spread over this many painted frames, so it takes about
// the same time (at 60 frames a second, three quarters of one) at any size.
constexpr int kTransitionFrames = 45;

}  // namespace

QzXSlide::~QzXSlide() { Unload(); }

void QzXSlide::SetPicture(QzXImageDocFile* file) {
    m_file = file;
    m_soundPath = QzString();
    m_hasSound = 0;
    if (!file) return;
    QzString name;
    file->GetFileName(&name);
    if (!*name.GetText()) return;
    const std::string sound = QzSoundCompanionIndex::Shared().Find(name.GetText());
    if (sound.empty()) return;
    QzAudioFile audio;
    // Only a clip that validates counts as sound; it is closed again because the show's linked
    // player opens the path itself.
    if (audio.Validate(sound.c_str()) != 0) return;
    audio.Close();
    m_soundPath = QzString(sound.c_str());
    m_hasSound = 1;
}

int QzXSlide::GetTransition() const {
    if (m_transition == -2 && m_show) return m_show->GetTransition();
    return m_transition;
}

int16_t QzXSlide::GetInterval() const {
    if (m_interval == 0 && m_show) return m_show->GetInterval();
    return m_interval;
}

void QzXSlide::FitToScreen(int screenWidth, int screenHeight, int& width, int& height) {
    if (width <= screenWidth && height <= screenHeight) return;
    // 64-bit products: a 32767-wide picture times a tall screen overflows int.
    const int64_t w = width, h = height;
    // The picture is wider in proportion than the screen, so the width is the limit. Otherwise the
    // height is: 4000 x 3000 on 1920 x 1080 becomes 1440 x 1080.
    if (int64_t{screenHeight} * w > int64_t{screenWidth} * h) {
        height = static_cast<int>(screenWidth * h / w);
        width = screenWidth;
    } else {
        width = static_cast<int>(screenHeight * w / h);
        height = screenHeight;
    }
    // A very thin picture can round down to nothing: 10000 x 1 on a 1000 x 800 screen gives height
    // 0, raised to 1.
    width = std::max(width, 1);
    height = std::max(height, 1);
}

int QzXSlide::Load() {
    if (m_prepared) return kQzOk;
    if (!m_file) return kQzNothingDone;
    const QzRect screen = m_show ? m_show->GetScreenRect() : QzRect();
    // Held by a smart pointer until the end, so an early return frees the picture and leaves
    // m_prepared null for a later try.
    auto read = std::unique_ptr<QzXTmmImage>(new QzXTmmImage);
    if (!read) return kQzOutOfMemory;
    // Both pictures are made with Create, not CreateForOverwrite: a tiled
    // picture fills nothing up front (each tile is made when it is first
    // written, by the thread that writes it), and the reduced picture's
    // selection mask, which the copy of the colours below leaves alone, is
    // the fill.
    int code = read->Create(m_file->GetPixelMode(), m_file->GetWidth(), m_file->GetHeight(),
                            m_file->GetPalette());
    if (code == kQzOk) code = m_file->ReadImage(read.get(), nullptr);
    if (code != kQzOk) return code;
    int width = read->GetWidth(), height = read->GetHeight();
    if (!screen.IsEmpty()) FitToScreen(screen.Width(), screen.Height(), width, height);
    if (width != read->GetWidth() || height != read->GetHeight()) {
        QzXResizedImage resized;
        code = resized.Attach(read.get(), width, height, 1);
        if (code != kQzOk) return code;
        auto reduced = std::unique_ptr<QzXTmmImage>(new QzXTmmImage);
        if (!reduced) return kQzOutOfMemory;
        code = reduced->Create(read->GetPixelType(), width, height, read->GetPalette());
        if (code == kQzOk)
            code =
                CopyImage(reduced.get(), &resized, resized.GetChannelMask() & 0x0F, 0, nullptr, 1);
        if (code != kQzOk) return code;
        // The resized view reads from the full-size picture, which the next line destroys, so it
        // must let go first.
        resized.Release();
        read = std::move(reduced);
    }
    m_prepared = read.release();
    return kQzOk;
}

void QzXSlide::Unload() {
    delete m_prepared;
    m_prepared = nullptr;
}

void QzXSlide::FillBackground(const QzRect& rect) {
    if (m_show && m_show->GetDisplay()) m_show->GetDisplay()->FillBackground(rect);
}

int QzXSlide::Draw() {
    if (!m_show) return kQzNothingDone;
    QzSlideDisplay* display = m_show->GetDisplay();
    if (!m_prepared) {
        const int code = Load();
        if (code != kQzOk) return code;
    }
    if (!display || !m_prepared) return kQzNothingDone;
    const QzRect screen = m_show->GetScreenRect();
    QzRect picture = m_prepared->GetBounds();
    picture.AlignTo(&screen, 2, 2);
    // The show keeps bounds, not a screen position, so the last picture is aligned again, like
    // this one, to find where it lies. Before the first slide there is none, and this picture's
    // own bounds are used.
    QzRect previous = m_show->GetLastDrawn();
    if (previous.IsEmpty()) previous = m_prepared->GetBounds();
    previous.AlignTo(&screen, 2, 2);
    QzRect area;
    area.SetUnion(picture, &previous);
    const int16_t dx = area.left, dy = area.top;
    area.Offset(static_cast<int16_t>(-dx), static_cast<int16_t>(-dy));

    // The steps are gathered first so the frames can be spread evenly.
    std::vector<QzRect> steps;
    if (std::unique_ptr<QzXTransition> transition{
            QzXTransition::CreateQzXTransition(GetTransition())}) {
        // One rectangle serves all the calls, since wipes and blinds read their last position from
        // it.
        QzRect step = area;
        transition->First(step);
        do steps.push_back(step);
        while (transition->Next(step));
    }
    const size_t count = steps.size();
    const int frames = static_cast<int>(std::min<size_t>(count, kTransitionFrames));
    size_t done = 0;
    for (int frame = 0; frame < frames; ++frame) {
        // Spreads the steps evenly and ends on the last one: 100 steps in 45 frames reach 2, 4, 6,
        // 8 and 11 after the first five. With 45 steps or fewer, each frame paints one.
        const size_t end = count * static_cast<size_t>(frame + 1) / static_cast<size_t>(frames);
        for (; done < end; ++done) {
            QzRect step = steps[done];
            step.Offset(dx, dy);
            // Background goes first wherever a step leaves the picture, and the part inside is
            // then painted over it.
            if (step.left < picture.left || step.top < picture.top || step.right > picture.right ||
                step.bottom > picture.bottom)
                FillBackground(step);
            if (!step.Intersect(picture)) continue;
            QzRect source = step;
            source.Offset(static_cast<int16_t>(-picture.left), static_cast<int16_t>(-picture.top));
            display->DrawPicture(m_prepared, source, step);
        }
        display->EndFrame(frame, frames);
    }
    // Reported after the last frame, so the slide's interval starts once the transition is over.
    m_show->SetDrawn(m_prepared->GetBounds());
    return kQzOk;
}
