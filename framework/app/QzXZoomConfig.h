// The zoom ratios image views step through, and which ratio comes next when
// the user zooms in or out. Ratios are numerator : denominator pairs of small
// integers (4 : 1 is 400 percent, 1 : 2 is 50 percent), held from the
// largest to the smallest. A ratio is offered only while the picture,
// enlarged by it, still fits the signed 16-bit coordinates of every
// rectangle (numerator x width and x height at most 32767).
//
// Zooming in or out either doubles or halves the ratio, or moves to the next
// step of the table; a switch for each of the two modes picks which.
//
// One instance per process, made and filled by the image application;
// GetInstance names it. Status codes are those of the image core (0, 2, 11).
#pragma once

#include <cstdint>
#include <vector>

struct QzZoomStep {
    int16_t numerator;
    int16_t denominator;
};

class QzXZoomConfig
{
public:
    QzXZoomConfig();
    virtual ~QzXZoomConfig();
    QzXZoomConfig(const QzXZoomConfig&) = delete;
    QzXZoomConfig& operator=(const QzXZoomConfig&) = delete;

    // The process's instance; null when there is none.
    static QzXZoomConfig* GetInstance();

    // Copies the steps (largest ratio first): 0; 11 when steps is null or the
    // count is not in 1..32767 (the table is then left as it was); 2 when the
    // table cannot be allocated.
    int SetSteps(const QzZoomStep* steps, int count);
    int GetStepCount() const { return int(m_steps.size()); }
    const QzZoomStep* GetSteps() const { return m_steps.data(); }

    // 1 when the picture may be shown at num : den: always when it is not
    // enlarged (den >= num), else when num x width and num x height are both
    // at most 32767. Only the numerator counts, so 3 : 2 is checked as 3 : 1.
    static int AllowsZoom(int width, int height, int num, int den);

    // The first step not larger than num : den that the picture allows: 0
    // with it in *outNum : *outDen (and its index in *outIndex when given);
    // 11 when there is none, or no table, or a ratio part is not positive,
    // with num : den in the outputs.
    int FindStep(int width, int height, int num, int den, int* outNum, int* outDen,
                 int* outIndex = nullptr) const;
    // The next larger ratio (double the current one when the mode's doubling
    // switch is on), limited to what the picture allows; mode non-zero uses
    // the mode-1 switch. 0 or 11 as FindStep.
    int ZoomInStep(int width, int height, int num, int den, int* outNum, int* outDen,
                   int mode) const;
    // The next smaller ratio (half the current one with doubling); at the
    // last step the current one with 0; FindStep's status when the current
    // ratio has no step.
    int ZoomOutStep(int width, int height, int num, int den, int* outNum, int* outDen,
                    int mode) const;
    // 1 when the step operation answers 0 with a ratio other than num : den.
    int CanZoomIn(int width, int height, int num, int den, int mode) const;
    int CanZoomOut(int width, int height, int num, int den, int mode) const;

    int GetDoubling(int mode) const { return mode ? m_doublingMode1 : m_doublingMode0; }
    void SetDoubling(int mode, int on) { (mode ? m_doublingMode1 : m_doublingMode0) = on; }
    // Read by the image view: keep the view's centre where it is when zooming.
    int GetKeepCentre() const { return m_keepCentre; }
    void SetKeepCentre(int on) { m_keepCentre = on; }

private:
    int m_doublingMode1 = 1;
    int m_doublingMode0 = 0;
    int m_keepCentre = 1;
    std::vector<QzZoomStep> m_steps;
};
