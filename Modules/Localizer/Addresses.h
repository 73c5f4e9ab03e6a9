// The maker's web addresses and the product's copyright line.
#pragma once
#include <string_view>

namespace zelmar::localizer {

inline constexpr std::u16string_view kUrlHomeFr = u"http://www.zelmar.example/fr/";
inline constexpr std::u16string_view kUrlHomeEn = u"http://www.zelmar.example/en/";
inline constexpr std::u16string_view kUrlProductsFr = u"http://www.zelmar.example/fr/produits.html";
inline constexpr std::u16string_view kUrlProductsEn = u"http://www.zelmar.example/en/products.html";
// French: the product's download page; English: the product's own page.
inline constexpr std::u16string_view kUrlDownloadFr = u"http://www.zelmar.example/fr/telechargement.html";
inline constexpr std::u16string_view kUrlProductEn = u"http://www.zelmar.example/en/varnel/";
// The product page that the credit line of generated documents links to, in French.
inline constexpr std::u16string_view kUrlProductFr = u"http://www.zelmar.example/fr/varnel/";

// The about box's copyright entry, and the copyright line it ends with.
inline constexpr std::u16string_view kCopyrightEntry = u" - Copyright \u00A9 1997-1998 Zelmar Software";
inline constexpr std::u16string_view kCopyright = kCopyrightEntry.substr(3);

}  // namespace zelmar::localizer
