// Line ends of the files the dialog libraries write (the channel file, robots.txt). Their writers
// build the text with CR LF; SaveFormat chooses whether the file keeps them (sfDos) or gets those
// of Unix (LF) or of the Mac (CR).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zelmar::shared {

// SaveFormatConstants.
inline constexpr std::int32_t sfDos = 1;
inline constexpr std::int32_t sfUnix = 2;
inline constexpr std::int32_t sfMac = 3;

// sfUnix drops every CR, sfMac every LF, wherever it stands (a lone one inside a typed value
// too); every other character keeps its place. Any other format leaves the text as it is, so
// that a format outside 1 to 3 saves the CR LF text rather than nothing.
std::u16string ConvertLineEnds(std::u16string_view text, std::int32_t format);

}  // namespace zelmar::shared
