// Makes the preview of a picture file on a worker thread: the picture is
// decoded into a picture reduced on the fly to fit 160 x 160, so no
// full-size buffer is ever held. One generation runs at a time in the whole
// process. The worker reads its own copy of the document file and touches
// nothing else: it hands the finished preview to OnThumbnailDone, and the
// deriving class passes it on to the UI thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "framework/app/QzXUIContext.h"

class QzXDocumentFile;
class QzXImage;

// The worker's context: it never shows anything; Cancel makes the decode
// stop at its next progress report.
class ThumbnailGeneratorUIContext : public QzXUIContext
{
public:
    void Begin() override {}
    int IsCancelled() override { return cancelled_.load() ? 1 : 0; }
    void Cancel() { cancelled_ = true; }

private:
    std::atomic<bool> cancelled_{false};
};

class QzMThumbnailGenerator
{
public:
    static constexpr int kPreviewSide = 160;

    QzMThumbnailGenerator() = default;
    // Stops a running worker first.
    virtual ~QzMThumbnailGenerator();
    QzMThumbnailGenerator(const QzMThumbnailGenerator&) = delete;
    QzMThumbnailGenerator& operator=(const QzMThumbnailGenerator&) = delete;

    // Starts a worker on a copy of file; 1 when it started, 0 while a
    // generation runs anywhere in the process or when the file's Open fails.
    int Start(QzXDocumentFile* file);
    // Cancels a running worker and waits for it to end.
    void Stop();
    bool IsBusy() const { return busy_.load(); }
    static bool IsRunningAnywhere();

protected:
    // On the worker thread when a generation ends: the file that was asked
    // for and its preview (the callee's), null when none was made.
    virtual void OnThumbnailDone(QzXDocumentFile* file, QzXImage* preview) = 0;
    // The worker's body, on its own copy of the file.
    virtual QzXImage* GenerateThumbnail(QzXDocumentFile* copy);

private:
    void Work(QzXDocumentFile* file, std::unique_ptr<QzXDocumentFile> copy);

    std::thread thread_;
    std::atomic<bool> busy_{false};
    std::mutex contextLock_;
    ThumbnailGeneratorUIContext* context_ = nullptr;  // the worker's; under contextLock_
};
