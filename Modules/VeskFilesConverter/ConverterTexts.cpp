/*
 * Builds one table from ConverterTexts.def holding each text in French and English, and looks a
 * text up by its id.
 */
#include "ConverterTexts.h"

namespace zelmar::converter {

namespace {

struct Entry {
  std::string_view french;
  std::string_view english;
};

constexpr Entry kTexts[] = {
#define CONVERTER_TEXT(id, fr, en) {fr, en},
#include "ConverterTexts.def"
#undef CONVERTER_TEXT
};

}  // namespace

std::string_view TextOf(ConverterText id, TextLanguage language) {
  // The enum and this table are built from the same .def file in the same order, so an id's number
  // is its row.
  const Entry& e = kTexts[static_cast<int>(id)];
  return language == TextLanguage::French ? e.french : e.english;
}

}  // namespace zelmar::converter
