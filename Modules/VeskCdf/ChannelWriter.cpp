#include "ChannelWriter.h"

#include <tuple>
#include <utility>

#include "Text/PercentEncode.h"
#include "Text/Unseen.h"

namespace zelmar::channel {

namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";

class Lines {
 public:
  explicit Lines(const QuoteFn& quote) : quote_(quote) {}
  // The quoted value, with TAB, CR and LF as character references (a reader turns them into
  // blanks when they stand as they are).
  std::u16string Q(const std::u16string& value) const {
    std::u16string quoted = quote_(value), out;
    out.reserve(quoted.size());
    for (char16_t c : quoted) {
      switch (c) {
        case u'\t': out += u"&#9;"; break;
        case u'\n': out += u"&#10;"; break;
        case u'\r': out += u"&#13;"; break;
        default: out += c;
      }
    }
    return out;
  }
  void Add(int indent, const std::u16string& text) {
    if (!first_) out_ += kLineEnd;
    first_ = false;
    out_.append(static_cast<std::size_t>(indent), u' ');
    out_ += text;
  }
  void Element(int indent, std::u16string_view name, const std::u16string& text) {
    std::u16string n(name);
    Add(indent, u"<" + n + u">" + EscapeElementText(text) + u"</" + n + u">");
  }
  void Logo(int indent, const std::u16string& href, const char16_t* style) {
    Add(indent, u"<LOGO HREF=" + Q(href) + u" STYLE=" + Q(style) + u"/>");
  }
  void Schedule(int indent, const std::u16string& day) {
    Add(indent, u"<SCHEDULE>");
    Add(indent + 2, u"<INTERVALTIME DAY=" + Q(day) + u"/>");
    Add(indent, u"</SCHEDULE>");
  }
  std::u16string Take() { return std::move(out_); }

 private:
  const QuoteFn& quote_;
  std::u16string out_;
  bool first_ = true;
};

// A login is written only with its four fields filled.
bool HasLogin(const ChannelDescription& c) {
  return !c.domain.empty() && !c.password.empty() && !c.method.empty() && !c.user.empty();
}

// Parts of a path, "." and empty ones skipped, ".." taking back the part before it.
std::vector<std::u16string_view> Parts(std::u16string_view path) {
  std::vector<std::u16string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'/', start);
    if (end == std::u16string_view::npos) end = path.size();
    std::u16string_view part = path.substr(start, end - start);
    if (part == u"..") {
      if (!out.empty() && out.back() != u"..")
        out.pop_back();
      else
        out.push_back(part);
    } else if (!part.empty() && part != u".") {
      out.push_back(part);
    }
    start = end + 1;
  }
  return out;
}

}  // namespace

std::u16string EscapeElementText(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    switch (const char16_t c = text[i]) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'\r':
        out += u"\r\n";
        if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        break;
      case u'\n': out += u"\r\n"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

// The first character of the text that XML 1.0 cannot carry, if any.
std::optional<char32_t> Uncarried(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) return c;
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        ++i;  // a pair: one character beyond the BMP
        continue;
      }
      return c;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) return c;
  }
  return std::nullopt;
}

}  // namespace

std::optional<UncarriedCharacter> FindUncarriedCharacter(const ChannelDescription& c, std::u16string_view baseUrl) {
  using F = ChannelField;
  std::vector<std::tuple<F, int, std::u16string_view>> fields{{F::WebRoot, 0, baseUrl}, {F::Channel, 0, c.href},
                                                              {F::Title, 0, c.title},   {F::Logo, 0, c.logo},
                                                              {F::Icon, 0, c.icon},     {F::Abstract, 0, c.abstract}};
  if (c.scheduled && c.everyNDays) fields.emplace_back(F::Days, 0, c.days);
  if (HasLogin(c)) {
    for (auto [field, text] :
         {std::pair{F::Domain, &c.domain}, {F::Method, &c.method}, {F::User, &c.user}, {F::Password, &c.password}})
      fields.emplace_back(field, 0, *text);
  }
  int n = 0;
  for (const ChannelItem& item : c.items) {
    ++n;
    for (auto [field, text] : {std::pair{F::ItemHref, &item.href},
                               {F::ItemTitle, &item.title},
                               {F::ItemLogo, &item.logo},
                               {F::ItemIcon, &item.icon},
                               {F::ItemAbstract, &item.abstract},
                               {F::ItemUsage, &item.usage},
                               {F::ItemDays, &item.days}})
      fields.emplace_back(field, n, *text);
  }
  for (auto [field, item, text] : fields)
    if (auto code = Uncarried(text)) return UncarriedCharacter{field, item, *code};
  return std::nullopt;
}

std::u16string WebRootUrl(std::u16string_view root) {
  auto startsWith = [&](std::u16string_view scheme) {
    if (root.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      char16_t c = root[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      if (c != scheme[i]) return false;
    }
    return true;
  };
  if (startsWith(u"http://") || startsWith(u"https://")) return std::u16string(root);
  return u"http://" + std::u16string(root);
}

std::u16string BuildChannelText(const ChannelDescription& c, const std::u16string& baseUrl, const QuoteFn& quote) {
  Lines l(quote);
  l.Add(0, u"<?XML VERSION=" + l.Q(u"1.0") + u" ENCODING=" + l.Q(u"UTF-8") + u"?>");
  l.Add(0, u"");
  l.Add(0, u"<CHANNEL HREF=" + l.Q(c.href) + u" BASE=" + l.Q(baseUrl) + u">");
  if (!c.title.empty()) l.Element(2, u"TITLE", c.title);
  if (!c.logo.empty()) l.Logo(2, c.logo, u"IMAGE");
  if (!c.icon.empty()) l.Logo(2, c.icon, u"ICON");
  if (!c.abstract.empty()) l.Element(2, u"ABSTRACT", c.abstract);
  if (c.scheduled) l.Schedule(2, c.everyNDays ? c.days : u"1");
  if (HasLogin(c)) {
    l.Add(2, u"<LOGIN DOMAIN=" + l.Q(c.domain) + u" METHOD=" + l.Q(c.method) + u" USER=" + l.Q(c.user) + u" PASS=" +
                 l.Q(c.password) + u"/>");
  }
  for (const ChannelItem& item : c.items) {
    l.Add(0, u"");
    l.Add(2, u"<ITEM HREF=" + l.Q(item.href) + u">");
    if (!item.title.empty()) l.Element(4, u"TITLE", item.title);
    if (!item.logo.empty()) l.Logo(4, item.logo, u"IMAGE");
    if (!item.icon.empty()) l.Logo(4, item.icon, u"ICON");
    if (!item.abstract.empty()) l.Element(4, u"ABSTRACT", item.abstract);
    if (!item.usage.empty()) l.Add(4, u"<USAGE VALUE=" + l.Q(item.usage) + u"></USAGE>");
    if (!item.days.empty()) l.Schedule(4, item.days);
    l.Add(2, u"</ITEM>");
  }
  l.Add(0, u"</CHANNEL>");
  return l.Take();
}

namespace {

// What a path carries into an address as it is: the visible ASCII signs but those that would end
// the path or change it ("#", "?", "%") and those an address never holds as they are
// (" < > \ ^ ` { | }"), and the characters of other scripts that an internationalised address
// holds. Everything else is encoded: blanks of every kind and every character nobody sees
// (ztext::Unseen: controls, line and paragraph separators, bidirectional controls, zero widths, the
// byte-order mark, non-characters), private-use characters and the bytes of a name that is not
// UTF-8. The programs that fetch an address refuse one with a blank, and one with a character
// nobody sees is not the address it looks.
bool StaysInUrlPath(char32_t c) {
  if (c < 0x80)
    return c > 0x20 && c < 0x7F &&
           std::u16string_view(u"#?%\"<>\\^`{|}").find(static_cast<char16_t>(c)) == std::u16string_view::npos;
  const bool international = (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
                             (c >= 0xFDF0 && c <= 0xFFEF) || (c >= 0x10000 && c < 0xE0000 && (c & 0xFFFE) != 0xFFFE) ||
                             (c >= 0xE1000 && c <= 0xEFFFD);
  return international && !ztext::IsUnseen(c, ztext::Unseen::InvisibleOrBlank);
}

}  // namespace

std::u16string UrlPathText(std::u16string_view path) { return ztext::PercentEncode(path, StaysInUrlPath); }

std::optional<std::u16string> LocalPathToUrl(std::u16string_view path, std::u16string_view baseFolder,
                                             std::u16string_view httpRoot) {
  bool pathAbsolute = !path.empty() && path.front() == u'/';
  bool baseAbsolute = !baseFolder.empty() && baseFolder.front() == u'/';
  if (baseFolder.empty() || pathAbsolute != baseAbsolute) return std::nullopt;
  auto file = Parts(path);
  auto base = Parts(baseFolder);
  if (file.size() <= base.size()) return std::nullopt;
  for (std::size_t i = 0; i < base.size(); ++i)
    if (file[i] != base[i]) return std::nullopt;
  for (std::size_t i = base.size(); i < file.size(); ++i)
    if (file[i] == u"..") return std::nullopt;

  std::u16string url = WebRootUrl(httpRoot);
  std::size_t scheme = url.find(u"://");
  std::size_t keep = scheme == std::u16string::npos ? 0 : scheme + 3;
  while (url.size() > keep && url.back() == u'/') url.pop_back();
  for (std::size_t i = base.size(); i < file.size(); ++i) {
    url += u'/';
    url += UrlPathText(file[i]);
  }
  return url;
}

}  // namespace zelmar::channel
