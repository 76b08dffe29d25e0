#include "core/views/QzCopyImage.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

#include "core/base/QzScratchBlock.h"
#include "core/convert/QzXModeChangedImage.h"
#include "core/image/QzPalette.h"
#include "core/image/QzPixelRows.h"
#include "core/image/QzProgress.h"
#include "core/image/QzXImage.h"
#include "core/threads/QzThreadPool.h"
#include "core/views/QzXFramedImage.h"
#include "core/views/QzXResizedImage.h"

namespace {

bool IsWhole(const QzXImage& picture, const QzRect& rect) {
    return rect.left == 0 && rect.top == 0 && rect.right == picture.GetWidth() &&
           rect.bottom == picture.GetHeight();
}

// Whether the colours must be converted on the way: other types, or indexed
// pictures whose palettes differ (their indexes mean other colours).
bool NeedsConversion(QzXImage& target, QzXImage& source) {
    if (target.GetPixelType() != source.GetPixelType()) return true;
    if (target.GetPixelType() != kQzPixIndexed) return false;
    const QzPalette* a = target.GetPalette();
    const QzPalette* b = source.GetPalette();
    return a && b && a->IsDifferent(*b);
}

// Runs one step of a copy on a nested progress level that spans the step.
template <typename Copy>
int RunStep(QzProgress& progress, int& step, Copy copy) {
    progress.SetPos(step++);
    std::unique_ptr<QzProgress> child = progress.MakeChild();
    return copy(child.get());
}

// The blocks of one block copy, row by row. A unit of work is one block, or
// one band of blocks when the blocks are not a whole number of bytes wide in
// every storage (bit and nibble rows), so that no two threads ever write
// into the same byte.
struct CopyGrid {
    int width, height, blockWidth, blockHeight;
    int columns, bands;
    bool wholeBands;

    long Units() const { return wholeBands ? long(bands) : long(bands) * columns; }
    int BandOf(long unit) const { return wholeBands ? int(unit) : int(unit / columns); }
};

struct CopyJob {
    QzXImage* target;
    int targetChannels;
    QzXImage* source;
    int sourceChannels;
    int throughMask;
    int pixelBytes;
    // R, G, B pixels into R, G, B, not through a mask: a block the target
    // holds as opaque words (a window surface) is read straight into them.
    bool intoWords;
};

// Gets buffer ready for the blocks of a copy, once.
bool PrepareBuffer(const CopyJob& job, const CopyGrid& grid, QzScratchBlock& buffer) {
    if (!buffer.get()) {
        const size_t maxRow = (size_t(grid.blockWidth) * size_t(job.pixelBytes) + 3) & ~size_t(3);
        if (!buffer.Allocate(maxRow, size_t(grid.blockHeight))) return false;
        // A source that reads nothing (a pair of types that converts
        // nothing) leaves the rows alone: they copy as the background, never
        // as bytes the heap happened to hold. Every other source writes each
        // byte of every block, so once is enough.
        job.source->FillBackgroundBytes(buffer.get(), maxRow * size_t(grid.blockHeight),
                                        job.sourceChannels);
    }
    return true;
}

// Copies the blocks of one unit through buffer (null: allocates its own
// when a block needs it).
int CopyUnit(const CopyJob& job, const CopyGrid& grid, long unit, QzScratchBlock& buffer,
             const std::atomic<bool>* stop) {
    const int band = grid.BandOf(unit);
    const int top = band * grid.blockHeight;
    const int bottom = std::min(top + grid.blockHeight, grid.height);
    const int first = grid.wholeBands ? 0 : int(unit % grid.columns);
    const int last = grid.wholeBands ? grid.columns : first + 1;
    for (int column = first; column < last; ++column) {
        if (column != first && stop && stop->load(std::memory_order_relaxed)) return kQzOk;
        const int left = column * grid.blockWidth;
        const int right = std::min(left + grid.blockWidth, grid.width);
        const QzRect block{int16_t(left), int16_t(top), int16_t(right), int16_t(bottom)};
        size_t wordRowBytes = 0;
        if (uint8_t* words =
                job.intoWords ? job.target->OpaqueWordRows(block, wordRowBytes) : nullptr) {
            const int err = job.source->GetPixelsAsWords(words, wordRowBytes, block, 1);
            if (err != kQzOk) return err;
            continue;
        }
        if (!PrepareBuffer(job, grid, buffer)) return kQzOutOfMemory;
        const size_t rowBytes = (size_t(right - left) * size_t(job.pixelBytes) + 3) & ~size_t(3);
        int err = job.source->GetPixels(buffer.get(), rowBytes, block, job.sourceChannels, 1);
        if (err == kQzOk)
            err = job.target->PutPixels(buffer.get(), rowBytes, block, job.targetChannels, 1,
                                        job.throughMask);
        if (err != kQzOk) return err;
    }
    return kQzOk;
}

// The storage under a chain of views.
const QzXImage* Bottom(const QzXImage* picture) {
    while (picture->GetSource()) picture = picture->GetSource();
    return picture;
}

int CopyBlocksAlone(const CopyJob& job, const CopyGrid& grid, QzProgress& p) {
    QzScratchBlock buffer;
    for (long unit = 0; unit < grid.Units(); ++unit) {
        if (grid.wholeBands || unit % grid.columns == 0)
            p.SetPos(grid.BandOf(unit) * grid.blockHeight);
        const int err = CopyUnit(job, grid, unit, buffer, nullptr);
        if (err != kQzOk) return err;
        if (p.IsCancelled()) return kQzCancelled;
    }
    p.Finish();
    return kQzOk;
}

// The workers take units in order; this thread keeps the progress (which
// may belong to a window) and asks it for a cancel each time a unit ends,
// so every worker stops after the block it is on. An error answers the
// error of the first unit that failed, as the copy on one thread would; an
// exception a worker throws (out of memory in a view) is thrown again here,
// once every worker has stopped.
//
// A window's progress runs the window's events when it is asked, and those
// may free or change the pictures of the copy (a closed window lets go of
// its picture and says cancel). So every report and question waits until no
// worker is inside a block, and the workers wait for the answer before they
// take the next one: the pictures are touched by one side at a time, as on
// one thread. A progress that reports nothing (QzNullProgress) runs nothing,
// and its copies never wait.
int CopyBlocksShared(QzThreadPool::Lease& lease, const CopyJob& job, const CopyGrid& grid,
                     QzProgress& p) {
    const long units = grid.Units();
    const bool pumps = dynamic_cast<QzNullProgress*>(&p) == nullptr;
    long next = 0;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;  // the caller: a unit ended, a worker left
    std::condition_variable resumed;  // the workers: the caller's reports are done
    std::vector<uint8_t> done(size_t(units), 0);
    long failedUnit = LONG_MAX;
    int failure = kQzOk;
    std::exception_ptr thrown;
    const int workers = int(std::min<long>(lease.GetThreadCount(), units));
    int running = workers;
    int inside = 0;       // workers in a block now
    bool paused = false;  // the caller is reporting: no block starts
    long ended = 0;       // units ended, in any order

    lease.Start(workers, [&](int) {
        QzScratchBlock buffer;
        std::unique_lock lock(mutex);
        for (;;) {
            resumed.wait(lock, [&] { return !paused || stop.load(std::memory_order_relaxed); });
            if (stop.load(std::memory_order_relaxed) || next >= units) break;
            const long unit = next++;
            ++inside;
            lock.unlock();
            int err = kQzOk;
            try {
                err = CopyUnit(job, grid, unit, buffer, &stop);
            } catch (...) {
                lock.lock();
                if (!thrown) thrown = std::current_exception();
                stop.store(true, std::memory_order_relaxed);
                --inside;
                break;
            }
            lock.lock();
            --inside;
            if (err != kQzOk) {
                if (unit < failedUnit) {
                    failedUnit = unit;
                    failure = err;
                }
                stop.store(true, std::memory_order_relaxed);
            } else {
                done[size_t(unit)] = 1;
            }
            ++ended;
            changed.notify_one();
            if (err != kQzOk) break;
        }
        --running;
        changed.notify_one();
    });

    long finished = 0;  // units done in order from the first
    long answered = 0;  // ended units the cancel question was asked for
    int shownBand = -1;
    bool cancelled = false;
    std::unique_lock lock(mutex);
    for (;;) {
        auto reachedBand = [&] {
            while (finished < units && done[size_t(finished)]) ++finished;
            return finished < units ? grid.BandOf(finished) : grid.bands - 1;
        };
        int reached = reachedBand();
        const bool news = shownBand < reached || (!cancelled && answered < ended);
        if (news && pumps && running > 0) {
            paused = true;
            changed.wait(lock, [&] { return inside == 0; });
            reached = reachedBand();
        }
        const bool over = running == 0;
        const long seen = ended;
        lock.unlock();
        // Every band's top in turn, as the copy on one thread reports them.
        while (shownBand < reached) p.SetPos(++shownBand * grid.blockHeight);
        // One question for each block that ends, as on one thread, until
        // the answer is yes.
        while (!cancelled && answered < seen) {
            ++answered;
            if (p.IsCancelled()) {
                cancelled = true;
                stop.store(true, std::memory_order_relaxed);
            }
        }
        lock.lock();
        if (paused) {
            paused = false;
            resumed.notify_all();
        }
        if (over) break;
        changed.wait(lock, [&] { return running == 0 || ended != seen; });
    }
    lock.unlock();
    lease.Wait();
    if (thrown) std::rethrow_exception(thrown);
    if (failure != kQzOk) return failure;
    if (cancelled) return kQzCancelled;
    p.Finish();
    return kQzOk;
}

}  // namespace

int CopyImageRect(QzXImage* target, const QzRect& targetRect, QzXImage* source,
                  const QzRect& sourceRect, int channels, int throughMask, QzProgress* progress,
                  int quality) {
    if (!target || !source) return kQzNotSupported;
    if (!IsWhole(*source, sourceRect)) {
        QzXFramedImage view;
        const int err = view.Attach(source, sourceRect);
        if (err != kQzOk) return err;
        return CopyImageRect(target, targetRect, &view, view.GetBounds(), channels, throughMask,
                             progress, quality);
    }
    if (IsWhole(*target, targetRect))
        return CopyImage(target, source, channels, throughMask, progress, quality);
    QzXFramedImage view;
    const int err = view.Attach(target, targetRect);
    if (err != kQzOk) return err;
    return CopyImage(&view, source, channels, throughMask, progress, quality);
}

int CopyImage(QzXImage* target, QzXImage* source, int channels, int throughMask,
              QzProgress* progress, int quality) {
    if (!target || !source) return kQzNotSupported;
    if (target->GetWidth() != source->GetWidth() || target->GetHeight() != source->GetHeight()) {
        QzXResizedImage view;
        const int err = view.Attach(source, target->GetWidth(), target->GetHeight(), quality);
        if (err != kQzOk) return err;
        return CopyImage(target, &view, channels, throughMask, progress, quality);
    }

    QzProgress& p = QzProgressOrNull(progress);
    const int sourceColours = source->GetChannelMask() & kQzChanColorBits;
    const bool convert = NeedsConversion(*target, *source);
    int steps = (channels & kQzChanMask) ? 1 : 0;
    if ((channels & kQzChanColorBits) != sourceColours)
        steps += BytesPerPixel(channels & ~kQzChanMask);
    else
        steps += 1 + (convert ? 0 : BytesPerPixel(channels & ~(kQzChanColorBits | kQzChanMask)));
    p.SetRange(0, steps);
    int step = 0;
    int err = kQzOk;

    if (channels & kQzChanMask) {
        // A bilevel picture keeps its mask as bits; between it and a picture
        // of another type the mask goes through a mode-changed view, which
        // turns bits into bytes and back.
        const bool bits = source->MovesBits(kQzChanMask);
        if (bits != target->MovesBits(kQzChanMask)) {
            QzXModeChangedImage view;
            err = view.Attach(source, bits ? kQzPixGray : kQzPixBilevel, nullptr,
                              kQzDitherMethodThreshold);
            if (err == kQzOk)
                err = RunStep(p, step, [&](QzProgress* c) {
                    return CopyImageBlocks(target, kQzChanMask, &view, kQzChanMask, 0, c);
                });
        } else {
            err = RunStep(p, step, [&](QzProgress* c) {
                return CopyImageBlocks(target, kQzChanMask, source, kQzChanMask, 0, c);
            });
        }
        if (err != kQzOk) return err;
        channels &= ~kQzChanMask;
    }

    if ((channels & kQzChanColorBits) == sourceColours) {
        if (convert) {
            // The ordered pattern, as every copy into another type uses.
            QzXModeChangedImage view;
            err = view.Attach(source, target->GetPixelType(), target->GetPalette(),
                              kQzDitherMethodPattern);
            if (err != kQzOk) return err;
            err = RunStep(p, step, [&](QzProgress* c) {
                return CopyImage(target, &view, view.GetChannelMask() & kQzChanColorBits,
                                 throughMask, c, quality);
            });
            if (err == kQzOk) p.Finish();
            return err;
        }
        err = RunStep(p, step, [&](QzProgress* c) {
            return CopyImageBlocks(target, sourceColours, source, sourceColours, throughMask, c);
        });
        if (err != kQzOk) return err;
        channels &= ~kQzChanColorBits;
    }

    for (int bit = 1; bit <= 0x80; bit <<= 1) {
        if (!(channels & bit)) continue;
        err = RunStep(p, step, [&](QzProgress* c) {
            return CopyImageBlocks(target, bit, source, bit, throughMask, c);
        });
        if (err != kQzOk) return err;
    }
    p.Finish();
    return kQzOk;
}

int CopyImageBlocks(QzXImage* target, int targetChannels, QzXImage* source, int sourceChannels,
                    int throughMask, QzProgress* progress) {
    if (!target || !source) return kQzNotSupported;
    // Channel sets by name: some storage refuses 0.
    if (sourceChannels == 0) sourceChannels = source->GetChannelMask();
    if (targetChannels == 0) targetChannels = target->GetChannelMask();
    const int w = source->GetWidth(), h = source->GetHeight();
    CopyGrid grid{};
    grid.width = w;
    grid.height = h;
    grid.blockWidth = std::clamp(source->GetBlockWidth(), 1, std::max(w, 1));
    grid.blockHeight = std::clamp(source->GetBlockHeight(), 1, std::max(h, 1));
    grid.columns = w <= 0 ? 0 : (w + grid.blockWidth - 1) / grid.blockWidth;
    grid.bands = h <= 0 ? 0 : (h + grid.blockHeight - 1) / grid.blockHeight;
    grid.wholeBands = grid.blockWidth % 8 != 0;
    const bool intoWords = throughMask == 0 && sourceChannels == kQzChanThree &&
                           targetChannels == kQzChanThree && source->GetPixelType() == kQzPixRGB &&
                           target->GetPixelType() == kQzPixRGB;
    const CopyJob job{target,         targetChannels, source,
                      sourceChannels, throughMask,    BytesPerPixel(sourceChannels),
                      intoWords};

    QzProgress& p = QzProgressOrNull(progress);
    p.SetRange(0, h);
    if (grid.Units() == 0) {
        p.Finish();
        return kQzOk;
    }
    // Threads only where every picture on the way keeps no state between
    // blocks, and never when the copy reads the storage it writes: the order
    // of the blocks would then show in the result.
    if (grid.Units() > 1 && Bottom(target) != Bottom(source) && target->AllowsConcurrentBlocks()) {
        if (source->AllowsConcurrentBlocks()) {
            if (QzThreadPool::Lease lease = QzThreadPool::Shared().TryAcquire())
                return CopyBlocksShared(lease, job, grid, p);
        } else if (QzThreadPool::Shared().GetThreadCount() > 1 &&
                   source->BeginSharedReads(source->GetBounds(), sourceChannels)) {
            // Storage that answers one thread only (the tiled memory) holds
            // in memory what the copy reads, for the workers.
            int err = kQzOk;
            try {
                if (QzThreadPool::Lease lease = QzThreadPool::Shared().TryAcquire())
                    err = CopyBlocksShared(lease, job, grid, p);
                else
                    err = CopyBlocksAlone(job, grid, p);
            } catch (...) {
                source->EndSharedReads();
                throw;
            }
            source->EndSharedReads();
            return err;
        }
    }
    return CopyBlocksAlone(job, grid, p);
}
