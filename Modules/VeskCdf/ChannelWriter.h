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
// nothing is trimmed. Element texts are written as XML character data (& < > escaped, every line
// break as CR LF); every attribute value, the fixed ones included, goes through `quote`, which
// returns it as a complete quoted attribute value, and a TAB, CR or LF in it is then written as a
// character reference, so that readers keep it. Characters XML 1.0 cannot carry at all are not
// the builder's to handle: FindUncarriedCharacter finds them before a file is built.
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

// The text as XML character data: "&", "<" and ">" as entity references, each line break (CR LF,
// a lone CR or a lone LF) as CR LF, the rest unchanged.
std::u16string EscapeElementText(std::u16string_view text);

// The fields of a channel, for naming the one that cannot be written.
enum class ChannelField {
  WebRoot,
  Channel,
  Title,
  Logo,
  Icon,
  Abstract,
  Days,
  Domain,
  Method,
  User,
  Password,
  ItemHref,
  ItemTitle,
  ItemLogo,
  ItemIcon,
  ItemAbstract,
  ItemUsage,
  ItemDays
};
struct UncarriedCharacter {
  ChannelField field;
  int item;       // 1-based for an item's field, 0 otherwise
  char32_t code;  // the character (a lone surrogate as its own code)
};
// The first field written to the file, in its order (the web root, that is the base URL, first;
// the login's fields only when the login is written), holding a
// character that XML 1.0 cannot carry even as a character reference: a C0 control other than TAB,
// LF and CR, U+FFFE, U+FFFF or a surrogate without its pair. Nothing when every field can be written.
std::optional<UncarriedCharacter> FindUncarriedCharacter(const ChannelDescription& channel,
                                                         std::u16string_view baseUrl);

// The web root as an address: as given when it begins with "http://" or "https://" (any case),
// else with "http://" in front ("www.example.org" -> "http://www.example.org").
std::u16string WebRootUrl(std::u16string_view root);

// A path below the site folder as it goes into an address: "/" stays the separator; "#", "?" and
// "%" (which would end the path or change it), what an address never holds as it is (blanks of
// every kind, " < > \ ^ ` { | }), control characters, line separators, bidirectional controls and
// the bytes of a name that is not UTF-8 are percent-encoded (%XX, upper case). Letters of every
// script stay, as an internationalised address holds them.
std::u16string UrlPathText(std::u16string_view path);

// The URL of a file below the site folder: the web root (through WebRootUrl), one "/" (the
// root's own trailing ones dropped), then the file's path below the folder with "/" between its parts, each
// part as UrlPathText gives it. The
// paths compare part by part ("/" separates; empty and "." parts are skipped, ".." goes up), so
// a trailing "/" on the folder changes nothing. Nothing (nullopt) when the path is not inside
// the folder.
std::optional<std::u16string> LocalPathToUrl(std::u16string_view path, std::u16string_view baseFolder,
                                             std::u16string_view httpRoot);

}  // namespace zelmar::channel
