#include "ChannelWriter.h"

namespace zelmar::channel {

namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";

class Lines {
 public:
  explicit Lines(const QuoteFn& quote) : quote_(quote) {}
  std::u16string Q(const std::u16string& value) const { return quote_(value); }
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
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      default: out += c;
    }
  }
  return out;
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
  if (!c.domain.empty() && !c.password.empty() && !c.method.empty() && !c.user.empty()) {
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

std::u16string UrlPathText(std::u16string_view path) {
  static const char16_t* const kHex = u"0123456789ABCDEF";
  std::u16string out;
  out.reserve(path.size());
  auto encodeByte = [&](unsigned byte) {
    out += u'%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  };
  for (char16_t c : path) {
    if (c >= 0xDC80 && c <= 0xDCFF) {
      encodeByte(c - 0xDC00);  // a byte of a name that is not UTF-8, kept as it is on disk
    } else if (c < 0x20 || c == 0x7F || c == u'#' || c == u'?' || c == u'%' || c == u'\\') {
      encodeByte(c);
    } else if (c >= 0x80 && c <= 0x9F) {
      encodeByte(0xC0 | (c >> 6));  // a C1 control, as its UTF-8 bytes
      encodeByte(0x80 | (c & 0x3F));
    } else {
      out += c;
    }
  }
  return out;
}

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

  std::u16string url(httpRoot);
  if (url.find(u"http://") == std::u16string::npos) url = u"http://" + url;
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
