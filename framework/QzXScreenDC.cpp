/*
 * Starts with nearest-pixel scaling and lends out its own sink_.
 */
#include "framework/QzXScreenDC.h"

#include "framework/QzDrawConstants.h"

QzXScreenDC::QzXScreenDC() { quality_ = kQzScaleNearest; }

QzXDCImage* QzXScreenDC::GetImage() { return &sink_; }
