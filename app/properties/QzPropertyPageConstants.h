// Icon ids of the picture property pages and the camera's codes they stand
// for.
#pragma once

namespace QzPropIcon {
inline constexpr int kNone = -1;
inline constexpr int kQualityEconomy = 888;
inline constexpr int kQualityNormal = 889;
inline constexpr int kQualityFine = 890;
inline constexpr int kFlash = 886;
inline constexpr int kMacro = 887;
inline constexpr int kSequence = 885;
inline constexpr int kPanoramaLeftToRight = 884;  // direction 1
inline constexpr int kPanoramaRightToLeft = 883;  // direction 2
inline constexpr int kPanoramaBottomToTop = 881;  // direction 3
inline constexpr int kPanoramaTopToBottom = 882;  // direction 4
inline constexpr int kProtected = 891;
}  // namespace QzPropIcon

// Picture modes.
inline constexpr int kQzPictureSingle = 1;
inline constexpr int kQzPictureSequence = 2;
inline constexpr int kQzPicturePanorama = 3;

// The comment field holds 117 characters; an emptied comment is stored as
// four spaces so the field is never blank.
inline constexpr int kQzCommentLimit = 117;
inline constexpr const char* kQzEmptyComment = "    ";
