// A filter whose work is one pixel pipe: Apply sets the pipe from the
// filter's parameter block, views the source through it and copies the view
// into the target through its selection; Preview does the same from a
// dialog's before-picture with the dialog's block.
#pragma once

#include "editing/filters/base/QzXImageFilterBase.h"

class QzImagePipe;

class QzXPipeFilter : public QzXImageFilterBase
{
public:
    // words parameter words, all 0 until loaded; pipe (taken over) joins the
    // pipeline, null when it could not be made.
    QzXPipeFilter(int words, QzImagePipe* pipe);

    int RunDialog() override { return RunTemplateDialog(); }
    int Apply(QzXImage* source, const QzRect& sourceRect, QzXImage* target,
              const QzRect& targetRect) override;
    int Preview(QzXImage* before, QzXImage* after, const void* block, size_t length) override;
    int GetParameterSize() override { return 2 * words_; }

    int16_t GetWord(int index) const { return params_[index]; }
    void SetWord(int index, int16_t value) { params_[index] = value; }

protected:
    // Sets the pipe from a parameter block; 11 when a value is out of range.
    virtual int SetPipe(const int16_t* params) = 0;
    int16_t* ParameterWords() override { return params_; }
    QzImagePipe* pipe_ = nullptr;  // the pipeline's member, not owned
    // Whether the view repeats the picture's edge pixels beyond the edge
    // instead of showing the background there (see QzXFilteredImage).
    bool replicateEdges_ = false;

private:
    int words_;
    int16_t params_[8] = {};
};
