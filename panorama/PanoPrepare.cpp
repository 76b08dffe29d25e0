/*
 * Turns pictures by quarter or half turns and bends them onto a cylinder. ProjectForCamera is the
 * driver: it settles the two lens lengths, derives the field of view from them and lets
 * ProjectCylinder sample a new picture, which then replaces the old one. CylinderWidth and
 * ProjectCylinder share the same geometry, with a focal length expressed in pixels. Both
 * RotateBuffer and the driver build the result completely before the old pixels are given up, so a
 * failure leaves the picture as it was.
 */
#include "panorama/PanoPrepare.h"

#include "panorama/PanoramaLibrary.h"

#include <cmath>
#include <cstring>

namespace {

struct PanoCameraModel {
    const char* code;
    double focalLengthMm;
    double sensorDiagonalMm;
};

constexpr PanoCameraModel kPanoCameraModels[] = {
    {"KT21", 5.15, 6.15},
    {"KT37", 5.15, 6.15},
    {"KT52", 5.55, 6.64},
};

}  // namespace

bool PanoLookUpCameraModel(const char* modelCode, double* focalLengthMm, double* sensorDiagonalMm) {
    // strcmp needs a real string, so a missing code is answered like an unknown one. The outputs
    // are left alone when false is returned.
    if (modelCode == nullptr) return false;
    for (const PanoCameraModel& model : kPanoCameraModels) {
        if (std::strcmp(model.code, modelCode) == 0) {
            *focalLengthMm = model.focalLengthMm;
            *sensorDiagonalMm = model.sensorDiagonalMm;
            return true;
        }
    }
    return false;
}

std::size_t RotateBuffer(PanoBuffer* picture, int turn) {
    if (!PanoHasPixels(picture) || turn < 1 || turn > 3) return 0;
    const int w = picture->width;
    const int h = picture->height;
    const int nw = turn == 3 ? w : h;
    const int nh = turn == 3 ? h : w;
    std::size_t bytes = 0;
    if (!PanoByteCount(w, h, &bytes)) return 0;
    auto* rotated = static_cast<uint8_t*>(PanoAllocate(bytes, false));
    if (rotated == nullptr) return 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int dx = 0;
            int dy = 0;
            // For a picture 3 wide and 2 high, pixel (0, 0) goes to (1, 0), the top right, with
            // turn 1, to (0, 2), the bottom left, with turn 2, and to (2, 1) with turn 3.
            if (turn == 1) {
                dx = nw - 1 - y;
                dy = x;
            } else if (turn == 2) {
                dx = y;
                dy = nh - 1 - x;
            } else {
                dx = w - 1 - x;
                dy = h - 1 - y;
            }
            const uint8_t* from = picture->data + (static_cast<std::size_t>(y) * w + x) * 3;
            uint8_t* to = rotated + (static_cast<std::size_t>(dy) * nw + dx) * 3;
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    PanoRelease(picture->data);
    picture->data = rotated;
    picture->width = nw;
    picture->height = nh;
    picture->size = static_cast<uint32_t>(bytes);
    return bytes;
}

double FieldOfView(int width, int height, double focalLengthMm, double sensorDiagonalMm) {
    const double ratio = static_cast<double>(height) / width;
    // Splits the diagonal by the picture's proportions. For 4000 x 3000 the root is 1.25, so a
    // diagonal of 6.15 gives a width of 4.92; with a focal length of 5.15 the field of view is
    // about 51 degrees.
    const double sensorWidth = sensorDiagonalMm / std::sqrt(1.0 + ratio * ratio);
    return std::atan(sensorWidth / (2.0 * focalLengthMm)) * kPanoHalfAngleToFovDeg;
}

int CylinderWidth(int width, double fovDegrees) {
    const double halfW = width / 2.0;
    const double a = (fovDegrees / 2.0) * kPanoProjectionDegToRad;
    const double f = halfW / std::tan(a);
    // Counts the columns lost at one side, because the arc is shorter than the flat picture. A
    // width of 1000 at 90 degrees has f = 500 and an arc of about 392.7 per half, so c is
    // ceil(107.3) = 108 and the result 784. The angle must not be 0, since f divides by its
    // tangent.
    const int c = static_cast<int>(std::ceil(std::atan(-halfW / f) * f + halfW));
    return width - 2 * c;
}

double SampleBilinearClamped(const uint8_t* channel, int width, int height, double x, double y) {
    int ix = static_cast<int>(x);
    if (ix < 1) {
        x = 1;
        ix = 1;
    }
    // Stops one short of the last column so that the neighbour p[3] exists. At width 100, x = 99.3
    // becomes exactly 98, with no fraction left.
    if (ix >= width - 1) {
        ix = width - 2;
        x = width - 2;
    }
    int iy = static_cast<int>(y);
    if (iy < 1) {
        y = 1;
        iy = 1;
    }
    if (iy >= height - 1) {
        iy = height - 2;
        y = height - 2;
    }
    const double fx = x - ix;
    const double fy = y - iy;
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    const uint8_t* p =
        channel + static_cast<std::size_t>(iy) * row + static_cast<std::size_t>(ix) * 3;
    return (p[3] * fx + p[0] * (1 - fx)) * (1 - fy) + (p[row + 3] * fx + p[row] * (1 - fx)) * fy;
}

int ProjectCylinder(PanoBuffer* out, const PanoBuffer& in, double fovDegrees) {
    const double a = (fovDegrees / 2.0) * kPanoProjectionDegToRad;
    if (a == 0 || !PanoHasPixels(&in) || in.width < 2 || in.height < 2) return -1;
    const int newWidth = CylinderWidth(in.width, fovDegrees);
    // The single-precision geometry of the sampling; c as the width computed it.
    const float halfW = in.width * 0.5f;
    const float halfH = in.height * 0.5f;
    const float f = static_cast<float>(halfW / std::tan(a));
    const int c = static_cast<int>(std::ceil(std::atan(-halfW / f) * f + halfW));
    PanoBuffer made;
    if (newWidth < 1 || !PanoBufferCreate(&made, newWidth, in.height)) return -1;
    // Columns form the outer loop because the tangent and cosine depend on X alone and are then
    // computed once per column.
    for (int X = 0; X < newWidth; ++X) {
        const float phi = (X + c - halfW) / f;
        // Goes from the cylinder back to the flat picture. With width 1000, f = 500 and c = 108,
        // column 0 has phi = -0.784 and reads from about column 1.4. Rows spread by 1 / cosPhi, so
        // near the sides the top and bottom rows fall outside the picture and repeat its clamped
        // border.
        const float sx = std::tan(phi) * f + halfW;
        const float cosPhi = std::cos(phi);
        for (int Y = 0; Y < in.height; ++Y) {
            const float sy = (Y - halfH) / cosPhi + halfH;
            uint8_t* to = made.data + (static_cast<std::size_t>(Y) * newWidth + X) * 3;
            for (int ch = 0; ch < 3; ++ch)
                to[ch] = static_cast<uint8_t>(
                    SampleBilinearClamped(in.data + ch, in.width, in.height, sx, sy));
        }
    }
    *out = made;
    return made.height;
}

int ProjectForCamera(PanoBuffer* picture, double focalLengthMm, double sensorDiagonalMm,
                     const char* modelCode) {
    if (!PanoHasPixels(picture)) return 0;
    PanoBusyScope busy;
    if (focalLengthMm == 0 || sensorDiagonalMm == 0) {
        // One missing length is enough to have both replaced from the table. They are by-value
        // parameters, so the caller's numbers stay as they are.
        if (!PanoLookUpCameraModel(modelCode, &focalLengthMm, &sensorDiagonalMm)) return 1;
    }
    PanoBuffer projected;
    const double fov =
        FieldOfView(picture->width, picture->height, focalLengthMm, sensorDiagonalMm);
    if (ProjectCylinder(&projected, *picture, fov) < 0) return 0;
    // size stays as it was: the callers never read it.
    const uint32_t staleSize = picture->size;
    PanoBufferTake(picture, &projected);
    picture->size = staleSize;
    return 1;
}
