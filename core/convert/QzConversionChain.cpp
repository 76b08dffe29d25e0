// The conversion chain of views; see QzConversionChain.h.
#include "core/convert/QzConversionChain.h"

#include "core/convert/QzXModeChangedImage.h"

QzConversionChain::~QzConversionChain() { Release(); }

// The pointers go back to null so that a later Release, from Build or the destructor, deletes
// nothing twice, and Back and SetBackground see an empty chain.
void QzConversionChain::Release() {
    delete back_;
    delete nested_;
    delete working_;
    back_ = nullptr;
    nested_ = nullptr;
    working_ = nullptr;
}

QzXImage* QzConversionChain::Back() const { return back_; }

void QzConversionChain::SetBackground(uint8_t value) {
    if (working_) working_->SetBackground(value);
    if (nested_) nested_->SetBackground(value);
    if (back_) back_->SetBackground(value);
}

int QzConversionChain::WorkingType(int sourceType) {
    return sourceType == kQzPixBilevel ? kQzPixGray : kQzPixRGB;
}

int QzConversionChain::Build(QzXImage* source, QzXImage* nested,
                             const std::function<int(QzXImage* working)>& attachNested) {
    // The old chain goes first, so nested must not be the view this chain already holds: it would
    // be deleted here and then stored.
    Release();
    // Stored before any check, so that a failed build, even one with a null source, deletes it
    // through Release.
    nested_ = nested;
    working_ = new QzXModeChangedImage;
    back_ = new QzXModeChangedImage;
    int err = kQzOutOfMemory;
    if (source && working_ && nested_ && back_) {
        // A conversion that cannot be attached (no converter for the pair,
        // an indexed source without a palette) is out of memory to callers.
        err = working_->Attach(source, WorkingType(source->GetPixelType()), nullptr,
                               kQzDitherMethodThreshold);
        if (err == kQzNotSupported) err = kQzOutOfMemory;
        // The remapping is done by now, so a kQzNotSupported from attachNested reaches the caller
        // as it is.
        if (err == kQzOk) err = attachNested(working_);
        if (err == kQzOk) {
            err = back_->Attach(nested_, source->GetPixelType(), source->GetPalette(),
                                kQzDitherMethodThreshold);
            if (err == kQzNotSupported) err = kQzOutOfMemory;
        }
    }
    if (err != kQzOk) Release();
    return err;
}
