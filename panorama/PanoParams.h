// The stitching parameters and the control-point record every join uses.
#pragma once

#include <cstdint>

// Degrees to radians in the rotated merge and its tone measurement (not the
// projection's factor: the two were always apart).
constexpr double kPanoRotationDegToRad = 0.017453292519444445;
constexpr double kPanoRadToDeg = 57.29577951471995;

// 28 integers; the panorama dialog fills them with the defaults and every
// join uses them unchanged. Percentages apply as (percent * value) / 100.
struct StitchParams {
    int32_t matcher = 3;             // 1 covariance, 2 mean absolute difference, 3 correlation
    int32_t reducer = 3;             // 1 nearest pixel, 2 black copy, 3 block average
    int32_t minOverlapPercent = 10;  // of the narrower picture's width
    int32_t maxOverlapPercent = 75;
    int32_t coarseDySpanPercent = 20;  // of the narrower picture's height
    int32_t verticalKeepPercent = 70;  // 100 - it: smallest vertical overlap
    int32_t matchStepX = 1;
    int32_t matchStepY = 1;
    int32_t coarseMaxWidth = 160;
    int32_t coarseMaxHeight = 120;
    int32_t pyramidLimitFactor = 2;
    int32_t pyramidFactor = 2;
    int32_t levelWindow = 3;
    int32_t priorRangePercentX = 10;
    int32_t priorRangePercentY = 10;
    int32_t featureGridX = 1;
    int32_t featureGridY = 4;
    int32_t featureStepX = 1;
    int32_t featureStepY = 1;
    int32_t templateWidth = 17;
    int32_t templateHeight = 17;
    int32_t templateStepX = 1;
    int32_t templateStepY = 1;
    int32_t pointRangePercentX = 10;
    int32_t pointRangePercentY = 10;
    int32_t blendPercent = 30;
    int32_t featureMeasure = 21;
    int32_t featureThresholdPercent = 10;
};
static_assert(sizeof(StitchParams) == 28 * sizeof(int32_t));

// One control point seen in both pictures; StitchPair keeps its translation
// in the first record as (ax - bx, ay - by).
struct PanoPointPair {
    int32_t ax = 0;
    int32_t ay = 0;
    int32_t bx = 0;
    int32_t by = 0;
    double bxf = 0.0;
    double byf = 0.0;
    double angleDeg = 0.0;
};
