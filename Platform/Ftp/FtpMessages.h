// The FTP client's own texts, in French and English (FtpMessages.def). A server's reply and the
// system's or the transfer library's reason that a text carries stay as they were written.
//
//   Say(Language::French, Message::Failed, {Say(Language::French, Message::WhatDownload, {"\"a\""}), reason})
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace zftp {

enum class Language { English, French };
// 1 is French, every other value English, as the libraries' Language properties count.
inline Language LanguageOf(std::int32_t value) { return value == 1 ? Language::French : Language::English; }

enum class Message : int {
#define FTP_MESSAGE(id, fr, en) id,
#include "Ftp/FtpMessages.def"
#undef FTP_MESSAGE
};

// A text of a table in both languages.
struct BilingualText {
  const char* french;
  const char* english;
  std::string_view In(Language language) const { return language == Language::French ? french : english; }
};

// The text of `id` in `language`, "{N}" replaced by the Nth of `values` (UTF-8).
std::string Say(Language language, Message id, std::initializer_list<std::string> values = {});
// `pattern` with "{N}" (one digit) replaced by the Nth of `values`; other text is copied.
std::string Fill(std::string_view pattern, std::span<const std::string> values);

}  // namespace zftp
