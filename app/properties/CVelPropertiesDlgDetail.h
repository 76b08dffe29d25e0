// The details page of a picture's properties: shooting data as texts, and
// icons for quality, flash, macro, sequence and panorama pictures, with the
// protect state of a picture in the camera. It shows what its owner puts in.
#pragma once

#include "core/base/QzString.h"

class CVelPropertiesDlgDetail
{
public:
    // diskPicture: 1 for a picture in a folder, 0 for one in the camera.
    explicit CVelPropertiesDlgDetail(int diskPicture) : diskPicture_(diskPicture) {}
    virtual ~CVelPropertiesDlgDetail() = default;

    virtual void SetQuality(int value) { quality_ = value; }
    virtual void SetFlash(int value) { flash_ = value; }
    virtual void SetMacro(int value) { macro_ = value; }
    virtual void SetPictureMode(int value) { mode_ = value; }
    virtual void SetPanoramaDirection(int value) { direction_ = value; }
    virtual void SetSequenceNumber(int value) { number_ = value; }
    virtual void SetCameraId(const QzString& text) { cameraId_ = text; }
    virtual void SetMaker(const QzString& text) { maker_ = text; }
    virtual void SetProtected(int value) { protected_ = value; }
    virtual void SetProtectAvailable(int value) { protectAvailable_ = value; }
    virtual void SetExposure(const QzString& text) { exposure_ = text; }
    virtual void SetFNumber(const QzString& text) { fNumber_ = text; }
    virtual void SetIsoSpeed(const QzString& text) { isoSpeed_ = text; }
    virtual void SetFocalLength(const QzString& text) { focalLength_ = text; }
    virtual void GetProtected(int* out) const {
        if (out) *out = protected_;
    }
    virtual void SetModel(const QzString& text) { model_ = text; }

    // The icons the page shows for the values; kNone where there is none.
    struct Icons {
        int quality, flash, macro, mode;
        int number;  // beside the mode's icon, 0 for none
    };
    static Icons IconsFor(int quality, int flash, int macro, int mode, int direction, int number);
    Icons GetIcons() const {
        return IconsFor(quality_, flash_, macro_, mode_, direction_, number_);
    }

    int IsDiskPicture() const { return diskPicture_; }
    int IsProtectAvailable() const { return protectAvailable_; }

    // Called once when the page's window is made, before its controls are
    // filled: a page that reads its picture itself does it here. [nothing]
    virtual void OnInitDialog() {}

    // What the page shows.
    const QzString& GetCameraId() const { return cameraId_; }
    const QzString& GetMaker() const { return maker_; }
    const QzString& GetModel() const { return model_; }
    const QzString& GetExposure() const { return exposure_; }
    const QzString& GetFNumber() const { return fNumber_; }
    const QzString& GetIsoSpeed() const { return isoSpeed_; }
    const QzString& GetFocalLength() const { return focalLength_; }

private:
    int diskPicture_;
    int protectAvailable_ = 0;
    int quality_ = 0, flash_ = 0, macro_ = 0, mode_ = 0, direction_ = 0, number_ = 0;
    QzString cameraId_, maker_, model_, exposure_, fNumber_, isoSpeed_, focalLength_;
    int protected_ = 0;
};
