// The selection tools that collect points instead of a box: the free-hand
// tool follows the mouse path, the polygon tool takes clicked vertices until
// a double click, and the magic wand takes the points under a drag as seeds
// and grows a region of similar colour from them.
#pragma once

#include <cstdint>

#include "editing/tools/QzMToleranceTool.h"
#include "editing/tools/select/QzXToolSelect.h"
#include "resources/QzCommandIds.h"

class QzList;

// A list of QzPoint records the list owns.
class QzToolPointList
{
public:
    QzToolPointList();
    ~QzToolPointList();
    QzToolPointList(const QzToolPointList&) = delete;
    QzToolPointList& operator=(const QzToolPointList&) = delete;

    void Append(QzPoint point);
    void Clear();
    int Count() const;
    QzPoint At(int index) const;
    QzPoint Last() const { return At(Count() - 1); }
    // Drops the points for which outside answers true.
    template <typename Outside>
    void RemoveIf(Outside outside) {
        for (int i = Count() - 1; i >= 0; --i)
            if (outside(At(i))) RemoveAt(i);
    }
    QzList* GetList() const { return list_; }

private:
    void RemoveAt(int index);
    QzList* list_;
};

// The free-hand tool and the wand share the drag that collects the points.
class QzXToolSelectPath : public QzXToolSelect
{
public:
    using QzXToolSelect::QzXToolSelect;

    void Activate(QzView* view) override;
    void Deactivate() override;
    int OnButtonDown(QzView* view, QPoint point, int modifiers) override;
    void OnMouseMove(QzView* view, QPoint point, int modifiers) override;
    void OnButtonUp(QzView* view, QPoint point, int modifiers) override;
    int GetPointCount() const { return points_.Count(); }

protected:
    void BuildFigures(std::vector<Figure>& out) override;
    // What the released path makes (each tool); the points are cleared
    // afterwards.
    virtual void Finish() = 0;

    QzToolPointList points_;
    QzPoint start_{0, 0};
    QzPoint end_{0, 0};
};

class QzXToolSelectLasso : public QzXToolSelectPath
{
public:
    static constexpr int kCommand = QzToolCmd::kSelectLasso;
    static constexpr uint32_t kKind = 0x20003;

#pragma pack(push, 1)
    struct Parameters {
        int32_t reserved = 0;
        int16_t smooth = 0;
        int16_t feather = 1;  // set per picture when the mask is made
    };
#pragma pack(pop)

    QzXToolSelectLasso();

    int GetParameterSize() const override { return int(sizeof(Parameters)); }
    int GetParameters(void* out) const override;
    int SetParameters(const void* record) override;

protected:
    void Finish() override;

private:
    Parameters parameters_;
};

class QzXToolSelectWand : public QzXToolSelectPath, public QzMToleranceTool
{
public:
    static constexpr int kCommand = QzToolCmd::kSelectWand;
    static constexpr uint32_t kKind = 0x20004;

#pragma pack(push, 1)
    struct Parameters {
        // Below and above the seed's value for channels 0, 1 and 2.
        int16_t tolerances[6] = {32, 32, 32, 32, 32, 32};
        int16_t smooth = 0;
        int16_t feather = 1;
        int16_t reserved = 0;
    };
#pragma pack(pop)

    QzXToolSelectWand();

    int GetParameterSize() const override { return int(sizeof(Parameters)); }
    int GetParameters(void* out) const override;
    int SetParameters(const void* record) override;
    // The six tolerances alone, for the options.
    void GetParameters(int16_t tolerances[6]) const override;
    void SetParameters(const int16_t tolerances[6]) override;

protected:
    void Finish() override;

private:
    Parameters parameters_;
};

class QzXToolSelectPolygon : public QzXToolSelect
{
public:
    static constexpr int kCommand = QzToolCmd::kSelectPolygon;
    static constexpr uint32_t kKind = 0x20002;

#pragma pack(push, 1)
    struct Parameters {
        int16_t smooth = 0;
        int16_t feather = 1;  // set per picture when the mask is made
    };
#pragma pack(pop)

    QzXToolSelectPolygon();

    int GetParameterSize() const override { return int(sizeof(Parameters)); }
    int GetParameters(void* out) const override;
    int SetParameters(const void* record) override;

    void Activate(QzView* view) override;
    void Deactivate() override;
    void Cancel(QzView* view) override;
    void OnViewActivated(QzView* view) override;
    int OnSetCursor(QzView* view, QPoint point, int modifiers) override;
    int OnButtonDown(QzView* view, QPoint point, int modifiers) override;
    void OnMouseMove(QzView* view, QPoint point, int modifiers) override;
    void OnButtonUp(QzView* view, QPoint point, int modifiers) override;
    void OnDoubleClick(QzView* view, QPoint point, int modifiers) override;

    int GetVertexCount() const { return vertices_.Count(); }
    bool IsInProgress() const { return inProgress_; }

protected:
    void BuildFigures(std::vector<Figure>& out) override;

private:
    void ClearVertices() { vertices_.Clear(); }

    Parameters parameters_;
    QzToolPointList vertices_;
    QzPoint pending_{0, 0};
    QzPoint previous_{0, 0};
    QzPoint moveStart_{0, 0};
    QzPoint moveEnd_{0, 0};
    bool inProgress_ = false;
};

static_assert(sizeof(QzXToolSelectLasso::Parameters) == 8);
static_assert(sizeof(QzXToolSelectWand::Parameters) == 18);
static_assert(sizeof(QzXToolSelectPolygon::Parameters) == 4);
