#include "LineEnds.h"

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Bit i set when byte i of the 64 at p is CR or LF.
inline std::uint64_t LineEndMask64(const char* p) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  std::uint64_t m = 0;
  for (int k = 0; k < 4; ++k) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
    m |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hit))) << (16 * k);
  }
  return m;
#else
  std::uint64_t m = 0;
  for (int i = 0; i < 64; ++i)
    if (p[i] == '\r' || p[i] == '\n') m |= std::uint64_t{1} << i;
  return m;
#endif
}

}  // namespace

LineEndConverter::LineEndConverter(std::int32_t target, OutputSink& sink, std::size_t chunk)
    : lineEnd_(target == kDos ? "\r\n" : target == kMac ? "\r" : "\n"),
      sink_(sink),
      cap_(std::max<std::size_t>(chunk, 16)),
      buf_(new char[cap_]) {}

LineEndConverter::~LineEndConverter() = default;

bool LineEndConverter::Flush() {
  if (!failed_ && !sink_.Put(buf_.get(), used_, consumed_ + pos_)) failed_ = true;
  used_ = 0;
  return !failed_;
}

bool LineEndConverter::Run(const char* p, std::size_t n) {
  while (cap_ - used_ < n) {
    std::size_t k = cap_ - used_;
    std::memcpy(buf_.get() + used_, p, k);
    used_ += k;
    p += k;
    n -= k;
    pos_ += k;
    if (!Flush()) return false;
  }
  std::memcpy(buf_.get() + used_, p, n);
  used_ += n;
  pos_ += n;
  return true;
}

bool LineEndConverter::End() {
  if (cap_ - used_ < lineEnd_.size() && !Flush()) return false;
  std::memcpy(buf_.get() + used_, lineEnd_.data(), lineEnd_.size());
  used_ += lineEnd_.size();
  return true;
}

bool LineEndConverter::Feed(std::string_view piece) {
  if (failed_) return false;
  const char* d = piece.data();
  const std::size_t n = piece.size();
  pos_ = 0;
  std::size_t p = 0;  // start of the run not yet copied
  if (skipLf_ && n > 0) {
    if (d[0] == '\n') p = pos_ = 1;
    skipLf_ = false;
  }
  alignas(16) char tail[64];
  for (std::size_t base = p; base < n; base += 64) {
    std::uint64_t m;
    if (n - base >= 64) {
      m = LineEndMask64(d + base);
    } else {
      std::memset(tail, 0, sizeof tail);
      std::memcpy(tail, d + base, n - base);
      m = LineEndMask64(tail);
    }
    while (m) {
      std::size_t q = base + static_cast<std::size_t>(__builtin_ctzll(m));
      m &= m - 1;
      if (q < p) continue;  // the LF of a CR LF already taken
      if (!Run(d + p, q - p)) return false;
      p = q + 1;
      if (d[q] == '\r') {
        if (p < n) {
          if (d[p] == '\n') ++p;
        } else {
          skipLf_ = true;
        }
      }
      pos_ = p;
      if (!End()) return false;
    }
  }
  if (!Run(d + p, n - p)) return false;
  consumed_ += n;
  pos_ = 0;
  return true;
}

bool LineEndConverter::Finish() { return Flush(); }

bool ConvertLineEnds(std::string_view text, std::int32_t target, OutputSink& sink, std::size_t chunk) {
  if (!IsPlatform(target)) return false;
  LineEndConverter c(target, sink, chunk);
  return c.Feed(text) && c.Finish();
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
