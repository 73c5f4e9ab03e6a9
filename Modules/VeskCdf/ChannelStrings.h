// The channel library's text catalogue: every caption and message of its dialogs and of its
// writer, in French and English (ChannelStrings.def). The library keeps one catalogue whose
// language follows ActiveChannel.Language; the URL builder keeps one of its own.
#pragma once
#include <cstdint>
#include <string>

namespace zelmar::channel {

enum class ChannelText : int {
#define CDF_TEXT(name, french, english) name,
#include "ChannelStrings.def"
#undef CDF_TEXT
  Count_
};

inline constexpr int kChannelTextCount = static_cast<int>(ChannelText::Count_);

class ChannelStrings {
 public:
  // 1 selects French; every other value English.
  void SetLanguage(std::int32_t language) { language_ = language; }
  std::int32_t Language() const { return language_; }
  const std::u16string& Text(ChannelText id) const;
  // The entry's member name ("MG_CDF_WRITE_ERROR").
  static const char* Name(ChannelText id);

 private:
  std::int32_t language_ = 2;
};

}  // namespace zelmar::channel
