#include "LineEnds.h"

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelmar::converter {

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

namespace {

// Which of NUL, CR and LF occur in the bytes: one pass, the three looked for together.
void FindNulCrLf(const char* p, std::size_t n, bool* nul, bool* cr, bool* lf) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), crV = _mm_set1_epi8('\r'), lfV = _mm_set1_epi8('\n');
  // In blocks of 4 KB, so that a NUL ends the search soon after it.
  while (i + 64 <= n) {
    __m128i z = zero, c = zero, l = zero;
    const std::size_t stop = std::min(n - 63, i + 4096);
    for (; i < stop; i += 64) {
      for (int k = 0; k < 4; ++k) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
        z = _mm_or_si128(z, _mm_cmpeq_epi8(v, zero));
        c = _mm_or_si128(c, _mm_cmpeq_epi8(v, crV));
        l = _mm_or_si128(l, _mm_cmpeq_epi8(v, lfV));
      }
    }
    *nul |= _mm_movemask_epi8(z) != 0;
    *cr |= _mm_movemask_epi8(c) != 0;
    *lf |= _mm_movemask_epi8(l) != 0;
    if (*nul) return;
  }
#endif
  for (; i < n; ++i) {
    char b = p[i];
    *nul |= b == '\0';
    *cr |= b == '\r';
    *lf |= b == '\n';
  }
}

}  // namespace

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
  bool nul = false;
  FindNulCrLf(piece.data(), piece.size(), &nul, &info_.hasCr, &info_.hasLf);
  if (nul) info_.isText = false;
}

LineEndInfo ScanLineEnds(std::string_view text) {
  LineEndScanner s;
  s.Feed(text);
  return s.Info();
}

namespace {

// Output room kept free past the buffer's nominal size: one block of 64 input bytes gives at most
// 128 output bytes, and every run is copied as a whole 64-byte store (up to 64 bytes past its end).
constexpr std::size_t kSlack = 256;

// Loads 64 bytes at p into blk and returns the masks of its CR and LF bytes (bit i: byte i). With
// `from` non-zero, every byte equal to `from` in blk becomes `to`.
inline void LoadBlock(const char* p, char* blk, std::uint64_t* crMask, std::uint64_t* lfMask, std::uint64_t* nulMask,
                      char from, char to) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), zero = _mm_setzero_si128();
  const __m128i fromV = _mm_set1_epi8(from), flip = _mm_set1_epi8(static_cast<char>(from ^ to));
  std::uint64_t c = 0, l = 0, z = 0;
  for (int k = 0; k < 4; ++k) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    c |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)))) << (16 * k);
    l |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))) << (16 * k);
    z |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))) << (16 * k);
    if (from) v = _mm_xor_si128(v, _mm_and_si128(_mm_cmpeq_epi8(v, fromV), flip));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(blk + 16 * k), v);
  }
  *crMask = c;
  *lfMask = l;
  *nulMask = z;
#else
  std::uint64_t c = 0, l = 0, z = 0;
  for (int i = 0; i < 64; ++i) {
    char b = p[i];
    if (b == '\r') c |= std::uint64_t{1} << i;
    if (b == '\n') l |= std::uint64_t{1} << i;
    if (b == '\0') z |= std::uint64_t{1} << i;
    blk[i] = (from && b == from) ? to : b;
  }
  *crMask = c;
  *lfMask = l;
  *nulMask = z;
#endif
}

// A fixed-size copy the compiler turns into a few vector moves.
inline void Copy64(char* out, const char* in) { std::memcpy(out, in, 64); }

}  // namespace

LineEndConverter::LineEndConverter(std::int32_t target, OutputSink& sink, std::size_t chunk)
    : toDos_(target == kDos),
      endChar_(target == kMac ? '\r' : '\n'),
      sink_(sink),
      cap_(std::max<std::size_t>(chunk, 16)),
      buf_(new char[cap_ + kSlack]) {}

LineEndConverter::~LineEndConverter() = default;

bool LineEndConverter::Flush(std::size_t inputDone) {
  if (!failed_ && !sink_.Put(buf_.get(), used_, inputDone)) failed_ = true;
  used_ = 0;
  return !failed_;
}

bool LineEndConverter::Feed(std::string_view piece) {
  if (failed_) return false;
  const char* d = piece.data();
  const std::size_t n = piece.size();
  // Towards Unix or Mac every CR and LF becomes the one line-end byte and the LF of each CR LF
  // is dropped; towards DOS each remaining CR or LF becomes CR LF.
  const char from = toDos_ ? 0 : endChar_ == '\n' ? '\r' : '\n';
  alignas(64) char blk[128] = {};
  alignas(64) char tail[64];
  char* const buf = buf_.get();
  std::size_t used = used_;
  for (std::size_t base = 0; base < n; base += 64) {
    if (used >= cap_) {
      used_ = used;
      if (!Flush(consumed_ + base)) return false;
      used = 0;
    }
    const std::size_t len = std::min<std::size_t>(64, n - base);
    const char* src = d + base;
    if (len < 64) {
      std::memset(tail, 0, sizeof tail);
      std::memcpy(tail, src, len);
      src = tail;
    }
    std::uint64_t cr, lf, nul;
    LoadBlock(src, blk, &cr, &lf, &nul, from, endChar_);
    const std::uint64_t live = len == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << len) - 1;
    seenCr_ |= cr;
    seenLf_ |= lf;
    seenNul_ |= nul & live;
    const std::uint64_t pair = lf & ((cr << 1) | prevCr_);  // LFs closing a CR LF
    prevCr_ = (cr >> (len - 1)) & 1;
    char* out = buf + used;
    if (!toDos_) {
      if (pair == 0) {
        Copy64(out, blk);
        used += len;
        continue;
      }
      std::size_t s = 0;
      for (std::uint64_t m = pair; m; m &= m - 1) {
        std::size_t q = static_cast<std::size_t>(__builtin_ctzll(m));
        Copy64(out, blk + s);
        out += q - s;
        s = q + 1;
      }
      Copy64(out, blk + s);
      out += len - s;
    } else {
      const std::uint64_t ends = (cr | lf) & ~pair;
      if ((ends | pair) == 0) {
        Copy64(out, blk);
        used += len;
        continue;
      }
      std::size_t s = 0;
      for (std::uint64_t m = ends | pair; m; m &= m - 1) {
        std::size_t q = static_cast<std::size_t>(__builtin_ctzll(m));
        Copy64(out, blk + s);
        out += q - s;
        if ((pair >> q) & 1) {
          s = q + 1;
          continue;
        }
        out[0] = '\r';
        out[1] = '\n';
        out += 2;
        s = q + 1;
      }
      Copy64(out, blk + s);
      out += len - s;
    }
    used = static_cast<std::size_t>(out - buf);
  }
  used_ = used;
  consumed_ += n;
  return true;
}

bool LineEndConverter::Finish() { return Flush(consumed_); }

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

}  // namespace zelmar::converter
