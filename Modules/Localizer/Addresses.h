// The maker's web addresses and the product's copyright line (string literals, so that the
// catalogue lists can join them with other literals).
#pragma once

#define VX_URL_HOME_FR u"http://www.zelmar.example/fr/"
#define VX_URL_HOME_EN u"http://www.zelmar.example/en/"
#define VX_URL_PRODUCTS_FR u"http://www.zelmar.example/fr/produits.html"
#define VX_URL_PRODUCTS_EN u"http://www.zelmar.example/en/products.html"
// French: the product's download page; English: the product's own page.
#define VX_URL_DOWNLOAD_FR u"http://www.zelmar.example/fr/telechargement.html"
#define VX_URL_PRODUCT_EN u"http://www.zelmar.example/en/varnel/"
// The product page that the credit line of generated documents links to, in French.
#define VX_URL_PRODUCT_FR u"http://www.zelmar.example/fr/varnel/"

#define VX_COPYRIGHT u"Copyright \u00A9 1997-1998 Zelmar Software"
