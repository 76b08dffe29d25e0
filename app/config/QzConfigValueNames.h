// The names under which the program's configuration keeps its values in the
// user's settings (the application key "Velmora Japan\<application name>").
// Stored files depend on these spellings; they never change.
#pragma once

namespace qzconfig {

constexpr const char kThumbnailSize[] = "ThumbNail Size";
constexpr const char kThumbnailDisplay[] = "ThumbNail Display";
constexpr const char kThumbnailSort[] = "ThumbNail Sort";
constexpr const char kImageWindowSize[] = "Image Window Size";
constexpr const char kNameSetting[] = "Name Setting";
constexpr const char kWallpaperSize[] = "Wallpaper Size";
constexpr const char kWallpaperColor[] = "Wallpaper Color";
constexpr const char kWallpaperPosition[] = "Wallpaper Position";
constexpr const char kJpegCompression[] = "JPEG Compression";
constexpr const char kCameraDetails[] = "Camera Details";
constexpr const char kDiskDetails[] = "Disk Details";
constexpr const char kLastFolder[] = "Last Folder";
constexpr const char kDownloadFolder[] = "Download Folder";
constexpr const char kBaudRate[] = "Baud Rate";
constexpr const char kComPort[] = "Com Port";
constexpr const char kSlideInterval[] = "Slide Interval";
constexpr const char kSlideTransition[] = "Slide Transition";
constexpr const char kSlideShowLooping[] = "SlideShow Looping";
constexpr const char kSlideShowAdvance[] = "SlideShow Advance";
constexpr const char kIncludeSubFolders[] = "Include SubFolders";
constexpr const char kPlayBackgroundSound[] = "PlayBackgroundSound";
constexpr const char kPlayLinkedSound[] = "PlayLinkedSound";
constexpr const char kBackgroundSound[] = "BackgroundSound";
constexpr const char kWandTolerance[] = "Wand Tolerance";
constexpr const char kRecordSampleRate[] = "Record SampleRate";
constexpr const char kRecordSampleSize[] = "Record SampleSize";
constexpr const char kRecordChannels[] = "Record Channels";

// The key below the application key that maps serial port numbers to device
// paths: its values "COM1".."COM9" each name one port's device.
constexpr const char kSerialPortsKey[] = "Serial Ports";
constexpr const char kSerialPortValuePrefix[] = "COM";

}  // namespace qzconfig
