// Preparing a picture for a join: turning it and projecting it onto a
// cylinder, so that pictures taken by turning the camera about its vertical
// axis line up by a plain shift.
#pragma once

#include "panorama/PanoBuffer.h"

#include <cstddef>

// Degrees to radians as the projection has always computed it (a little off
// pi / 180; the cylinder widths depend on it).
constexpr double kPanoProjectionDegToRad = 0.017453292519944444;
// Twice 180 / pi: a half-angle in radians to a full field of view in degrees.
constexpr double kPanoHalfAngleToFovDeg = 114.5915590294399;

// turn 1: 90 degrees clockwise, 2: counter-clockwise, 3: 180 degrees. Answers
// the new byte count, or 0 (picture unchanged) for an empty picture, another
// turn or no memory.
std::size_t RotateBuffer(PanoBuffer* picture, int turn);

// Horizontal field of view in degrees from the focal length and the sensor
// diagonal.
double FieldOfView(int width, int height, double focalLengthMm, double sensorDiagonalMm);
// The projected width for that field of view.
int CylinderWidth(int width, double fovDegrees);
// One channel of a packed picture (channel points at the first pixel's byte
// of it), bilinear, with coordinates clamped one pixel inside the border.
double SampleBilinearClamped(const uint8_t* channel, int width, int height, double x, double y);
// Projects in onto a cylinder into a new out; the height, or -1 for a field
// of view of 0, a picture below 2 x 2 or no memory.
int ProjectCylinder(PanoBuffer* out, const PanoBuffer& in, double fovDegrees);
// The driver: both lengths when neither is 0, else the built-in model table
// decides. 1 when done or nothing is to be done (the picture is then
// unchanged), 0 for an empty picture or a failed projection.
int ProjectForCamera(PanoBuffer* picture, double focalLengthMm, double sensorDiagonalMm,
                     const char* modelCode);

// The model table row for a code (case-sensitive); false when the code gives
// no projection.
bool PanoLookUpCameraModel(const char* modelCode, double* focalLengthMm, double* sensorDiagonalMm);
