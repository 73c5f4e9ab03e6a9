#include "LineEnds.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace zconv {

bool LineEndInfo::NeedsChange(std::int32_t target) const {
  if (!isText) return false;
  switch (target) {
    case kUnix: return hasCr;
    case kMac: return hasLf;
    case kDos: return Format() != kDos;
    default: return false;
  }
}

bool StartsWithWideBom(std::string_view head) {
  auto starts = [&](std::string_view bom) { return head.substr(0, bom.size()) == bom; };
  using namespace std::string_view_literals;
  return starts("\xFF\xFE"sv) || starts("\xFE\xFF"sv) || starts("\x00\x00\xFE\xFF"sv);
}

void LineEndScanner::Feed(std::string_view piece) {
  if (!info_.isText || piece.empty()) return;
  if (!headDone_) {
    head_.append(piece.substr(0, 4 - head_.size()));
    if (head_.size() >= 4 || StartsWithWideBom(head_)) headDone_ = true;
    // A short file is judged on what it has; a longer one once four bytes are in.
    if (StartsWithWideBom(head_)) {
      info_.isText = false;
      return;
    }
  }
  if (std::memchr(piece.data(), '\0', piece.size())) {
    info_.isText = false;
    return;
  }
  if (!info_.hasCr) info_.hasCr = std::memchr(piece.data(), '\r', piece.size()) != nullptr;
  if (!info_.hasLf) info_.hasLf = std::memchr(piece.data(), '\n', piece.size()) != nullptr;
}

LineEndInfo ScanLineEnds(std::string_view text) {
  LineEndScanner s;
  s.Feed(text);
  return s.Info();
}

namespace {

// Copies runs and line ends into a fixed buffer and hands full buffers to the sink.
class Writer {
 public:
  Writer(OutputSink& sink, std::size_t chunk) : sink_(sink), cap_(std::max<std::size_t>(chunk, 16)), buf_(new char[cap_]) {}

  bool Run(const char* p, std::size_t n, std::size_t inputPos) {
    while (n > 0) {
      std::size_t room = cap_ - used_;
      if (room == 0) {
        // The part of the run not yet copied has not been consumed.
        if (!Flush(inputPos - n)) return false;
        room = cap_;
      }
      std::size_t k = std::min(room, n);
      std::memcpy(buf_.get() + used_, p, k);
      used_ += k;
      p += k;
      n -= k;
    }
    return true;
  }
  bool End(std::string_view lineEnd, std::size_t inputPos) {
    if (cap_ - used_ < lineEnd.size() && !Flush(inputPos)) return false;
    std::memcpy(buf_.get() + used_, lineEnd.data(), lineEnd.size());
    used_ += lineEnd.size();
    return true;
  }
  bool Flush(std::size_t inputDone) {
    bool ok = sink_.Put(buf_.get(), used_, inputDone);
    used_ = 0;
    return ok;
  }

 private:
  OutputSink& sink_;
  std::size_t cap_;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
};

const char* FindOr(const char* p, const char* end, char c) {
  auto q = static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)));
  return q ? q : end;
}

}  // namespace

bool ConvertLineEnds(std::string_view text, std::int32_t target, OutputSink& sink, std::size_t chunk) {
  if (!IsPlatform(target)) return false;
  Writer w(sink, chunk);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  auto pos = [&](const char* x) { return static_cast<std::size_t>(x - begin); };

  if (target == kUnix) {
    // LF stays; CR LF and a lone CR become LF.
    for (;;) {
      const char* q = FindOr(p, end, '\r');
      if (!w.Run(p, pos(q) - pos(p), pos(q))) return false;
      if (q == end) break;
      p = q + 1;
      if (p < end && *p == '\n') ++p;
      if (!w.End("\n", pos(p))) return false;
    }
  } else if (target == kMac) {
    // CR stays; the LF of a CR LF is dropped and a lone LF becomes CR.
    for (;;) {
      const char* q = FindOr(p, end, '\n');
      if (!w.Run(p, pos(q) - pos(p), pos(q))) return false;
      if (q == end) break;
      bool afterCr = q > begin && q[-1] == '\r';
      p = q + 1;
      if (!afterCr && !w.End("\r", pos(p))) return false;
    }
  } else {
    // CR LF stays; a lone CR and a lone LF become CR LF.
    const char* cr = FindOr(p, end, '\r');
    const char* lf = FindOr(p, end, '\n');
    for (;;) {
      const char* q = std::min(cr, lf);
      if (!w.Run(p, pos(q) - pos(p), pos(q))) return false;
      if (q == end) break;
      p = q + 1;
      if (q == cr && p < end && *p == '\n') ++p;
      if (!w.End("\r\n", pos(p))) return false;
      if (cr < p) cr = FindOr(p, end, '\r');
      if (lf < p) lf = FindOr(p, end, '\n');
    }
  }
  return w.Flush(text.size());
}

std::string ConvertLineEnds(std::string_view text, std::int32_t target) {
  if (!IsPlatform(target)) return std::string(text);
  struct StringSink : OutputSink {
    std::string out;
    bool Put(const char* d, std::size_t n, std::size_t) override {
      out.append(d, n);
      return true;
    }
  } sink;
  sink.out.reserve(text.size() + text.size() / 8);
  ConvertLineEnds(text, target, sink, 1 << 16);
  return std::move(sink.out);
}

const char16_t* FormatName(std::int32_t format) {
  switch (format) {
    case kDos: return u"Dos";
    case kMac: return u"Macintosh";
    default: return u"Unix";
  }
}

}  // namespace zconv
