// Command ids of the index windows' file commands.
#pragma once

namespace QzIndexCmd {
inline constexpr unsigned kFindPictures = 32900;
inline constexpr unsigned kProperties = 651;
inline constexpr unsigned kSlideShow = 32965;
inline constexpr unsigned kRenamePicture = 33211;
inline constexpr unsigned kBatchRename = 661;
inline constexpr unsigned kRotateLeft = 32890;
inline constexpr unsigned kRotateRight = 32889;
inline constexpr unsigned kRotate180 = 32888;
inline constexpr unsigned kConvert = 663;
inline constexpr unsigned kResize = 32887;
inline constexpr unsigned kSetWallpaper = 667;
inline constexpr unsigned kSendToCamera = 671;
inline constexpr unsigned kProtect = 673;
inline constexpr unsigned kUnprotect = 674;
inline constexpr unsigned kDelete = 660;
// Media commands of both index views.
inline constexpr unsigned kPanorama = 664;
inline constexpr unsigned kVRMovie = 33569;
inline constexpr unsigned kCreateMovie = 33568;
inline constexpr unsigned kRecordSound = 33567;
inline constexpr unsigned kDeleteSound = 33571;
inline constexpr unsigned kPlaySound = 33565;
inline constexpr unsigned kMail = 32992;
}  // namespace QzIndexCmd
