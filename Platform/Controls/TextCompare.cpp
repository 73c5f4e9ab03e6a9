/*
 * Compares texts case-insensitively via ICU folding; on an ICU failure it falls back to
 * case-sensitive code-unit comparison.
 */
#include "TextCompare.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace zcontrols {

int CompareTextNoCase(std::u16string_view a, std::u16string_view b) {
  UErrorCode err = U_ZERO_ERROR;
  // Code-point order ranks surrogate-encoded characters above U+E000..U+FFFF, unlike raw UTF-16
  // order.
  int r = u_strCaseCompare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                           reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()),
                           U_COMPARE_CODE_POINT_ORDER, &err);
  if (U_FAILURE(err)) return a.compare(b);
  return r;
}

}  // namespace zcontrols
