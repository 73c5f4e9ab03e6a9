// Line ends of the written robots.txt. The writer builds its text with CR LF; SaveFormat chooses
// whether the file keeps them (sfDos) or gets the Unix (LF) or Mac (CR) form.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zelmar::robot {

// SaveFormatConstants.
inline constexpr std::int32_t sfDos = 1;
inline constexpr std::int32_t sfUnix = 2;
inline constexpr std::int32_t sfMac = 3;

// sfUnix: the text without any CR; sfMac: without any LF (lone ones too, wherever they stand).
// Any other format gives the text unchanged, so a value outside 1 to 3 saves with CR LF.
std::u16string ConvertLineEnds(std::u16string_view text, std::int32_t format);

}  // namespace zelmar::robot
