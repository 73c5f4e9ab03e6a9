// The rich text box, used only as a writer of plain-text files.
#pragma once
#include <cstdint>
#include <string>

#include "Control.h"

namespace zcontrols {

inline constexpr std::int16_t rtfRTF = 0;
inline constexpr std::int16_t rtfText = 1;

// How SaveFile turns the UTF-16 text into bytes: UTF-8, or one byte per character (characters
// 0 to 255 as they are, any other as "?"), which writes back unchanged the bytes that were read
// as one character each.
enum class TextEncoding { Utf8, Latin1 };

class RichTextBox : public Control {
 public:
  using Control::Control;
  const std::u16string& Text() const { return text_; }
  void SetText(std::u16string t) {
    text_ = std::move(t);
    NotifyChanged(*this);
  }
  // Writes Text verbatim (no line-end change) as plain text and replaces the file atomically
  // (zfiles::ReplaceFileContents): on failure the old file stays as it was and zcom::ComError 75 is
  // raised. Only rtfText is supported (error 380 otherwise).
  void SaveFile(const std::u16string& path, std::int16_t format = rtfText, TextEncoding encoding = TextEncoding::Utf8);

 private:
  std::u16string text_;
};

}  // namespace zcontrols
