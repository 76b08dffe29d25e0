// The folder index's turn, resize and convert commands as a user runs them:
// the program started as it starts, a folder of camera pictures (Exif block
// and camera segment) in its index window, pictures selected, the commands
// chosen from the window's menu and their questions answered. Checked: the
// files (a picture turned four times is the very picture it was, its Exif
// and camera data kept and its sizes and thumbnail turned with it), what the
// index then shows, and, while the catalog's thread makes thumbnails, that
// every picture is done or named.
#include <gtest/gtest.h>
#include <sched.h>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "browser/QzFolderPicker.h"
#include "browser/index/QzIndexCommandIds.h"
#include "browser/rename/QzXRenameImage.h"
#include "core/image/QzImageTypes.h"
#include "editing/dialogs/QzXFilterResizeDialog.h"
#include "framework/controls/QzCFolderPickerDialog.h"
#include "imagefiles/docfiles/QzImageFileConstants.h"
#include "imagefiles/docfiles/QzXImageFilePropertySet.h"
#include "imagefiles/files/QzXDiskFile.h"
#include "imagefiles/jpeg/QzXExifJPEGImageDocFile.h"
#include "imagefiles/jpeg/QzXJPEGImageDocFile.h"
#include "tests/app/panes/gui/FolderIndexAppSupport.h"
#include "tests/servers/disk/DiskServerTestSupport.h"

// Named: the helpers' plain names must not meet those of other test files
// compiled in one unity batch.
namespace folder_index_rewrite_test {

using folder_index_app::ChooseFromMenu;
using folder_index_app::DialogAnswerer;
using folder_index_app::KeyOf;
using folder_index_app::MessageBoxes;

constexpr char kRotateQuestion[] =
    "Save each turned picture under a new name?\n\nYes: you name each new file.\nNo: the "
    "turned picture replaces its file.";
constexpr char kResizeQuestion[] =
    "Every selected picture is resized in the proportion you choose for the first one.\n\n"
    "Save each resized picture under a new name?\n\nYes: you name each new file.\nNo: the "
    "resized picture replaces its file.";

// The camera's picture-information segment: shot time, shutter, aperture,
// the camera's type and a comment in the user area.
std::string CameraSegment(int width, int height) {
    std::string identifier = "Velmo";
    identifier.resize(27, ' ');
    const std::string text =
        "[picture info]\r\nTimeDate=978307200\r\nShutter=16666\r\nFlash=1\r\n"
        "Resolution=2\r\nProtect=0\r\nContTake=0\r\nImageSize=" +
        std::to_string(width) + "-" + std::to_string(height) +
        "\r\nColorMode=1\r\nFNumber=F2.8\r\nZoom=x1.0\r\nMacro=0\r\n"
        "[camera info]\r\nType=VX100\r\n[diag info]\r\nPicLen=000000\r\n"
        "ThmLen=4016\r\n[user]";
    std::string user(256, '\0');
    user[0] = char(0xFF);
    std::memcpy(&user[18], "Kyoto, May", 10);
    char size[8];
    std::snprintf(size, sizeof size, "%4d\r\n", int(text.size() + 256));
    std::string payload = identifier + std::string(1, '\0') + size + text + user +
                          std::string("\r\n[end]\r\n\0", 10) + "[file info]" + "\xA8" +
                          std::string(1, '\0');
    payload.resize(std::max<size_t>(text.size() + 481, 1008), '\0');
    return payload;
}

// A camera picture: detail everywhere, so coding it again would show, with
// the camera's Exif block and segment and no JFIF header.
std::string CameraPicture(int width, int height, uint32_t seed = 7) {
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            const int grain = int(seed >> 27) - 16;
            p[0] = uint8_t(std::clamp(x * 255 / width + grain, 0, 255));
            p[1] = uint8_t(std::clamp(y * 255 / height - grain, 0, 255));
            p[2] = uint8_t(std::clamp(((x / 5 + y / 7) % 2) * 150 + 50 + grain, 0, 255));
        }
    ImageFileTest::JpegSpec spec;
    spec.width = width;
    spec.height = height;
    spec.quality = 90;
    spec.jfif = false;
    spec.segments = {{0xE1, DiskServerTest::ExifSegment()}, {0xEC, CameraSegment(width, height)}};
    return ImageFileTest::EncodeJpeg(spec, &rgb);
}

struct Decoded {
    int width = 0, height = 0, components = 0;
    std::vector<uint8_t> pixels;
};

Decoded DecodeFile(const std::string& path) {
    Decoded d;
    d.pixels = ImageFileTest::DecodeJpeg(ImageFileTest::ReadFile(path), &d.width, &d.height,
                                         &d.components);
    return d;
}

// The file as the program reads it again.
std::unique_ptr<QzXJPEGImageDocFile> ReadBack(const std::string& path) {
    std::unique_ptr<QzXJPEGImageDocFile> doc(
        static_cast<QzXJPEGImageDocFile*>(QzXJPEGImageDocFile::CreateQzXJPEGImageDocFile()));
    const QzXDiskFile file(path.c_str());
    doc->AttachFile(&file);
    EXPECT_EQ(doc->ReadHeader(nullptr), 0) << path;
    return doc;
}

std::map<uint32_t, std::vector<uint8_t>> ValuesOf(const QzXImageFilePropertySet* set) {
    std::map<uint32_t, std::vector<uint8_t>> values;
    for (const QzXImageFileProperty* p = set ? set->GetFirst() : nullptr; p; p = set->GetNext(p))
        p->CopyValueBytes(&values[p->GetId()]);
    return values;
}

uint32_t NumberOf(const QzXImageFilePropertySet* set, uint32_t id) {
    const QzXImageFileProperty* p = set ? set->Find(id) : nullptr;
    uint32_t v = 0;
    if (p) p->GetInteger(&v);
    return v;
}

std::vector<uint32_t> NumbersOf(const QzXImageFilePropertySet* set, uint32_t id) {
    const QzXImageFileProperty* p = set ? set->Find(id) : nullptr;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> out;
    if (!p || !p->CopyValueBytes(&bytes)) return out;
    const size_t element = QzXImageFileProperty::ElementSizeOf(p->GetType());
    for (size_t at = 0; element && at + element <= bytes.size(); at += element) {
        uint32_t v = 0;
        std::memcpy(&v, &bytes[at], std::min<size_t>(element, 4));
        out.push_back(v);
    }
    return out;
}

double Psnr(const Decoded& a, const Decoded& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 0.0;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        sum += double(a.pixels[i] - b.pixels[i]) * double(a.pixels[i] - b.pixels[i]);
    const double mse = sum / double(a.pixels.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

Decoded TurnedHalf(const Decoded& in) {
    Decoded out = in;
    const size_t n = size_t(in.width) * in.height;
    for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < in.components; ++c)
            out.pixels[(n - 1 - i) * in.components + c] = in.pixels[i * in.components + c];
    return out;
}

// Types a new width into the resize dialog; with the proportions kept, the
// height follows.
void TypeWidth(QzXFilterResizeDialog* dialog, int width) {
    const QString text = QString::number(width);
    dialog->WidthEdit()->setText(text);
    emit dialog->WidthEdit()->textEdited(text);
}

// Whether a thumbnail shows a picture higher than wide: one that is, or a
// 160 x 120 Exif thumbnail with the white bands beside such a picture.
bool ShowsUpright(QzXImage* thumbnail) {
    if (thumbnail->GetWidth() < thumbnail->GetHeight()) return true;
    if (thumbnail->GetWidth() != 160 || thumbnail->GetHeight() != 120) return false;
    uint8_t rgb[3] = {};
    if (thumbnail->GetPixels(rgb, 3, QzRect(4, 60, 5, 61), kQzChanThree, 1) != 0) return false;
    return rgb[0] > 250 && rgb[1] > 250 && rgb[2] > 250;
}

// The quantisation tables a file defines, by table number.
std::map<int, std::string> TablesOf(const std::string& jpeg) {
    std::map<int, std::string> tables;
    for (const auto& [at, marker] : ImageFileTest::MarkerLayout(jpeg)) {
        if (marker != 0xDB) continue;
        const size_t length = size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]);
        for (size_t p = at + 4; p + 65 <= at + 2 + length;) {
            const int number = uint8_t(jpeg[p]) & 0x0F;
            const size_t bytes = (uint8_t(jpeg[p]) >> 4) ? 128 : 64;
            tables[number] = jpeg.substr(p + 1, bytes);
            p += 1 + bytes;
        }
    }
    return tables;
}

class FolderIndexRewrite : public folder_index_app::FolderIndexAppTest
{
protected:
    void TearDown() override {
        QzSetFolderPickerHandler(nullptr);
        FolderIndexAppTest::TearDown();
    }
    // Turns key's picture by turn, in place, from the menu.
    void TurnInPlace(VelmoraDiskContactSheetDocument* index, int32_t key, unsigned command) {
        index->ClearSelection();
        index->SelectKey(key);
        MessageBoxes boxes;
        boxes.answers = {QMessageBox::No};
        ASSERT_TRUE(ChooseFromMenu(app_->GetAppFrame(), command));
        ASSERT_EQ(boxes.texts, std::vector<QString>{QString(kRotateQuestion)});
    }
};

TEST_F(FolderIndexRewrite, FourTurnsGiveTheCameraPictureBackWithItsDataAndTheIndexFollows) {
    const struct {
        const char* what;
        std::vector<unsigned> commands;
    } cases[] = {
        {"four right", std::vector<unsigned>(4, QzIndexCmd::kRotateRight)},
        {"four left", std::vector<unsigned>(4, QzIndexCmd::kRotateLeft)},
        {"two half", std::vector<unsigned>(2, QzIndexCmd::kRotate180)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestTempDir dir;
        const std::string path = dir.Path("camera.jpg");
        ImageFileTest::WriteFile(path, CameraPicture(320, 240));
        ImageFileTest::WriteFile(dir.Path("other.jpg"), CameraPicture(320, 240, 99));
        const Decoded original = DecodeFile(path);
        const auto before = ReadBack(path);
        ASSERT_EQ(before->GetKind(), QzDoc::kKindExifJpeg);
        ASSERT_NE(before->GetMetadataSet(), nullptr);

        VelmoraDiskContactSheetDocument* index = ShowFolder(QString::fromStdString(dir.path()));
        ASSERT_NE(index, nullptr);
        const int32_t key = KeyOf(index, QStringLiteral("camera.jpg"));
        ASSERT_NE(key, -1);
        for (size_t turn = 0; turn < c.commands.size(); ++turn) {
            SCOPED_TRACE(turn);
            TurnInPlace(index, key, c.commands[turn]);
            const bool across = c.commands[turn] != QzIndexCmd::kRotate180 && turn % 2 == 0;
            const int width = across ? 240 : 320, height = across ? 320 : 240;
            const Decoded turned = DecodeFile(path);
            EXPECT_EQ(turned.width, width);
            EXPECT_EQ(turned.height, height);
            // The file's own sizes and thumbnails turn with the picture.
            const auto written = ReadBack(path);
            EXPECT_EQ(NumberOf(written->GetExifMainSet(), 0x16A002), uint32_t(width));
            EXPECT_EQ(NumberOf(written->GetExifMainSet(), 0x16A003), uint32_t(height));
            EXPECT_EQ(NumbersOf(written->GetMetadataSet(), 0xC0016),
                      (std::vector<uint32_t>{uint32_t(width), uint32_t(height)}));
            ASSERT_EQ(written->ReadThumbnail(), 0);
            ASSERT_NE(written->GetImage(), nullptr);
            EXPECT_EQ(ShowsUpright(written->GetImage()), across);
            // The index shows the picture as it now is.
            auto* entry = dynamic_cast<QzXImageDocFile*>(QzCS_ImageDocFile(key));
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->GetWidth(), width);
            EXPECT_EQ(entry->GetHeight(), height);
            QzXImage* thumbnail = QzCS_ThumbnailImage(key, 1);
            ASSERT_NE(thumbnail, nullptr);
            EXPECT_EQ(ShowsUpright(thumbnail), across);
        }
        // Not one pixel changed.
        const Decoded after = DecodeFile(path);
        ASSERT_EQ(after.width, original.width);
        EXPECT_TRUE(after.pixels == original.pixels) << "PSNR " << Psnr(after, original);
        // The Exif data and the camera segment are kept: every value the
        // program read is read again, but for the camera type and picture
        // mode, which no longer describe a picture turned across.
        const auto again = ReadBack(path);
        EXPECT_EQ(again->GetKind(), QzDoc::kKindExifJpeg);
        auto expected = ValuesOf(before->GetPropertySet());
        if (c.commands.front() != QzIndexCmd::kRotate180) expected.erase(QzProp::kMakerTemplateTag);
        expected.erase(QzProp::kMakerNote);
        // The writer adds the fields every Exif block has (the time of writing
        // among them); those are not compared.
        const auto kept = ValuesOf(again->GetPropertySet());
        for (const auto& [id, value] : expected) {
            const auto found = kept.find(id);
            ASSERT_NE(found, kept.end()) << "lost: " << std::hex << id;
            EXPECT_EQ(found->second, value) << std::hex << id;
        }
        for (uint32_t id : {0xC0010u, 0xC0011u, 0xC0012u, 0xC0018u})
            EXPECT_EQ(ValuesOf(again->GetMetadataSet())[id], ValuesOf(before->GetMetadataSet())[id])
                << std::hex << id;
        // The other picture was not touched.
        EXPECT_EQ(ImageFileTest::ReadFile(dir.Path("other.jpg")), CameraPicture(320, 240, 99));
    }
}

// 344 pixels are no whole number of 16-pixel blocks. A right turn takes the
// cut column to the bottom and a left turn back: both move whole blocks. A
// half turn would bring it to the left, so that picture is coded again,
// with the tables it came with.
TEST_F(FolderIndexRewrite, APictureWithCutEdgeBlocksTurnsWholeWhereItCanAndKeepsItsQuality) {
    TestTempDir dir;
    const std::string path = dir.Path("wide.jpg");
    const std::string bytes = CameraPicture(344, 240);
    ImageFileTest::WriteFile(path, bytes);
    const Decoded original = DecodeFile(path);
    VelmoraDiskContactSheetDocument* index = ShowFolder(QString::fromStdString(dir.path()));
    ASSERT_NE(index, nullptr);
    const int32_t key = KeyOf(index, QStringLiteral("wide.jpg"));
    TurnInPlace(index, key, QzIndexCmd::kRotateRight);
    EXPECT_EQ(DecodeFile(path).width, 240);
    TurnInPlace(index, key, QzIndexCmd::kRotateLeft);
    const Decoded back = DecodeFile(path);
    ASSERT_EQ(back.width, 344);
    EXPECT_TRUE(back.pixels == original.pixels) << "PSNR " << Psnr(back, original);

    TurnInPlace(index, key, QzIndexCmd::kRotate180);
    const std::string halfTurned = ImageFileTest::ReadFile(path);
    const Decoded half = DecodeFile(path);
    ASSERT_EQ(half.width, 344);
    ASSERT_EQ(half.height, 240);
    EXPECT_EQ(TablesOf(halfTurned), TablesOf(bytes));
    // Coded once more at the quality it had; a wrong turn would look nothing
    // like it.
    EXPECT_GT(Psnr(half, TurnedHalf(original)), 30.0);
}

// One resize dialog and one question for the whole selection; every
// picture is resized in the proportion chosen for the first. Then the same
// under new names: the originals stay and the index shows the new files.
TEST_F(FolderIndexRewrite, ResizeAsksOnceForTheSelection) {
    TestTempDir dir;
    ImageFileTest::WriteFile(dir.Path("a.jpg"), CameraPicture(320, 240, 1));
    ImageFileTest::WriteFile(dir.Path("b.jpg"), CameraPicture(240, 320, 2));
    ImageFileTest::WriteFile(dir.Path("c.jpg"), CameraPicture(200, 152, 3));
    VelmoraDiskContactSheetDocument* index = ShowFolder(QString::fromStdString(dir.path()));
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->GetCount(), 3);
    // Half the first picture's width; its height follows.
    auto half = [](QzXFilterResizeDialog* dialog, int) {
        TypeWidth(dialog, dialog->PictureWidthText()->text().toInt() / 2);
        dialog->accept();
    };
    {
        index->SelectAll();
        DialogAnswerer<QzXFilterResizeDialog> resize(half);
        MessageBoxes boxes;
        boxes.answers = {QMessageBox::No};
        ASSERT_TRUE(ChooseFromMenu(app_->GetAppFrame(), QzIndexCmd::kResize));
        EXPECT_EQ(resize.Shown(), 1);
        EXPECT_EQ(boxes.texts, std::vector<QString>{QString(kResizeQuestion)});
    }
    const struct {
        const char* name;
        int width, height;
    } resized[] = {{"a.jpg", 160, 120}, {"b.jpg", 120, 160}, {"c.jpg", 100, 76}};
    for (const auto& r : resized) {
        SCOPED_TRACE(r.name);
        const Decoded picture = DecodeFile(dir.Path(r.name));
        EXPECT_EQ(picture.width, r.width);
        EXPECT_EQ(picture.height, r.height);
        auto* entry = dynamic_cast<QzXImageDocFile*>(
            QzCS_ImageDocFile(KeyOf(index, QString::fromLatin1(r.name))));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetWidth(), r.width);
    }

    // Under new names.
    const std::string a = ImageFileTest::ReadFile(dir.Path("a.jpg"));
    const std::string b = ImageFileTest::ReadFile(dir.Path("b.jpg"));
    index->ClearSelection();
    index->AddToSelection(KeyOf(index, QStringLiteral("a.jpg")));
    index->AddToSelection(KeyOf(index, QStringLiteral("b.jpg")));
    {
        DialogAnswerer<QzXFilterResizeDialog> resize(half);
        DialogAnswerer<QzXRotateRenameImage> names([](QzXRotateRenameImage* dialog, int shown) {
            dialog->SetNewName(QStringLiteral("small%1").arg(shown));
            dialog->accept();
        });
        MessageBoxes boxes;
        boxes.answers = {QMessageBox::Yes};
        ASSERT_TRUE(ChooseFromMenu(app_->GetAppFrame(), QzIndexCmd::kResize));
        EXPECT_EQ(resize.Shown(), 1);
        EXPECT_EQ(names.Shown(), 2);
        EXPECT_EQ(boxes.texts, std::vector<QString>{QString(kResizeQuestion)});
    }
    EXPECT_EQ(ImageFileTest::ReadFile(dir.Path("a.jpg")), a);
    EXPECT_EQ(ImageFileTest::ReadFile(dir.Path("b.jpg")), b);
    EXPECT_EQ(DecodeFile(dir.Path("small1.jpg")).width, 80);
    EXPECT_EQ(DecodeFile(dir.Path("small2.jpg")).height, 80);
    EXPECT_EQ(folder_index_app::IndexNames(index),
              QStringList({"a.jpg", "b.jpg", "c.jpg", "small1.jpg", "small2.jpg"}));
}

// The catalog's thread makes thumbnails in the pictures' documents while the
// commands run, everything on one processor so the two take turns: every
// picture is turned, resized and converted, and no message names one.
TEST_F(FolderIndexRewrite, EveryPictureIsDoneWhileTheCatalogMakesThumbnails) {
    constexpr int kPictures = 120;
    TestTempDir dir, out;
    for (int i = 0; i < kPictures; ++i)
        ImageFileTest::WriteFile(dir.Path("p" + std::to_string(1000 + i) + ".jpg"),
                                 CameraPicture(320, 240, uint32_t(i)));
    cpu_set_t all, one;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);

    auto names = [&] {
        std::vector<std::string> files;
        for (int i = 0; i < kPictures; ++i) files.push_back("p" + std::to_string(1000 + i));
        return files;
    }();
    // Each command right after the folder is shown, while its thumbnails
    // are being made.
    auto showAll = [&] {
        VelmoraDiskContactSheetDocument* index = ShowFolder(QString::fromStdString(dir.path()));
        EXPECT_NE(index, nullptr);
        if (!index) return index;
        EXPECT_EQ(index->GetCount(), kPictures);
        IdlePasses(2);  // the sheet asks for its thumbnails
        index->SelectAll();
        return index;
    };

    {
        showAll();
        MessageBoxes boxes;
        boxes.answers = {QMessageBox::No};
        ASSERT_TRUE(ChooseFromMenu(app_->GetAppFrame(), QzIndexCmd::kRotateRight));
        EXPECT_EQ(boxes.texts, std::vector<QString>{QString(kRotateQuestion)});
        int turned = 0;
        for (const std::string& name : names)
            turned += ReadBack(dir.Path(name + ".jpg"))->GetWidth() == 240;
        EXPECT_EQ(turned, kPictures);
    }
    {
        showAll();
        DialogAnswerer<QzXFilterResizeDialog> resize([](QzXFilterResizeDialog* dialog, int) {
            TypeWidth(dialog, 120);
            dialog->accept();
        });
        MessageBoxes boxes;
        boxes.answers = {QMessageBox::No};
        ASSERT_TRUE(ChooseFromMenu(app_->GetAppFrame(), QzIndexCmd::kResize));
        EXPECT_EQ(resize.Shown(), 1);
        EXPECT_EQ(boxes.texts, std::vector<QString>{QString(kResizeQuestion)});
        int resized = 0;
        for (const std::string& name : names)
            resized += ReadBack(dir.Path(name + ".jpg"))->GetWidth() == 120;
        EXPECT_EQ(resized, kPictures);
    }
    {
        showAll();
        const std::string target = out.path();
        QzSetFolderPickerHandler([target](QzFolderPickerRequest& request) {
            request.chosen = QString::fromStdString(target);
            request.kind = 2;  // BMP
            return true;
        });
        MessageBoxes boxes;
        ASSERT_TRUE(ChooseFromMenu(app_->GetAppFrame(), QzIndexCmd::kConvert));
        EXPECT_EQ(boxes.texts, std::vector<QString>{});
        int converted = 0;
        for (const std::string& name : names)
            converted += ImageFileTest::ReadFile(out.Path(name + ".bmp")).substr(0, 2) == "BM";
        EXPECT_EQ(converted, kPictures);
    }
    ::sched_setaffinity(0, sizeof all, &all);
}

}  // namespace folder_index_rewrite_test
