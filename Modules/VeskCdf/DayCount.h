// The day count of the channel and item dialogs: the correction made on every change of the
// field, and the check made before the dialog accepts.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace zelmar::channel {

// The number the text begins with (leading blanks skipped; an optional sign, digits and one
// decimal point read; 0 when it begins with no number).
double LeadingNumber(std::u16string_view text);

// The text the field must take instead: "1" when the number it begins with is 0, "365" when it
// is greater than 365; nullopt when the text stays as it is ("007" stays "007").
std::optional<std::u16string> CorrectedDayCount(std::u16string_view text);

// True for a whole number from 1 to 365 written with digits only (leading zeros allowed): the
// only day counts the channel file takes.
bool IsValidDayCount(std::u16string_view text);

}  // namespace zelmar::channel
