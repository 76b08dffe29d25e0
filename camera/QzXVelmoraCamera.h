#pragma once
// The one camera object of the program, over the camera library: it connects
// (port and speed searched or configured, maker, battery, memory card and
// clock checked), detects the camera's model class, keeps camera calls single
// and moves pictures, sounds, thumbnails and settings. The main program
// creates it, the camera server calls it from its thumbnail thread too.
//
// Keeping calls single: the library serves one caller at a time. A mutex
// taken with try-lock guards every operation for its whole length, a folder
// or picture select and the action after it included; a caller that finds it
// held is answered 254 at once and may try again.
//
// Model classes (0 until detected, then 2..13):
//   2+          LCD date format and LCD power-down can be read and written
//   3+          picture file names are read; uploads (but not 5 and 12)
//   5           the error filter leaves -1 alone; a cancelled transfer
//               reconnects; a failed file-name read waits 1000 ms
//   6           a failing maker read counts as the maker's
//   8           a cancelled transfer reconnects
//   9+          pictures live in folders
//   13          pictures can have sound clips
//
// Answers: 0 success, the library's codes passed on, and the object's own
// (QzCameraConstants.h). LastAnswer() tells the calling thread whose code its
// last answer was, so the message for it (QzCameraMessages.h) is the right one.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "camera/QzCameraConstants.h"
#include "camera/QzCameraHost.h"
#include "camera/QzCameraMessages.h"
#include "camera/QzPhotoCamera.h"
#include "camlib/Dravlink.h"

// The camera's two power-down times, named by the camera registers that hold
// them (seconds, 0..3600).
struct QzCameraPowerDown {
    int16_t register23 = 0;
    int16_t register24 = 0;
};

class QzXVelmoraCamera : public QzPhotoCamera
{
public:
    // The host outlives the object.
    explicit QzXVelmoraCamera(QzCameraHost& host);
    ~QzXVelmoraCamera() override;

    // Connection.
    int Connect() override;
    int ReservedCall1() override { return 0; }
    int Reconnect() override;
    int ReservedCall3(int) override { return 0; }
    int IsConnected() const { return m_connected; }
    int GetModelClass() const { return m_modelClass; }
    // 6 when not connected, 254 when busy, else the filtered answer of a
    // camera type read into buffer (CAM_TYPE_BUFFER bytes).
    int CheckAlive(char* buffer);
    // Whose code the calling thread's last answer from this object was.
    QzCameraAnswer LastAnswer() const;

    // Model-class queries.
    int HasFolders() const { return m_modelClass >= 9; }
    // The camera gives its pictures no file names (its class, or a name
    // read that failed this session).
    int NamesUnsupported() const {
        return m_modelClass < qzcam::kClassFileNames || m_namesUnsupported;
    }
    int CanUpload() const;
    // 1 when the memory card takes no upload (connected only).
    int IsMemoryStatusBlocking();
    int CanSetLcdBrightness();

    // Pictures. A folder, when given (cameras with folders), is selected
    // before the per-picture call, under the same guard: another caller may
    // have moved the camera to another folder since. reuse, when not null,
    // is the caller's memory file of a download before: the picture's bytes
    // go into its block, and out is reuse itself on success.
    int GetPictureCount(int16_t& count) override;
    int UploadPicture(QzXFile& file, QzProgress* progress) override;
    int GetPicture(QzXMemoryFile*& out, int index, QzProgress* progress) override {
        return GetPictureIn(nullptr, out, index, progress);
    }
    int GetPictureIn(const char* folder, QzXMemoryFile*& out, int index, QzProgress* progress,
                     QzXMemoryFile* reuse = nullptr);
    int GetPictureWithSound(QzXMemoryFile*& picture, QzXMemoryFile*& sound, int index,
                            QzProgress* progress) override {
        return GetPictureWithSoundIn(nullptr, picture, sound, index, progress);
    }
    int GetPictureWithSoundIn(const char* folder, QzXMemoryFile*& picture, QzXMemoryFile*& sound,
                              int index, QzProgress* progress, QzXMemoryFile* reuse = nullptr);
    // 1 when the picture has a sound clip; 0 otherwise, also when busy or not
    // connected (a yes-or-no answer has no room for codes).
    int HasSound(int index) override { return HasSoundIn(nullptr, index); }
    int HasSoundIn(const char* folder, int index);
    int GetAudioMode() override;
    int SetAudioMode(int mode) override;
    int GetSound(QzXMemoryFile*& out, int index, QzProgress* progress) override {
        return GetSoundIn(nullptr, out, index, progress);
    }
    int GetSoundIn(const char* folder, QzXMemoryFile*& out, int index, QzProgress* progress);
    int GetThumbnail(QzXMemoryFile*& out, int index) override {
        return GetThumbnailIn(nullptr, out, index);
    }
    int GetThumbnailIn(const char* folder, QzXMemoryFile*& out, int index);
    int ErasePicture(int index) override { return ErasePictureIn(nullptr, index, nullptr); }
    // With a name, the picture's file name is read first and must be that
    // name (cameras that give names); else kPictureChanged and nothing erased.
    int ErasePictureIn(const char* folder, int index, const char* expectedName);
    int ProtectPictureIn(const char* folder, int index, int protect);
    // The picture's 32-byte information record (size, quality, protection,
    // time, position, type) and its 76-byte information tag; 4 for cameras
    // below class 3, which have none.
    int ReadPictureInfoIn(const char* folder, int index, CamPictureInfo& out);
    int ReadPictureInfoTagIn(const char* folder, int index, CamPictureInfoTag& out);
    // The maker's text the camera reports.
    int GetMakerText(std::string& out);
    // Waits until the camera has finished its current action (an erase, a
    // protection change), polling every 100 ms for at most timeoutMs; 254
    // when it is still busy then.
    int WaitUntilReady(int timeoutMs);
    int GetPictureFileName(int index, std::string& out) {
        return GetPictureFileNameIn(nullptr, index, out);
    }
    int GetPictureFileNameIn(const char* folder, int index, std::string& out);
    int GetCameraId(std::string& out);
    int SetCameraId(const char* text);

    // Settings (4: the model class is too low).
    int GetLcdBrightness(int16_t& out);
    int SetLcdBrightness(int value);
    int GetLcdDateFormat(int& out);
    int SetLcdDateFormat(int value);
    int GetPowerDownTimes(QzCameraPowerDown& out);
    int SetPowerDownTimes(const QzCameraPowerDown& value);
    int GetLcdPowerDown(int& out);
    int SetLcdPowerDown(int value);
    int GetCompression(int& out);
    int SetCompression(int value);
    // The camera clock, seconds since 1970 in the camera's local time.
    int GetCameraTime(int64_t& out);
    int SetCameraTime(int64_t seconds);

    // Folders: paths are folder names joined by '\', "\" alone the root.
    int SelectFolder(const char* path);
    // Appends every folder path below the list's last entry (below the root
    // when the list is empty), depth first in the camera's order.
    int ListFolders(std::vector<std::string>& list);
    int CountPicturesInFolder(const char* path, int& count);
    int CountPictures(int& count);

private:
    struct Result;
    class Guard;
    struct Transfer;

    static int TransferCallback(void* user, int reserved, int percent);
    int Answer(Result r) const;
    Result Filter(Result r);
    void Disconnect();

    // Connection steps; the guard is held.
    Result ConnectLocked();
    Result ReconnectLocked();
    Result OpenSession(int port, int speed);
    Result EnableSession(int enable);
    void DetectModelClass();
    Result CheckMaker();
    Result CheckBattery();
    Result CheckClock();

    // Operations with the guard held.
    Result SelectFolderLocked(const char* path);
    Result SelectIfGiven(const char* folder);
    Result ListFoldersLocked(std::vector<std::string>& list);
    Result CountInFolderLocked(const std::string& path, int& count);
    Result ReadPictureCount(int& count);
    Result ReadSize(bool sound, int picture, int& size);
    Result RunTransfer(Transfer& t);
    Result Download(int kind, const char* folder, QzXMemoryFile** out1, QzXMemoryFile** out2,
                    int index, QzProgress* progress, QzXMemoryFile* reuse = nullptr);
    Result ReadFileName(int picture, std::string& out);
    Result GetTimeLocked(int64_t& out);
    Result SetTimeLocked(int64_t seconds);
    // Calls again while the library answers 254, at most tries calls (0: no
    // limit), waiting 100 ms after every call that failed when asked.
    template <typename Call>
    int RetryWhileBusy(int tries, bool wait, Call call);
    // The settings' rule: call, wait after a failure, filter; again while
    // still connected and the answer is 254 or 12; filtered once more.
    template <typename Call>
    Result Settings(Call call);

    QzCameraHost& m_host;
    std::atomic<int32_t> m_namesUnsupported{0};
    std::mutex m_busy;  // held while a library call made by the object runs
    std::atomic<int32_t> m_connected{0};
    std::atomic<int32_t> m_modelClass{0};
    char m_cameraId[64];  // the camera ID last read or written; under m_busy
};
