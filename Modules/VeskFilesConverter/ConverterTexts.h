// The converter's own texts in French and English, one table (ConverterTexts.def): what its windows
// say, and why a file was not converted or was left out.
#pragma once
#include <string_view>

namespace zelmar::converter {

// The language of the texts.
enum class TextLanguage { English, French };

enum class ConverterText : int {
#define CONVERTER_TEXT(id, fr, en) id,
#include "ConverterTexts.def"
#undef CONVERTER_TEXT
};

// The text `id` in `language`, UTF-8.
std::string_view TextOf(ConverterText id, TextLanguage language);

}  // namespace zelmar::converter
