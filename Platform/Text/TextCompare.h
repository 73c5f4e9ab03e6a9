// Text comparison of the list controls' sorting: case ignored (full case folding), then code
// point order, so results do not depend on the machine's locale.
#pragma once
#include <string>
#include <string_view>

namespace ztext {

// <0, 0 or >0.
int CompareTextNoCase(std::u16string_view a, std::u16string_view b);
// The full case folding of a text: two texts compare equal above exactly when their foldings are
// equal, so the folding serves as a lookup key.
std::u16string FoldCase(std::u16string_view text);

}  // namespace ztext
