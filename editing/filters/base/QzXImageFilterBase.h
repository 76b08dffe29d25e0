// What every filter command shares: the source and target of a run, the
// progress text, the pixel pipeline a pipe filter adds its pipes to, and the
// run itself (dialog, prepare, apply, finish). The image document drives a
// run through the framework's filter interface; the families derive from
// here and supply Apply, and Preview where their dialog shows one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/base/QzRect.h"
#include "core/filters/QzImagePipeline.h"
#include "framework/services/QzXFilterRegistry.h"

class QzXImageFilterBase;

// The parameter dialogs: given the dialog template id and the filter, a
// dialog answers 0 when the user confirmed. With no dialog installed every
// dialog step answers 1, as a cancel would, so a filter whose dialog cannot
// be shown never runs on parameters nobody chose.
using QzFilterDialogFactory = std::function<int(int templateId, QzXImageFilterBase* filter)>;
void QzSetFilterDialogFactory(QzFilterDialogFactory factory);
int QzRunFilterDialog(int templateId, QzXImageFilterBase* filter);

class QzXImageFilterBase : public QzXImageFilter
{
public:
    // First flag word, beyond the bits the framework names.
    static constexpr uint16_t kNestedProgress = 0x0001;
    static constexpr uint16_t kHasDialog = 0x0080;
    static constexpr uint16_t kResetOutline = 0x4000;
    static constexpr uint16_t kSelectionChanged = 0x8000;
    // Second flag word.
    static constexpr uint16_t kMayRemoveFloating = 0x0004;
    static constexpr uint16_t kRemoveFloating = 0x0008;

    QzXImageFilterBase();
    ~QzXImageFilterBase() override = default;
    QzXImageFilterBase(const QzXImageFilterBase&) = delete;
    QzXImageFilterBase& operator=(const QzXImageFilterBase&) = delete;

    // The dialog when both dialog bits are set (non-zero ends the run at
    // once), then Prepare and Apply; Finish after every run that got past the
    // dialog.
    int Execute() override;
    int IsApplicable(QzXImage* picture, int floatingExists) override;
    // Clears the run-time bits of both words.
    void ResetState() override;
    // 0 when the user confirmed; the base has no dialog and answers 11.
    virtual int RunDialog();
    virtual int Apply(QzXImage* source, const QzRect& sourceRect, QzXImage* target,
                      const QzRect& targetRect) = 0;
    // The after-preview of a dialog from its before-preview with the given
    // parameter block; 11 where the filter has none.
    virtual int Preview(QzXImage* before, QzXImage* after, const void* block, size_t length);
    // The picture (or the view of its selection's bounds) the before-preview
    // was reduced from; not owned, null when none. A filter whose pixels
    // depend on their neighbours makes its preview from it, so that the
    // preview shows at its scale what the filter does to the picture.
    void SetPreviewSource(QzXImage* source) { previewSource_ = source; }
    // Non-zero skips Apply.
    virtual int Prepare() { return 0; }
    virtual void Finish() {}

    int GetParameterSize() override { return 0; }
    void SaveParameters(void* block) override;
    // The framework hands over a block of GetParameterSize bytes.
    void LoadParameters(const void* block) override;
    // 1 when block holds exactly one parameter block; anything else is
    // refused (0) and the parameters stay as they were.
    int LoadParameters(const void* block, size_t length);

    void SetSource(QzXImage* picture, const QzRect* rect) override;
    void SetTarget(QzXImage* picture, const QzRect* rect) override;
    // Sets the dialog bit from bit 0 of on; answers its previous state.
    int SetDialogEnabled(int on);

    // The standard copy of a pipe filter: the selection bounds of filtered
    // written into target through target's selection mask.
    int ApplyPipeline(QzXImage* filtered, QzXImage* target);

    QzXImage* GetSourcePicture() const { return source_; }
    QzXImage* GetTargetPicture() const { return target_; }
    int progressTextId = 0;
    int dialogTemplateId = 0;  // handed to the dialog factory

protected:
    // The parameter block as little-endian int16 values.
    virtual int16_t* ParameterWords() { return nullptr; }
    int RunTemplateDialog() { return QzRunFilterDialog(dialogTemplateId, this); }

    QzXImage* source_ = nullptr;  // not owned; valid during a run only
    QzXImage* target_ = nullptr;
    QzRect sourceRect_{};
    QzRect targetRect_{};
    QzXImage* previewSource_ = nullptr;  // not owned; set while a dialog shows previews
    QzImagePipeline pipeline;            // owns the pipes a filter adds
};
