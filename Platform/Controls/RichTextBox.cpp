/*
 * Turns the box's UTF-16 text into bytes in the chosen encoding and writes them by atomic file
 * replacement.
 */
#include "RichTextBox.h"

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Files/FileSystem.h"

namespace zcontrols {

void RichTextBox::SaveFile(const std::u16string& path, std::int16_t format, TextEncoding encoding) {
  if (format != rtfText) throw zcom::ComError(380, "Invalid property value");
  std::string bytes;
  if (encoding == TextEncoding::Utf8) {
    bytes = zcom::Utf16ToUtf8(text_);
  } else {
    bytes.reserve(text_.size());
    // Per code unit: U+00E9 gives byte 0xE9; U+20AC gives '?'.
    for (char16_t c : text_) bytes.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  }
  zfiles::ReplaceFileContents(path, bytes);
}

}  // namespace zcontrols
