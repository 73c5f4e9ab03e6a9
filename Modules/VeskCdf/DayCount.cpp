/*
 * Reads day-count text in two ways. LeadingNumber takes a signed decimal prefix, and
 * CorrectedDayCount clamps it to "1" or "365". IsValidDayCount accepts only plain digit strings
 * whose value is 1 to 365.
 */
#include "DayCount.h"

namespace zelmar::channel {

namespace {
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
}  // namespace

double LeadingNumber(std::u16string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  double sign = 1;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    if (text[i] == u'-') sign = -1;
    ++i;
  }
  double value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) value = value * 10 + (text[i] - u'0');
  if (i < text.size() && text[i] == u'.') {
    double scale = 0.1;
    for (++i; i < text.size() && IsDigit(text[i]); ++i, scale /= 10) value += (text[i] - u'0') * scale;
  }
  return sign * value;
}

std::optional<std::u16string> CorrectedDayCount(std::u16string_view text) {
  double n = LeadingNumber(text);
  // A negative prefix such as "-5" is neither 0 nor above 365, so it stays as typed;
  // IsValidDayCount later fails on the sign.
  if (n == 0) return u"1";
  if (n > 365) return u"365";
  return std::nullopt;
}

bool IsValidDayCount(std::u16string_view text) {
  // At most nine digits, so the value (999,999,999 at most) always fits in a 32-bit long.
  if (text.empty() || text.size() > 9) return false;
  long value = 0;
  for (char16_t c : text) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - u'0');
  }
  return value >= 1 && value <= 365;
}

}  // namespace zelmar::channel
