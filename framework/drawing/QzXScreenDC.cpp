#include "framework/drawing/QzXScreenDC.h"

#include "framework/drawing/QzDrawConstants.h"

QzXScreenDC::QzXScreenDC() { quality_ = kQzScaleNearest; }

QzXDCImage* QzXScreenDC::GetImage() { return &sink_; }
