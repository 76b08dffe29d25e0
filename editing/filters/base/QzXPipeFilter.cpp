#include "editing/filters/base/QzXPipeFilter.h"

#include "core/filters/QzXFilteredImage.h"
#include "core/image/QzImageTypes.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzXResizedImage.h"

QzXPipeFilter::QzXPipeFilter(int words, QzImagePipe* pipe) : words_(words) {
    if (pipe && pipeline.Push(pipe) == kQzOk)
        pipe_ = pipe;
    else
        delete pipe;
}

int QzXPipeFilter::Apply(QzXImage* source, const QzRect&, QzXImage* target, const QzRect&) {
    if (!pipe_ || !source || !target) return kQzNothingDone;
    const int set = SetPipe(params_);
    if (set != kQzOk) return set;
    QzXFilteredImage filtered;
    filtered.SetEdgesReplicated(replicateEdges_);
    if (filtered.Attach(source, &pipeline) != kQzOk) return kQzNothingDone;
    return ApplyPipeline(&filtered, target);
}

int QzXPipeFilter::Preview(QzXImage* before, QzXImage* after, const void* block, size_t length) {
    if (!pipe_ || !before || !after || length != size_t(GetParameterSize()) || (length && !block))
        return kQzNothingDone;
    int16_t params[8] = {};
    const auto* in = static_cast<const uint8_t*>(block);
    for (size_t i = 0; i < length / 2; ++i)
        params[i] = static_cast<int16_t>(uint16_t(in[2 * i]) | uint16_t(in[2 * i + 1]) << 8);
    const int set = SetPipe(params);
    if (set != kQzOk) return set;
    QzXFilteredImage filtered;
    filtered.SetEdgesReplicated(replicateEdges_);
    // A pipe that reads neighbours reaches as many pixels of the reduced
    // picture as of the full one, so on the reduced picture its effect would
    // look as many times stronger as the picture was reduced: it runs on the
    // full picture, which is reduced as the before-preview was.
    const bool fullSize = previewSource_ && pipeline.GetKernelSize() > 1 &&
                          (previewSource_->GetWidth() != after->GetWidth() ||
                           previewSource_->GetHeight() != after->GetHeight());
    if (filtered.Attach(fullSize ? previewSource_ : before, &pipeline) != kQzOk)
        return kQzNothingDone;
    if (!fullSize)
        return CopyImage(after, &filtered, filtered.GetChannelMask() & kQzChanColorBits, 0, nullptr,
                         1);
    QzXResizedImage reduced;
    const int status = reduced.Attach(&filtered, after->GetWidth(), after->GetHeight(), 1);
    if (status != kQzOk) return status;
    return CopyImage(after, &reduced, reduced.GetChannelMask() & kQzChanColorBits, 0, nullptr, 1);
}
