// The turns, flips, resize, crop and lens correction run by the image
// document: sizes and the size-changed answer, a lifted lasso that turns and
// flips with its outline, when crop is offered and what it leaves, the
// resize dialog's starting values, and what lens correction hands the
// panorama library.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/base/QzList.h"
#include "core/image/QzXMemoryImage.h"
#include "core/views/QzCopyImage.h"
#include "core/views/QzXResizedImage.h"
#include "editing/filters/base/QzFilterTable.h"
#include "editing/filters/base/QzXImageFilterBase.h"
#include "editing/filters/geometry/QzXGeometryFilters.h"
#include "editing/filters/lens/QzXFilterVelmoraDistortion.h"
#include "editing/masks/QzXMaskSelect.h"
#include "framework/controls/QzMessageBox.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXFileManagerList.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXExifJPEGImageDocFile.h"
#include "platform/ui/QzCmdUI.h"
#include "tests/framework/support/ImageDocTestSupport.h"
#include "tests/support/TestTempDir.h"

namespace {

// Runs geometry and lens filters on pictures held by an image document and compares the result
// with a copy of the bytes taken beforehand. Most checks open a picture through the fixture, send
// a command and fetch the document's picture again, because a run can change its size. Two
// process-wide hooks replace what a user or an external library would do: the dialog factory and
// the distortion export. The fake export reports through a global pointer, which must be set
// before the lens command runs. A few checks call a filter's Execute directly to see its return
// code.
constexpr unsigned kTurnLeftCommand = 32889;
constexpr unsigned kTurnRightCommand = 32890;
constexpr unsigned kTurnHalfCommand = 32888;
constexpr unsigned kMirrorCommand = 32837;
constexpr unsigned kUpsideDownCommand = 32838;
constexpr unsigned kResizeCommand = 32887;
constexpr unsigned kCropCommand = 33524;
constexpr unsigned kLensCommand = 33429;

// A picture whose every pixel differs from its neighbours in all channels.
QzXTmmImage* PatternPicture(int w, int h) {
    QzXTmmImage* picture = image_doc_test::MakeTmmPicture(w, h, 0, 0, 0);
    if (!picture) return nullptr;
    std::vector<uint8_t> px(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 3];
            // Three different formulas make a swapped channel or a shifted row visible: x = 10, y
            // = 4 gives 54, 15, 14. Larger sums wrap at 256.
            p[0] = uint8_t(x * 5 + y), p[1] = uint8_t(y * 3 + x / 3), p[2] = uint8_t(x ^ y);
        }
    picture->PutPixels(px.data(), size_t(w) * 3, picture->GetBounds(), kQzChanThree, 1, 0);
    return picture;
}

// Returns the whole picture without row padding, so pixel (x, y) starts at (y x width + x) x
// bytes. The byte count must match the channels: 3 for kQzChanThree, 1 for kQzChanMask. A failed
// read is recorded, but the caller still gets a zeroed vector of full size.
std::vector<uint8_t> ChannelBytes(QzXImage* picture, int channels, int bytes) {
    std::vector<uint8_t> out(size_t(picture->GetWidth()) * picture->GetHeight() * bytes);
    EXPECT_EQ(picture->GetPixels(out.data(), size_t(picture->GetWidth()) * bytes,
                                 picture->GetBounds(), channels, 1),
              kQzOk);
    return out;
}

class QzXGeometryFiltersInDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override {
        ASSERT_TRUE(world_.Started());
        ASSERT_EQ(QzRegisterEditingFilters(world_.Registry()), 1);
    }
    // Both hooks are static state that outlives the fixture; left set, they would act in the next
    // test.
    void TearDown() override {
        QzSetFilterDialogFactory(nullptr);
        QzXFilterVelmoraDistortion::SetExport(nullptr);
    }
    // Can be called repeatedly within one test: each call brings a new document, with its own undo
    // history, and a new view.
    void Open(QzXImage* picture) {
        ASSERT_NE(picture, nullptr);
        view_.reset();
        document_ = image_doc_test::DocumentOf(picture);
        view_ = std::make_unique<image_doc_test::FixedView>();
        view_->SetClient(400, 300);
        document_->AddView(view_.get());
    }
    // True means the command was handled. It is also true when the filter ends with nothing done,
    // so callers check the picture or the undo count as well.
    bool Run(unsigned command) {
        return document_->OnCmdMsg(command, QzCmdCode::kCommand, nullptr);
    }
    // Gives the registry's own filter object, the one the document's commands use, so flags and
    // choices left by a run can be read from it. Null if nothing is registered under the command
    // or it is no QzXImageFilterBase.
    QzXImageFilterBase* Filter(unsigned command) {
        return dynamic_cast<QzXImageFilterBase*>(
            world_.Registry()->Find(command, nullptr, nullptr));
    }

    // Destroyed last because it is declared first; the document and the view need it until they
    // are gone.
    image_doc_test::ImageDocWorld world_;
    std::unique_ptr<QzXImageDocument> document_;
    std::unique_ptr<image_doc_test::FixedView> view_;
};

TEST_F(QzXGeometryFiltersInDocumentTest, QuarterTurnsExchangeTheSidesAndSaySo) {
    struct Case {
        unsigned command;
        // The size expected after the turn of a 640 x 480 picture.
        int width, height;
        bool sizeChanged;
    };
    const Case cases[] = {{kTurnLeftCommand, 480, 640, true},
                          {kTurnRightCommand, 480, 640, true},
                          {kTurnHalfCommand, 640, 480, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Open(image_doc_test::MakeTmmPicture(640, 480, 10, 20, 30));
        // Zeroed after Open, so that the count below comes from the command alone.
        view_->sizeChanged = 0;
        ASSERT_TRUE(Run(c.command));
        EXPECT_EQ(document_->GetBaseImage()->GetWidth(), c.width);
        EXPECT_EQ(document_->GetBaseImage()->GetHeight(), c.height);
        // The filter's flag and the view's notification must agree: a half turn keeps 640 x 480,
        // so it neither carries the flag nor tells the view of a new size.
        EXPECT_EQ((Filter(c.command)->flags2 & QzXImageFilter::kSizeMayChange) != 0, c.sizeChanged);
        EXPECT_EQ(view_->sizeChanged > 0, c.sizeChanged);
        EXPECT_EQ(document_->GetUndoCount(), 1);
        // The turned picture's selection is all of it, so the next filter
        // works on all of it and crop is not offered.
        QzRect bounds;
        document_->GetBaseImage()->GetSelectionRect(bounds);
        EXPECT_TRUE(QzRect::IsEqual(bounds, document_->GetBaseImage()->GetBounds()));
        EXPECT_EQ(Filter(kCropCommand)->IsApplicable(document_->GetBaseImage(), 0), 0);
    }
}

// The outline a lifted lasso had, and where each of its pixels went.
struct TurnCase {
    const char* name;
    unsigned command;
    // True when the result is h x w instead of w x h.
    bool swaps;
    // Where the lifted picture's pixel (x, y) lands, for a lifted picture of
    // w x h.
    std::function<void(int x, int y, int w, int h, int* tx, int* ty)> move;
};

TEST_F(QzXGeometryFiltersInDocumentTest, ALiftedLassoTurnsAndFlipsWithItsOutline) {
    // For a lifted picture of 4 x 3, the left turn sends the corner (0, 0) to (0, 3), the bottom
    // left of the 3 x 4 result, and the right turn sends it to (2, 0), the top right.
    const TurnCase cases[] = {
        {"mirror", kMirrorCommand, false,
         [](int x, int y, int w, int, int* tx, int* ty) { *tx = w - 1 - x, *ty = y; }},
        {"upside down", kUpsideDownCommand, false,
         [](int x, int y, int, int h, int* tx, int* ty) { *tx = x, *ty = h - 1 - y; }},
        {"half turn", kTurnHalfCommand, false,
         [](int x, int y, int w, int h, int* tx, int* ty) { *tx = w - 1 - x, *ty = h - 1 - y; }},
        {"left", kTurnLeftCommand, true,
         [](int x, int y, int w, int, int* tx, int* ty) { *tx = y, *ty = w - 1 - x; }},
        {"right", kTurnRightCommand, true,
         [](int x, int y, int, int h, int* tx, int* ty) { *tx = h - 1 - y, *ty = x; }},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(PatternPicture(160, 120));
        QzXImage* base = document_->GetBaseImage();
        // A lopsided lasso, so a mask that did not move would show.
        std::vector<QzPoint> corners = {{30, 20}, {120, 25}, {70, 50}, {110, 95}, {40, 80}};
        QzList lasso;
        for (QzPoint& p : corners) lasso.Add(&p);
        ASSERT_EQ(QzXMaskSelect().MakeFromPolygon(base, &lasso, QzXMaskSelect::kNew, 0, 0), kQzOk);

        // What the document lifts: the selection's bounds with their mask.
        ASSERT_TRUE(document_->FloatSelection(1));
        QzXImage* lifted = document_->GetTopImage();
        // The lift must have made a picture of its own; the command then works on this top picture
        // and not on the base.
        ASSERT_NE(lifted, base);
        // Size, colours and mask are copied out before the command, so the comparison does not
        // rely on the lifted object after the run.
        const int w = lifted->GetWidth(), h = lifted->GetHeight();
        const std::vector<uint8_t> rgb = ChannelBytes(lifted, kQzChanThree, 3);
        const std::vector<uint8_t> mask = ChannelBytes(lifted, kQzChanMask, 1);

        ASSERT_TRUE(Run(c.command));
        QzXImage* turned = document_->GetTopImage();
        ASSERT_EQ(turned->GetWidth(), c.swaps ? h : w);
        ASSERT_EQ(turned->GetHeight(), c.swaps ? w : h);
        const int tw = turned->GetWidth();
        const std::vector<uint8_t> rgbAfter = ChannelBytes(turned, kQzChanThree, 3);
        const std::vector<uint8_t> maskAfter = ChannelBytes(turned, kQzChanMask, 1);
        size_t wrongMask = 0, wrongColour = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int tx = 0, ty = 0;
                c.move(x, y, w, h, &tx, &ty);
                // The source index uses the lifted width and the target index the turned width. In
                // the 4 x 3 example the left turn moves (1, 2) to (2, 2): from = 2 x 4 + 1 = 9, to
                // = 2 x 3 + 2 = 8.
                const size_t from = size_t(y) * w + x, to = size_t(ty) * tw + tx;
                wrongMask += maskAfter[to] != mask[from];
                // The mask must match at every pixel, but colour is compared just where the lasso
                // selects fully.
                if (mask[from] == 255)
                    wrongColour += std::memcmp(&rgbAfter[3 * to], &rgb[3 * from], 3) != 0;
            }
        EXPECT_EQ(wrongMask, 0u);
        EXPECT_EQ(wrongColour, 0u);
    }
}

TEST_F(QzXGeometryFiltersInDocumentTest,
       CropIsOfferedForAPartOfTheBasePictureAndLeavesNoSelection) {
    Open(PatternPicture(100, 80));
    QzXImage* base = document_->GetBaseImage();
    QzXImageFilterBase* crop = Filter(kCropCommand);
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(crop->IsApplicable(base, 0), 0) << "no selection: the bounds are the picture";
    image_doc_test::SelectRect(base, base->GetBounds());
    // The selection now covers the whole picture, so a crop would remove nothing and is refused.
    base->SetSelectionRect(base->GetBounds());
    EXPECT_EQ(crop->IsApplicable(base, 0), 0) << "everything selected";
    EXPECT_EQ(crop->IsApplicable(base, 1), 0) << "a floating picture";

    std::vector<QzPoint> corners = {{20, 10}, {70, 15}, {60, 50}, {25, 40}};
    QzList shape;
    for (QzPoint& p : corners) shape.Add(&p);
    ASSERT_EQ(QzXMaskSelect().MakeFromPolygon(base, &shape, QzXMaskSelect::kNew, 0, 0), kQzOk);
    QzRect bounds;
    base->GetSelectionRect(bounds);
    EXPECT_EQ(crop->IsApplicable(base, 0), 1);
    // Same picture and same partial selection as the line above: the floating argument alone turns
    // the answer to 0.
    EXPECT_EQ(crop->IsApplicable(base, 1), 0);
    // Taken before the crop, together with the bounds, since both describe the uncropped picture;
    // the undo check at the end needs these bytes again.
    const std::vector<uint8_t> before = ChannelBytes(base, kQzChanThree, 3);

    ASSERT_TRUE(Run(kCropCommand));
    QzXImage* cropped = document_->GetBaseImage();
    ASSERT_EQ(cropped->GetWidth(), bounds.Width());
    ASSERT_EQ(cropped->GetHeight(), bounds.Height());
    EXPECT_EQ(cropped->HasMask(), 0);
    // Pixels of the bounds outside the shape are kept.
    const std::vector<uint8_t> after = ChannelBytes(cropped, kQzChanThree, 3);
    size_t wrong = 0;
    // Shifts each cropped pixel back by the bounds' corner into the 100 pixel wide original. With
    // bounds starting at (20, 10), cropped (0, 0) is compared with byte (10 x 100 + 20) x 3 =
    // 3060.
    for (int y = 0; y < bounds.Height(); ++y)
        for (int x = 0; x < bounds.Width(); ++x)
            wrong +=
                std::memcmp(&after[(size_t(y) * bounds.Width() + x) * 3],
                            &before[(size_t(y + bounds.top) * 100 + x + bounds.left) * 3], 3) != 0;
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(view_->sizeChanged > 0, true);

    document_->Undo();
    EXPECT_EQ(document_->GetBaseImage()->GetWidth(), 100);
    EXPECT_TRUE(ChannelBytes(document_->GetBaseImage(), kQzChanThree, 3) == before);
}

TEST_F(QzXGeometryFiltersInDocumentTest, ResizeStartsAtThePictureSizeAndKeepsTheAspectChoice) {
    Open(PatternPicture(120, 90));
    auto* resize = dynamic_cast<QzXFilterResize*>(Filter(kResizeCommand));
    ASSERT_NE(resize, nullptr);
    // Collects what each dialog finds in the filter on opening: width, height and the keep-aspect
    // choice.
    std::vector<std::vector<int>> offered;
    QzSetFilterDialogFactory([&offered](int templateId, QzXImageFilterBase* filter) {
        EXPECT_EQ(templateId, 861);
        auto* r = static_cast<QzXFilterResize*>(filter);
        offered.push_back({r->GetWidth(), r->GetHeight(), r->GetKeepAspect()});
        // The answer depends on the width offered: the first dialog finds 120 and picks 50, the
        // second finds 50 and picks 33. Both choose height 37.
        r->SetSize(r->GetWidth() == 120 ? 50 : 33, 37);
        r->SetKeepAspect(0);
        return 0;
    });
    ASSERT_TRUE(Run(kResizeCommand));
    QzXImage* first = document_->GetBaseImage();
    EXPECT_EQ(first->GetWidth(), 50);
    EXPECT_EQ(first->GetHeight(), 37);
    // The second dialog shows the new size, not the last run's block, and the
    // keep-aspect choice of the last run.
    ASSERT_TRUE(Run(kResizeCommand));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0], (std::vector<int>{120, 90, 1}));
    EXPECT_EQ(offered[1], (std::vector<int>{50, 37, 0}));

    // The result is the core's bilinear view of the picture, byte for byte.
    QzSetFilterDialogFactory(nullptr);
    // A second copy of the same pattern, because the document's own picture is replaced by the
    // resized one and the reference needs the original pixels.
    std::unique_ptr<QzXImage> original(PatternPicture(120, 90));
    Open(PatternPicture(120, 90));
    // The block asks for 77 x 200, which shrinks the width from 120 and enlarges the height from
    // 90, so both directions are compared.
    const uint8_t block[8] = {77, 0, 200, 0, 1, 0, 0, 0};
    ASSERT_EQ(Filter(kResizeCommand)->LoadParameters(block, 8), 1);
    // With the factory cleared a dialog would cancel, so reaching width 77 shows that the handed
    // block was used without one.
    document_->ApplyFilter(kResizeCommand, block, 0);
    QzXResizedImage view;
    // The view reads from the original, which therefore has to stay alive until CopyImage has
    // pulled the pixels through.
    ASSERT_EQ(view.Attach(original.get(), 77, 200, 1), kQzOk);
    QzXTmmImage expected;
    ASSERT_EQ(expected.Create(kQzPixRGB, 77, 200, nullptr), kQzOk);
    ASSERT_EQ(CopyImage(&expected, &view, kQzChanThree, 0, nullptr, 1), kQzOk);
    ASSERT_EQ(document_->GetBaseImage()->GetWidth(), 77);
    EXPECT_TRUE(ChannelBytes(document_->GetBaseImage(), kQzChanThree, 3) ==
                ChannelBytes(&expected, kQzChanThree, 3));
}

TEST_F(QzXGeometryFiltersInDocumentTest, ResizeRefusesSizesNobodyChose) {
    // Stored blocks reach the filter without a dialog: the new filter's -1
    // and sizes beyond the dialog's range are refused, the picture stays.
    const int16_t sizes[][2] = {{-1, -1}, {7, 100}, {100, 8193}, {0, 0}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size[0]);
        std::unique_ptr<QzXImage> picture(PatternPicture(40, 30));
        std::unique_ptr<QzXImage> target(picture->Clone());
        QzXFilterResize resize;
        resize.SetSize(size[0], size[1]);
        // No factory is installed, so with the dialog enabled a cancel could be the reason for
        // nothing done and the size check would go untested.
        resize.EnableDialog(0);
        resize.SetSource(picture.get(), nullptr);
        resize.SetTarget(target.get(), nullptr);
        EXPECT_EQ(resize.Execute(), kQzNothingDone);
        EXPECT_EQ(target->GetWidth(), 40);
    }
}

// What the panorama library was handed.
struct LensCall {
    int calls = 0;
    float table[6] = {};
    // Starts at -1, a value that differs from the rows 0 and 3 the tests expect, so a call that
    // never came cannot pass as one.
    int rowSelect = -1;
    // What the fake returns: 0 for done, 1 for a cancel, 2 for a failure.
    int answer = 0;
};
// The export hook is a plain function pointer and can capture nothing, so the fake finds its
// record here. It must point to a live LensCall whenever the lens command runs.
LensCall* g_lensCall = nullptr;

int FakeDistortion(QzXImage* source, QzXImage* target, const float* table, int rowSelect,
                   QWidget*) {
    ++g_lensCall->calls;
    // Copied rather than kept as a pointer, so the test can compare the values after the command
    // has returned.
    std::memcpy(g_lensCall->table, table, sizeof g_lensCall->table);
    g_lensCall->rowSelect = rowSelect;
    // Success alone writes the target: a copy of the source with a grey 4 x 4 corner, which the
    // tests look for at (1, 1). Other answers leave the target untouched.
    if (g_lensCall->answer == 0) {
        target->Release();
        target->CopyFrom(source, nullptr);
        const uint8_t grey[3] = {128, 128, 128};
        target->FillColor(grey, QzRect(0, 0, 4, 4), kQzChanThree, 0);
    }
    return g_lensCall->answer;
}

TEST_F(QzXGeometryFiltersInDocumentTest, LensCorrectionHandsThePictureToThePanoramaLibrary) {
    LensCall call;
    g_lensCall = &call;
    QzXFilterVelmoraDistortion::SetExport(&FakeDistortion);

    // Never saved: no file, so the zero table and row 0.
    Open(PatternPicture(64, 48));
    ASSERT_TRUE(Run(kLensCommand));
    EXPECT_EQ(call.calls, 1);
    for (float v : call.table) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(call.rowSelect, 0);
    EXPECT_EQ(image_doc_test::RgbAt(document_->GetBaseImage(), 1, 1),
              (std::vector<int>{128, 128, 128}));
    // A successful correction is one undo step like other filters, though it does not enter the
    // recent list.
    EXPECT_EQ(document_->GetUndoCount(), 1);
    EXPECT_EQ(world_.App().GetRecentFilterCount(), 0) << "not repeatable";

    // A cancel (1) and a failure (2) both end as nothing done: undone.
    for (int answer : {1, 2}) {
        SCOPED_TRACE(answer);
        call.answer = answer;
        Open(PatternPicture(64, 48));
        // Pixel (1, 1) lies in the corner the fake would paint, so a result wrongly taken over
        // would show here.
        const std::vector<int> before = image_doc_test::RgbAt(document_->GetBaseImage(), 1, 1);
        ASSERT_TRUE(Run(kLensCommand));
        EXPECT_EQ(image_doc_test::RgbAt(document_->GetBaseImage(), 1, 1), before);
        EXPECT_EQ(document_->GetUndoCount(), 0);
    }

    // A grey picture is refused with a message, the library never called.
    call = LensCall{};
    QzXTmmImage* grey = new QzXTmmImage;
    ASSERT_EQ(grey->Create(kQzPixGray, 32, 32, nullptr), kQzOk);
    Open(grey);
    int boxes = 0;
    // Answers the box without showing it. The lambda refers to the local counter, so the previous
    // handler must be back before this test ends.
    QzMessageBoxHandler old = QzSetMessageBoxHandler([&boxes](const QzMessageBoxRequest& r) {
        ++boxes;
        EXPECT_EQ(r.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        return QMessageBox::Ok;
    });
    QzXImageFilterBase* lens = Filter(kLensCommand);
    std::unique_ptr<QzXImage> target(grey->Clone());
    // Execute is called on the filter itself with source and target set first, because the
    // document's command would not reveal the return code.
    lens->SetSource(grey, nullptr);
    lens->SetTarget(target.get(), nullptr);
    EXPECT_EQ(lens->Execute(), kQzNothingDone);
    QzSetMessageBoxHandler(old);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(call.calls, 0);
    // The record is a local variable; the global must not keep pointing to it.
    g_lensCall = nullptr;
}

// A picture saved with the lens table in its maker note hands that table to
// the library: the six hundredths as fractions, and the row the camera used.
TEST_F(QzXGeometryFiltersInDocumentTest, LensCorrectionReadsTheTableFromTheSavedPicture) {
    // The file manager list needs the file kinds registered before it can open the saved JPEG
    // below.
    ASSERT_TRUE(world_.App().RegisterDocumentFileKinds());
    TestTempDir dir;
    const std::string path = dir.Path("lens.jpg");
    {
        // Writer and file live in this block, so both are gone before the same path is opened for
        // reading.
        std::unique_ptr<QzXJPEGImageDocFile> writer(static_cast<QzXJPEGImageDocFile*>(
            QzXExifJPEGImageDocFile::CreateQzXExifJPEGImageDocFile()));
        QzXDiskFile file(path.c_str());
        writer->AttachFile(&file);
        const uint16_t row = 3;
        // Negative, zero and above-100 entries show that the sign survives and that fractions are
        // not limited to 1.
        const int16_t table[6] = {125, -40, 7, 0, -1, 300};
        ASSERT_EQ(writer->SetProperty(0x160202, QzProp::kShort, 1, &row), 0);
        ASSERT_EQ(writer->SetProperty(0x160206, QzProp::kSShort, 6, table), 0);
        QzXMemoryImage picture;
        ASSERT_EQ(picture.Create(kQzPixRGB, 64, 48, nullptr), kQzOk);
        const uint8_t colour[3] = {90, 120, 150};
        picture.FillColor(colour, picture.GetBounds(), kQzChanThree, 0);
        ASSERT_EQ(writer->MakeThumbnail(&picture), 0);
        ASSERT_EQ(writer->WriteImage(&picture, nullptr), 0) << writer->GetErrorDetail();
    }
    QzXImageDocument document;
    // The document is a local variable, so it must not delete itself.
    document.SetAutoDelete(false);
    {
        QzXDiskFile file(path.c_str());
        // OnOpenDocument receives just the path; the file already opened reaches it through this
        // static setter, which therefore has to come first.
        QzXDocumentFile::SetOpeningDocumentFile(
            world_.App().GetFileManagerList()->OpenDocumentFile(&file, kQzKindFamilyMask, 1, 1));
    }
    ASSERT_TRUE(document.OnOpenDocument(QString::fromStdString(path)));
    image_doc_test::FixedView view;
    view.SetClient(64, 48);
    document.AddView(&view);

    LensCall call;
    g_lensCall = &call;
    QzXFilterVelmoraDistortion::SetExport(&FakeDistortion);
    ASSERT_TRUE(document.OnCmdMsg(kLensCommand, QzCmdCode::kCommand, nullptr));
    g_lensCall = nullptr;
    EXPECT_EQ(call.calls, 1);
    // The row written under 0x160202 comes back unchanged, while the six table entries are scaled:
    // 125 becomes 1.25 and -40 becomes -0.4.
    EXPECT_EQ(call.rowSelect, 3);
    const float want[6] = {1.25f, -0.4f, 0.07f, 0.0f, -0.01f, 3.0f};  // value x 0.01
    // Hundredths such as 0.07 have no exact float form, so the comparison allows for rounding.
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(call.table[i], want[i]) << i;
    // The view was declared after the document and is destroyed before it, so it is detached
    // first.
    document.RemoveView(&view);
}

}  // namespace
