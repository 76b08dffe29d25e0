/*
 * Chooses zoom ratios from a table by exact integer comparison. The zoom methods work out a
 * candidate ratio and rest on FindStep, whose scan from index 0 finds the largest fitting step
 * only because callers supply the table in falling order. Until SetSteps has filled the table,
 * searches answer kQzNothingDone.
 */
#include "framework/app/QzXZoomConfig.h"

#include <cstddef>
#include <new>

#include "core/image/QzImageTypes.h"

namespace {

QzXZoomConfig* g_zoomConfig = nullptr;

constexpr int kMaxCoordinate = 32767;

}  // namespace

QzXZoomConfig::QzXZoomConfig() { g_zoomConfig = this; }

QzXZoomConfig::~QzXZoomConfig() {
    // Each new object takes over the registration, so an older one that is destroyed later must
    // not clear it.
    if (g_zoomConfig == this) g_zoomConfig = nullptr;
}

QzXZoomConfig* QzXZoomConfig::GetInstance() { return g_zoomConfig; }

int QzXZoomConfig::SetSteps(const QzZoomStep* steps, int count) {
    if (!steps || count <= 0 || count > kMaxCoordinate) return kQzNothingDone;
    try {
        m_steps.assign(steps, steps + count);
    } catch (const std::bad_alloc&) {
        return kQzOutOfMemory;
    }
    return kQzOk;
}

int QzXZoomConfig::AllowsZoom(int width, int height, int num, int den) {
    if (den >= num) return 1;
    // The products are formed in 64 bits, since two large ints could overflow. A width of 10000
    // passes at 3 : 1 (30000) and is refused at 4 : 1 (40000).
    const int64_t n = num;
    return n * width <= kMaxCoordinate && n * height <= kMaxCoordinate ? 1 : 0;
}

int QzXZoomConfig::FindStep(int width, int height, int num, int den, int* outNum, int* outDen,
                            int* outIndex) const {
    *outNum = num;
    *outDen = den;
    if (m_steps.empty() || num <= 0 || den <= 0) return kQzNothingDone;
    for (size_t i = 0; i < m_steps.size(); ++i) {
        // Cross-multiplying keeps the order only for positive denominators. For 3 : 2, step 2 : 1
        // fails (4 <= 3) and step 1 : 1 passes (2 <= 3).
        const QzZoomStep& step = m_steps[i];
        // step <= num / den, compared exactly in integers.
        const bool notLarger = int64_t(step.numerator) * den <= int64_t(num) * step.denominator;
        if (notLarger && AllowsZoom(width, height, step.numerator, step.denominator)) {
            *outNum = step.numerator;
            *outDen = step.denominator;
            if (outIndex) *outIndex = int(i);
            return kQzOk;
        }
    }
    return kQzNothingDone;
}

int QzXZoomConfig::ZoomInStep(int width, int height, int num, int den, int* outNum, int* outDen,
                              int mode) const {
    int candidateNum = num;
    int candidateDen = den;
    if (GetDoubling(mode)) {
        candidateNum = 2 * num;
    } else {
        int stepNum = 0, stepDen = 0, index = 0;
        // At index 0 there is no larger step, so the candidate stays the current ratio.
        if (FindStep(width, height, num, den, &stepNum, &stepDen, &index) == kQzOk && index > 0) {
            candidateNum = m_steps[index - 1].numerator;
            candidateDen = m_steps[index - 1].denominator;
        }
    }
    // The candidate is matched to the table again: 1 : 2 doubled is 2 : 2, which finds a 1 : 1
    // step. If the picture is too big for the candidate, the search goes on to smaller steps.
    return FindStep(width, height, candidateNum, candidateDen, outNum, outDen);
}

int QzXZoomConfig::ZoomOutStep(int width, int height, int num, int den, int* outNum, int* outDen,
                               int mode) const {
    // Halving doubles the denominator. When no step is that small, FindStep has left num : 2 * den
    // in the outputs, so they are reset before the table walk.
    if (GetDoubling(mode) && FindStep(width, height, num, 2 * den, outNum, outDen) == kQzOk)
        return kQzOk;
    *outNum = num;
    *outDen = den;
    int stepNum = 0, stepDen = 0, index = 0;
    const int status = FindStep(width, height, num, den, &stepNum, &stepDen, &index);
    if (status != kQzOk) return status;
    if (size_t(index) + 1 < m_steps.size()) {
        *outNum = m_steps[index + 1].numerator;
        *outDen = m_steps[index + 1].denominator;
    }
    return kQzOk;
}

int QzXZoomConfig::CanZoomIn(int width, int height, int num, int den, int mode) const {
    int n = 0, d = 0;
    return ZoomInStep(width, height, num, den, &n, &d, mode) == kQzOk && (n != num || d != den);
}

int QzXZoomConfig::CanZoomOut(int width, int height, int num, int den, int mode) const {
    int n = 0, d = 0;
    // At the last step ZoomOutStep still answers kQzOk, so only the unchanged ratio tells that
    // there is nowhere to go.
    return ZoomOutStep(width, height, num, den, &n, &d, mode) == kQzOk && (n != num || d != den);
}
