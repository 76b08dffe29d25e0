// The chain through which a view shows a source whose pixel type it cannot
// work on: the source converted to a working type (grey for a bilevel
// source, RGB for any other), a nested view of the same kind over that, and
// the nested view converted back to the source's type. The outer view sends
// its reads and writes to the back view.
//
// Both conversions threshold, so bilevel pixels widened to 0 and 255 come
// back unchanged, and indexed ones come back as the nearest palette colour.
// The turned, resized, rotated and filtered views build their chains here.
#pragma once

#include <cstdint>
#include <functional>

class QzXImage;
class QzXModeChangedImage;

class QzConversionChain
{
public:
    QzConversionChain() = default;
    ~QzConversionChain();
    QzConversionChain(const QzConversionChain&) = delete;
    QzConversionChain& operator=(const QzConversionChain&) = delete;

    // Builds the chain over source (releasing any earlier one). nested is a
    // new, unattached view of the outer view's kind, or null when it could
    // not be made; the chain owns it from here on. attachNested attaches it
    // to the working view it is handed and answers that attach's code.
    // Answers 0; kQzOutOfMemory when a view cannot be made or a conversion
    // cannot be attached; or attachNested's code when it fails. Nothing of a
    // failed chain is left.
    int Build(QzXImage* source, QzXImage* nested,
              const std::function<int(QzXImage* working)>& attachNested);
    // Deletes the three views, each before the one it reads.
    void Release();

    // The nested view in the source's type; null without a chain.
    QzXImage* Back() const;
    // Gives every view of the chain the background value, so pixels outside
    // the source read the same through the chain as beside it.
    void SetBackground(uint8_t value);

    // The type the nested view works in for a source of this type.
    static int WorkingType(int sourceType);

private:
    QzXModeChangedImage* working_ = nullptr;  // the source in the working type
    QzXImage* nested_ = nullptr;              // the outer view's kind, over working_
    QzXModeChangedImage* back_ = nullptr;     // nested_ in the source's type
};
