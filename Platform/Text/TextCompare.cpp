/*
 * Compares and folds text case-insensitively through ICU's full case folding, ordering by code
 * point.
 */
#include "Text/TextCompare.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace ztext {

int CompareTextNoCase(std::u16string_view a, std::u16string_view b) {
  UErrorCode err = U_ZERO_ERROR;
  int r = u_strCaseCompare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                           reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()),
                           U_COMPARE_CODE_POINT_ORDER, &err);
  // On an ICU error, the plain code-unit comparison is used instead, and it does not ignore case.
  if (U_FAILURE(err)) return a.compare(b);
  return r;
}

std::u16string FoldCase(std::u16string_view text) {
  std::u16string out(text.size(), u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                    reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                                    U_FOLD_CASE_DEFAULT, &err);
    // Folding can lengthen text, since one character may fold to two. ICU then reports the length
    // it needs; the buffer is resized and the second attempt fits.
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(n));
      continue;
    }
    if (U_FAILURE(err)) return std::u16string(text);
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  return std::u16string(text);
}

}  // namespace ztext
