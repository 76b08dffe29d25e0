// What the camera index tests share: the simulated camera handed to the
// program's catalog broker, the document's services answered by the test,
// configuration values in a map and message boxes recorded.
#pragma once

#include <QApplication>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "browser/camera/VelmoraCameraContactSheetDocument.h"
#include "framework/controls/QzMessageBox.h"
#include "platform/broker/QzXCatalogServer.h"
#include "resources/QzResourceModule.h"
#include "resources/QzStringIds.h"
#include "tests/camera/CameraTestSupport.h"
#include "tests/support/TestConfigHome.h"
#include "tests/support/TestTempDir.h"

namespace camera_index_test {

// Runs camera index documents against a simulated camera, with the program around them replaced by
// lambdas on the fixture. SetUp starts the simulator and installs settings, services and a message
// box handler that read and write the fixture's members; TearDown takes them out again while those
// members still exist. A test adds folders, calls ConnectCamera and then opens a
// CameraIndexDocument. After changing services, a test passes them to SetServices again.
inline void EnsureApplication() {
    static std::unique_ptr<QzResourceModule> module;
    if (!QCoreApplication::instance()) {
        // QApplication keeps references to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "camera_index_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);  // lives as long as the test program
    }
    if (!QzResourceModule::Current()) {
        module.reset(QzResourceModule::OpenProgramModule());
        QzResourceModule::SetCurrent(module.get());
    }
}

// The first letter of the numbered names pictures from the camera get.
inline QString Prefix() { return QStringLiteral("P"); }

// The camera document opened on a camera location by the test.
class CameraIndexDocument : public VelmoraCameraContactSheetDocument
{
public:
    // The tests write a location as a backslash and the folder's name, such as \A for folder A.
    bool Open(const std::string& location) {
        QzString text(location.c_str());
        return OpenLocation(&text, 0);
    }
};

class CameraIndexOnSim : public CameraOnSim
{
protected:
    void SetUp() override {
        EnsureApplication();
        camsim::SimConfig config;
        config.asleep = false;
        Start(config);
        m_simPointer = sim_.get();
        // A name not in the map yields the caller's fallback, so an empty map runs the program on
        // its defaults. Values the program stores land in the same map.
        QzXContactSheetDocument::SetSettings(
            {[this](const char* name, int fallback) {
                 const auto found = settings.find(name);
                 return found == settings.end() ? fallback : found->second;
             },
             [this](const char* name, int value) { settings[name] = value; }});
        // The camera is looked up at each call, so the services can be installed before
        // ConnectCamera creates it. Until then it counts as not connected.
        services.camera = [this] { return camera_.get(); };
        services.isCameraConnected = [this] { return camera_ && camera_->IsConnected() ? 1 : 0; };
        services.setCameraConnected = [this](int flag) { connectedCalls.push_back(flag); };
        services.reportCameraError = [this](int code) {
            reported.push_back(code);
            return code;
        };
        services.cameraFolderNumber = [this] { return folderNumber; };
        services.temporaryFolder = [this] { return QString::fromStdString(temp_.path()); };
        VelmoraCameraContactSheetDocument::SetServices(services);
        // The answer is read when a box appears, so a test may change boxAnswer at any time before
        // that.
        oldBoxes_ = QzSetMessageBoxHandler([this](const QzMessageBoxRequest& request) {
            boxes.push_back(request.text);
            return boxAnswer;
        });
    }
    // The broker holds a bare pointer to the camera and the lambdas hold this, so both are
    // withdrawn before the base class tears down.
    void TearDown() override {
        QzString type = CameraServerType();
        QzCS_SetPhotoDevice(nullptr, &type);
        VelmoraCameraContactSheetDocument::SetServices({});
        QzXContactSheetDocument::SetSettings({});
        QzSetMessageBoxHandler(oldBoxes_);
        CameraOnSim::TearDown();
    }

    static QzString CameraServerType() {
        QzString type;
        type.LoadResourceString(kIdsCameraServerType);
        return type;
    }
    // A folder of count pictures; those at the indices in sound get a clip.
    camsim::Folder& AddFolderWithPictures(const std::string& name, int count,
                                          std::set<int> sound = {}) {
        auto& cam = sim_->Camera();
        camsim::Folder& folder = cam.AddFolder(cam.Root(), name);
        for (int i = 0; i < count; ++i) {
            // The number runs on across folders: three pictures in A take 1 to 3, two in B then
            // take 4 and 5. Sizes differ by index (2000, 2097, 2194), which helps tell mixed-up
            // contents apart.
            camsim::Picture picture =
                camsim::MakePicture(static_cast<uint32_t>(++pictures_), 2000 + 97 * i, 200);
            if (sound.count(i))
                picture.sound = camsim::MakePcmSound(
                    camsim::Bytes(300 + 11 * static_cast<size_t>(i), static_cast<uint8_t>(i)));
            cam.AddPicture(folder, picture);
        }
        return folder;
    }
    camsim::Folder& Folder(const std::string& name) {
        for (auto& f : sim_->Camera().Root().folders)
            if (f.name == name) return f;
        // Throwing makes a mistyped name fail the test at once; only folders directly below the
        // root are searched.
        throw std::runtime_error("no folder " + name);
    }
    // The camera connects as a camera with folders and goes to the broker.
    void ConnectCamera(int modelClass = qzcam::kClassFolders) {
        camera_ = std::make_unique<QzXVelmoraCamera>(host_);
        SetModelClass(modelClass);
        SetCameraClockOffBy(0);
        // A failed assertion leaves only this helper: the broker gets no camera, but the calling
        // test runs on.
        ASSERT_EQ(camera_->Connect(), 0);
        QzString type = CameraServerType();
        QzCS_SetPhotoDevice(camera_.get(), &type);
    }

    TestConfigHome config_;
    TestTempDir temp_;
    std::map<std::string, int> settings;
    VelmoraCameraContactSheetDocument::Services services;
    std::vector<int> connectedCalls;
    std::vector<int> reported;
    std::vector<QString> boxes;
    QMessageBox::StandardButton boxAnswer = QMessageBox::Ok;
    // With 100 the first picture's numbered caption is 100-0001; with 0 the front part is dropped,
    // leaving 0001.
    int folderNumber = 0;

private:
    QzMessageBoxHandler oldBoxes_;
    int pictures_ = 0;
};

}  // namespace camera_index_test
