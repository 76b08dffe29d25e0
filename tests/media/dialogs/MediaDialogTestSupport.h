// What the movie and sound dialog tests share: a widget application, the
// program's texts loaded so that messages can be told apart, every message
// box answered by the test, and a recorder that plays a part.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/controls/QzMessageBox.h"
#include "media/dialogs/QzRecordDlg.h"
#include "media/movie/CQuickTime.h"
#include "resources/QzResourceModule.h"
#include "tests/framework/support/DrawingTestSupport.h"
#include "tests/media/MediaTestSupport.h"

namespace media_dialog_test {

// Sets up the application and the program's texts, and takes every message
// box: its text is kept and Answer is the reply.
class MessageCatcher
{
public:
    MessageCatcher() {
        drawing_test::EnsureApplication();
        resources_.reset(QzResourceModule::Open("VelmoraResources.so"));
        QzResourceModule::SetCurrent(resources_.get());
        previous_ = QzSetMessageBoxHandler([this](const QzMessageBoxRequest& r) {
            messages.push_back(r.text.toStdString());
            return answer;
        });
    }
    ~MessageCatcher() {
        QzSetMessageBoxHandler(previous_);
        QzResourceModule::SetCurrent(nullptr);
    }
    MessageCatcher(const MessageCatcher&) = delete;
    MessageCatcher& operator=(const MessageCatcher&) = delete;

    bool Loaded() const { return resources_ != nullptr; }
    // How many messages of exactly this text were shown.
    int Count(const std::string& text) const {
        int n = 0;
        for (const std::string& m : messages) n += m == text ? 1 : 0;
        return n;
    }

    std::vector<std::string> messages;
    QMessageBox::StandardButton answer = QMessageBox::Ok;

private:
    std::unique_ptr<QzResourceModule> resources_;
    QzMessageBoxHandler previous_;
};

// A recorder whose answers the test sets and whose calls it counts.
struct ScriptedRecorder : QzRecordDlg::Recorder {
    int prepareResult = 1, startResult = 1, idleResult = 1, stopResult = 1;
    int prepares = 0, starts = 0, idles = 0, stops = 0, saves = 0, playCalls = 0;
    bool recording = false, hasTake = false, done = false;
    double duration = 3.4, current = 0;
    std::string savedPath;

    int PrepareRecording() override { return ++prepares, prepareResult; }
    int StartRecording() override {
        ++starts;
        recording = startResult != 0;
        return startResult;
    }
    int RecordIdle() override { return ++idles, recording ? idleResult : 0; }
    int StopRecording() override {
        ++stops;
        if (stopResult) {
            recording = false;
            hasTake = true;
        }
        return stopResult;
    }
    int IsRecording() override { return recording; }
    int HasMovie() override { return hasTake; }
    int OpenRecordedMovie() override { return hasTake; }
    double GetDurationSeconds() override { return duration; }
    double GetCurrentSeconds() override { return current; }
    void SetCurrentSeconds(float seconds) override { current = seconds; }
    int Play(int) override {
        ++playCalls;
        done = false;
        return 1;
    }
    void Stop() override { done = true; }
    int IsDone() override { return done; }
    void Idle() override {}
    int SaveAsWave(const char* path, int) override {
        ++saves;
        savedPath = path;
        return 1;
    }
};

// A movie of count frames of width x height at rate frames a second, frame i
// filled grey (40 i) mod 256, made as Create Movie makes one; with sound, the
// sound file's track is added. false when it could not be made.
inline bool MakeGreyMovie(const std::string& path, int width, int height, int count, float rate,
                          const std::string& sound = {}) {
    std::vector<std::unique_ptr<QzXMemoryImage>> frames;
    std::vector<QzXImage*> pictures;
    for (int i = 0; i < count; ++i) {
        const uint8_t grey = uint8_t(40 * i);
        frames.push_back(MediaTest::RgbPicture(width, height, [grey](int, int) {
            return std::array<uint8_t, 3>{grey, grey, grey};
        }));
        pictures.push_back(frames.back().get());
    }
    CQuickTime maker;
    return maker.CreateTempMovie() &&
           maker.CreateMovieFromImages(int16_t(width), int16_t(height), rate, pictures.data(),
                                       count) &&
           (sound.empty() || maker.AddSoundTrack(sound.c_str())) && maker.FlattenTempMovie() &&
           maker.CopyResultTo(path.c_str());
}

}  // namespace media_dialog_test
