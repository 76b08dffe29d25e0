// The command ids of the picture filters, as the filter table registers them
// and the Image menu names them.
#pragma once

namespace QzFilterCmd {
inline constexpr unsigned kBrightness = 680;
inline constexpr unsigned kContrast = 681;
// Ids above 32767 do not fit a signed 16-bit variable, where 32852 would turn into -32684; keep
// them unsigned or wider.
inline constexpr unsigned kColorBalance = 32852;
inline constexpr unsigned kBlur = 33405;
inline constexpr unsigned kSharpen = 33406;
inline constexpr unsigned kGamma = 32979;
inline constexpr unsigned kRotate90Left = 32889;
inline constexpr unsigned kRotate90Right = 32890;
inline constexpr unsigned kRotate180 = 32888;
inline constexpr unsigned kFlipHorizontal = 32837;
inline constexpr unsigned kFlipVertical = 32838;
inline constexpr unsigned kResize = 32887;
// The six mode ids fill 33414 to 33419 without a gap but are not listed in numeric order: gray,
// 33417, stands before the system palette, 33415.
inline constexpr unsigned kModeBilevel = 33414;
inline constexpr unsigned kModeGray = 33417;
inline constexpr unsigned kModePaletteSystem = 33415;
inline constexpr unsigned kModePaletteCustom = 33416;
inline constexpr unsigned kModePaletteFixed16 = 33419;
inline constexpr unsigned kModeRGB = 33418;
inline constexpr unsigned kTemplate = 665;
inline constexpr unsigned kCrop = 33524;
inline constexpr unsigned kLensDistortion = 33429;
inline constexpr unsigned kOutline = 32816;
inline constexpr unsigned kAutoHighShadow = 685;
inline constexpr unsigned kSepia = 33562;
inline constexpr unsigned kEmboss = 32811;
}  // namespace QzFilterCmd
