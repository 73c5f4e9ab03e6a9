// The channel definition file, built as text: what the channel dialog describes (channel,
// schedule, login, items) becomes the lines of the file, and the channel file's local path
// becomes the channel's base URL. No windows here: the dialogs fill a ChannelDescription and
// the class saves the text (ChannelFile.cpp).
//
//   ChannelDescription c;
//   c.href = u"http://R/index.htm";
//   c.title = u"News";
//   auto base = LocalPathToUrl(u"/site/news.cdf", u"/site", u"http://R");   // "http://R/news.cdf"
//   std::u16string text = BuildChannelText(c, *base, quote);                  // CR LF line ends
//
// Layout of the text: the declaration, an empty line, <CHANNEL HREF BASE>, then (2 blanks in)
// the filled ones of TITLE, LOGO (IMAGE), LOGO (ICON), ABSTRACT, SCHEDULE with INTERVALTIME
// (4 blanks in), LOGIN (only with all four fields filled); then for each item an empty line and
// an ITEM block (its elements 4 blanks in, its INTERVALTIME 6); last </CHANNEL> with no line end.
// Element and attribute names are in capitals. A field counts as filled when it is not empty;
// nothing is trimmed. Element texts are written as XML character data (& < > escaped, line
// breaks kept); every attribute value, the fixed ones included, goes through `quote`, which
// returns it as a complete quoted attribute value.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmar::channel {

struct ChannelItem {
  std::u16string href;
  std::u16string title;
  std::u16string logo;
  std::u16string icon;
  std::u16string abstract;
  std::u16string usage;  // "", "Channel", "Email", "DesktopComponent" or "ScreenSaver"
  std::u16string days;   // "" when the item has no schedule
};

struct ChannelDescription {
  std::u16string href;
  std::u16string title;
  std::u16string logo;
  std::u16string icon;
  std::u16string abstract;
  bool scheduled = false;
  bool everyNDays = true;  // DAY is `days` when true, "1" (daily) when false
  std::u16string days;
  std::u16string domain;
  std::u16string method;
  std::u16string user;
  std::u16string password;  // written in clear: it is what the format carries
  std::vector<ChannelItem> items;
};

using QuoteFn = std::function<std::u16string(const std::u16string&)>;

// The whole file as text with CR LF line ends; `baseUrl` is the channel's BASE.
std::u16string BuildChannelText(const ChannelDescription& channel, const std::u16string& baseUrl, const QuoteFn& quote);

// The text as XML character data: "&", "<" and ">" as entity references, the rest unchanged.
std::u16string EscapeElementText(std::u16string_view text);

// A path below the site folder as it goes into an address: "/" stays the separator; "#", "?",
// "%" and "\" (which would end the path or change it), control characters and the bytes of a
// name that is not UTF-8 are percent-encoded (%XX, upper case). Blanks and other letters stay.
std::u16string UrlPathText(std::u16string_view path);

// The URL of a file below the site folder: the web root (with "http://" put in front when it
// holds none), one "/", then the file's path below the folder with "/" between its parts, each
// part as UrlPathText gives it. The
// paths compare part by part ("/" separates; empty and "." parts are skipped, ".." goes up), so
// a trailing "/" on the folder changes nothing. Nothing (nullopt) when the path is not inside
// the folder.
std::optional<std::u16string> LocalPathToUrl(std::u16string_view path, std::u16string_view baseFolder,
                                             std::u16string_view httpRoot);

}  // namespace zelmar::channel
