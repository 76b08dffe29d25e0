#pragma once
// The framework's camera interface: what the main program and the camera
// server call on a camera, in a fixed slot order, with the port, speed and
// last-error word every camera keeps. QzXVelmoraCamera is the one camera.

#include <atomic>
#include <cstdint>

class QzProgress;
class QzXFile;
class QzXMemoryFile;

// Abstract bases without operations of their own.
class QzDevice
{
public:
    virtual ~QzDevice() = default;
};

class QzPhotoDevice : public QzDevice
{
};

// Port code ("Com Port": 0 automatic, 1..4 serial ports, 7 USB) and speed code
// ("Baud Rate": 0 automatic, 1..6).
struct QzPortAndSpeed {
    int32_t port = 0;
    int32_t speed = 0;
};

class QzPhotoCamera : public QzPhotoDevice
{
public:
    QzPhotoCamera() = default;
    QzPhotoCamera(const QzPhotoCamera&) = delete;
    QzPhotoCamera& operator=(const QzPhotoCamera&) = delete;

    virtual int Connect() = 0;
    virtual int ReservedCall1() = 0;
    virtual int Reconnect() = 0;
    virtual int ReservedCall3(int argument) = 0;
    // The last-error word, cleared by the read.
    virtual int GetLastError() { return m_lastError.exchange(0); }
    virtual int SetPortAndSpeed(const QzPortAndSpeed& value) {
        m_port = value.port;
        m_speed = value.speed;
        return 0;
    }
    virtual int GetPortAndSpeed(QzPortAndSpeed& out) {
        out.port = m_port;
        out.speed = m_speed;
        return 0;
    }
    virtual int ReservedCall7(int) { return 0; }
    virtual int ReservedCall8() { return 1; }
    virtual int GetPictureCount(int16_t& count) = 0;
    virtual int ReservedCall10(int, int) { return 0; }
    virtual int UploadPicture(QzXFile& file, QzProgress* progress) = 0;
    // Pictures are numbered from 0. Downloads hand out memory files the caller
    // owns; nothing is handed out on failure.
    virtual int GetPicture(QzXMemoryFile*& out, int index, QzProgress* progress) = 0;
    virtual int GetPictureWithSound(QzXMemoryFile*& picture, QzXMemoryFile*& sound, int index,
                                    QzProgress* progress) = 0;
    virtual int HasSound(int index) = 0;
    virtual int GetAudioMode() = 0;
    virtual int SetAudioMode(int mode) = 0;
    virtual int GetSound(QzXMemoryFile*& out, int index, QzProgress* progress) = 0;
    virtual int GetThumbnail(QzXMemoryFile*& out, int index) = 0;
    virtual int ErasePicture(int index) = 0;
    virtual void SetLastError(int code) { m_lastError = code; }
    virtual ~QzPhotoCamera() = default;

protected:
    // Both threads that hold the camera read these, so they are atomic.
    std::atomic<int32_t> m_port{0};
    std::atomic<int32_t> m_speed{0};
    std::atomic<int32_t> m_lastError{0};
};
