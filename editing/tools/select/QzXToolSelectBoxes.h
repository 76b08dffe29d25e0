// The rectangle and ellipse selection tools: a drag spans a box from the
// press to the release; the box, or the ellipse inside it, becomes the
// selection.
#pragma once

#include <cstdint>

#include "editing/tools/select/QzXToolSelect.h"
#include "resources/QzCommandIds.h"

class QzList;

class QzXToolSelectRectangle : public QzXToolSelectBox
{
public:
    static constexpr int kCommand = QzToolCmd::kSelectRectangle;
    static constexpr uint32_t kKind = 0x20000;

    // 20 bytes as the settings keep them.
#pragma pack(push, 1)
    struct Parameters {
        int32_t reserved = 0;
        int16_t unused[4] = {1, 1, 64, 64};
        int16_t smooth = 0;
        int16_t reserved2 = 0;
        int32_t feather = 0;  // the low 16 bits count
    };
#pragma pack(pop)

    QzXToolSelectRectangle();

    int GetParameterSize() const override { return int(sizeof(Parameters)); }
    int GetParameters(void* out) const override;
    int SetParameters(const void* record) override;

protected:
    void BuildFigures(std::vector<Figure>& out) override;
    void MakeShape(const QzRect& spanned) override;

private:
    Parameters parameters_;
};

class QzXToolSelectEllipse : public QzXToolSelectBox
{
public:
    static constexpr int kCommand = QzToolCmd::kSelectEllipse;
    static constexpr uint32_t kKind = 0x20001;

#pragma pack(push, 1)
    struct Parameters {
        int32_t reserved = 0;
        int16_t unused[4] = {1, 1, 64, 64};
        int16_t smooth = 0;
        int16_t feather = 0;
    };
#pragma pack(pop)

    QzXToolSelectEllipse();

    int GetParameterSize() const override { return int(sizeof(Parameters)); }
    int GetParameters(void* out) const override;
    int SetParameters(const void* record) override;

    // The polygon of the ellipse inside the box (edges included) into list
    // as QzPoint records the caller frees: the top-left quarter row by row,
    // mirrored down and then right. It has no point limit, so a large
    // ellipse stays round instead of being closed by a chord.
    static void BuildEllipsePolygon(const QzRect& box, QzList* list);

protected:
    void BuildFigures(std::vector<Figure>& out) override;
    void MakeShape(const QzRect& spanned) override;

private:
    Parameters parameters_;
};

static_assert(sizeof(QzXToolSelectRectangle::Parameters) == 20);
static_assert(sizeof(QzXToolSelectEllipse::Parameters) == 16);
