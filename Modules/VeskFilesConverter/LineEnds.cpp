#include "LineEnds.h"

#include <algorithm>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZELMAR_WIDE_VECTORS 1
#else
#define ZELMAR_WIDE_VECTORS 0
#endif

namespace zelmar::converter {

namespace {

// The 64-byte vector instructions (compress, expand, one mask per compare) where the processor has
// them, asked once; tests can turn them off to check the portable path.
bool& WideVectorsWanted() {
  static bool wanted = true;
  return wanted;
}

bool WideVectors() {
#if ZELMAR_WIDE_VECTORS
  static const bool present = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                              __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
  return present && WideVectorsWanted();
#else
  return false;
#endif
}

// The n low bits set (n at most 64).
constexpr std::uint64_t LowBits(std::size_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

// What the conversion carries from one block to the next.
struct BlockState {
  bool toDos;
  char endChar;
  std::uint64_t prevCr, seenCr, seenLf, seenNul;
};

}  // namespace

namespace hooks {
bool UseWideVectors(bool on) {
  WideVectorsWanted() = on;
  return WideVectors();
}
}  // namespace hooks

std::optional<LineEnd> LineEndOf(std::int32_t platform) {
  switch (platform) {
    case static_cast<std::int32_t>(LineEnd::Dos): return LineEnd::Dos;
    case static_cast<std::int32_t>(LineEnd::Unix): return LineEnd::Unix;
    case static_cast<std::int32_t>(LineEnd::Mac): return LineEnd::Mac;
    default: return std::nullopt;
  }
}

bool LineEndInfo::NeedsChange(LineEnd target) const {
  if (!isText) return false;
  switch (target) {
    case LineEnd::Unix: return hasCr;
    case LineEnd::Mac: return hasLf;
    case LineEnd::Dos: return Format() != LineEnd::Dos;
  }
  return false;
}

bool StartsWithWideBom(std::string_view head) {
  auto starts = [&](std::string_view bom) { return head.substr(0, bom.size()) == bom; };
  using namespace std::string_view_literals;
  return starts("\xFF\xFE"sv) || starts("\xFE\xFF"sv) || starts("\x00\x00\xFE\xFF"sv);
}

namespace {

#if ZELMAR_WIDE_VECTORS
// FindNulCrLf with 64-byte vectors: the smallest byte, the smallest byte XOR CR and the smallest
// byte XOR LF over a block are 0 when the block holds a NUL, a CR, an LF.
__attribute__((target("avx512f,avx512bw"))) std::size_t FindNulCrLfWide(const char* p, std::size_t n, bool* nul,
                                                                        bool* cr, bool* lf) {
  const __m512i crV = _mm512_set1_epi8('\r'), lfV = _mm512_set1_epi8('\n');
  std::size_t i = 0;
  while (i + 64 <= n) {
    __m512i z = _mm512_set1_epi8(-1), c = z, l = z;
    const std::size_t stop = std::min(n - 63, i + 4096);
    for (; i < stop; i += 64) {
      const __m512i v = _mm512_loadu_si512(p + i);
      z = _mm512_min_epu8(z, v);
      c = _mm512_min_epu8(c, _mm512_xor_si512(v, crV));
      l = _mm512_min_epu8(l, _mm512_xor_si512(v, lfV));
    }
    const __m512i zero = _mm512_setzero_si512();
    *nul |= _mm512_cmpeq_epi8_mask(z, zero) != 0;
    *cr |= _mm512_cmpeq_epi8_mask(c, zero) != 0;
    *lf |= _mm512_cmpeq_epi8_mask(l, zero) != 0;
    if (*nul) break;
  }
  return i;
}
#endif

// Which of NUL, CR and LF occur in the bytes: one pass, the three looked for together.
void FindNulCrLf(const char* p, std::size_t n, bool* nul, bool* cr, bool* lf) {
  std::size_t i = 0;
#if ZELMAR_WIDE_VECTORS
  if (WideVectors()) {
    i = FindNulCrLfWide(p, n, nul, cr, lf);
    if (*nul) return;
  }
#endif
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

namespace {

// Copies the input from `p` (n bytes, a whole number of blocks but for the last), converting, into
// buf + *used until *used reaches `cap` or the input is done; answers the input bytes taken.
std::size_t ConvertBlocks(const char* d, std::size_t n, char* buf, std::size_t* usedIo, std::size_t cap,
                          BlockState& st) {
  const char from = st.toDos ? 0 : st.endChar == '\n' ? '\r' : '\n';
  alignas(64) char blk[128] = {};
  alignas(64) char tail[64];
  std::size_t used = *usedIo;
  std::size_t base = 0;
  for (; base < n && used < cap; base += 64) {
    const std::size_t len = std::min<std::size_t>(64, n - base);
    const char* src = d + base;
    if (len < 64) {
      std::memset(tail, 0, sizeof tail);
      std::memcpy(tail, src, len);
      src = tail;
    }
    std::uint64_t cr, lf, nul;
    LoadBlock(src, blk, &cr, &lf, &nul, from, st.endChar);
    const std::uint64_t live = LowBits(len);
    st.seenCr |= cr;
    st.seenLf |= lf;
    st.seenNul |= nul & live;
    const std::uint64_t pair = lf & ((cr << 1) | st.prevCr);  // LFs closing a CR LF
    st.prevCr = (cr >> (len - 1)) & 1;
    char* out = buf + used;
    if (!st.toDos) {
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
  *usedIo = used;
  return std::min(base, n);
}

#if ZELMAR_WIDE_VECTORS
#define ZELMAR_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi2")))

// Towards DOS, up to 32 bytes (already compressed, every CR and LF made LF) of `v`'s low half:
// each byte marked in `ends` becomes CR LF. Stores 64 bytes at out, answers the bytes that count.
ZELMAR_WIDE_TARGET inline std::size_t ExpandEnds(__m512i v, std::uint32_t count, std::uint32_t ends, char* out) {
  if (ends == 0) {
    _mm512_storeu_si512(out, v);
    return count;
  }
  // Two output slots per input byte: the even one holds the CR put before a line end, the odd one
  // the byte itself; the expand mask marks which of the slots in use hold input bytes.
  const std::uint64_t slots = _pdep_u64(ends, 0x5555555555555555ull) | _pdep_u64(LowBits(count), 0xAAAAAAAAAAAAAAAAull);
  const std::uint64_t bytes = _pext_u64(0xAAAAAAAAAAAAAAAAull, slots);
  const std::uint32_t len = count + static_cast<std::uint32_t>(__builtin_popcount(ends));
  __m512i o = _mm512_maskz_expand_epi8(bytes, v);
  o = _mm512_mask_mov_epi8(o, ~bytes & LowBits(len), _mm512_set1_epi8('\r'));
  _mm512_storeu_si512(out, o);
  return len;
}

// ConvertBlocks with 64-byte vectors: the masks of one compare each, the line ends dropped or
// doubled by compress and expand instead of a copy per line.
ZELMAR_WIDE_TARGET std::size_t ConvertBlocksWide(const char* d, std::size_t n, char* buf, std::size_t* usedIo,
                                                 std::size_t cap, BlockState& st) {
  const __m512i crV = _mm512_set1_epi8('\r'), lfV = _mm512_set1_epi8('\n'), zero = _mm512_setzero_si512();
  const __m512i endV = _mm512_set1_epi8(st.endChar);
  std::size_t used = *usedIo;
  std::size_t base = 0;
  for (; base < n && used < cap; base += 64) {
    const std::size_t len = std::min<std::size_t>(64, n - base);
    const std::uint64_t live = LowBits(len);
    // A short last block is loaded under a mask: nothing past the input is touched.
    const __m512i v = len == 64 ? _mm512_loadu_si512(d + base) : _mm512_maskz_loadu_epi8(live, d + base);
    const std::uint64_t cr = _mm512_cmpeq_epi8_mask(v, crV);
    const std::uint64_t lf = _mm512_cmpeq_epi8_mask(v, lfV);
    st.seenNul |= _mm512_mask_cmpeq_epi8_mask(live, v, zero);
    char* out = buf + used;
    if ((cr | lf) == 0) {
      st.prevCr = 0;
      _mm512_storeu_si512(out, v);
      used += len;
      continue;
    }
    st.seenCr |= cr;
    st.seenLf |= lf;
    const std::uint64_t pair = lf & ((cr << 1) | st.prevCr);  // LFs closing a CR LF
    st.prevCr = (cr >> (len - 1)) & 1;
    const std::uint64_t keep = live & ~pair;
    if (!st.toDos) {
      const __m512i t = _mm512_mask_mov_epi8(v, cr | lf, endV);
      _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, t));
      used += static_cast<std::size_t>(__builtin_popcountll(keep));
      continue;
    }
    // Every CR, and every LF not closing a CR LF, becomes CR LF; the LF of a CR LF is dropped.
    const __m512i t = _mm512_mask_mov_epi8(v, cr | lf, lfV);
    const bool drop = pair != 0;  // never from a text without CR
    const std::uint64_t ends = drop ? _pext_u64(cr | (lf & ~pair), keep) : cr | lf;
    const __m512i c = drop ? _mm512_maskz_compress_epi8(keep, t) : t;
    const std::uint32_t count = static_cast<std::uint32_t>(__builtin_popcountll(keep));
    const std::uint32_t low = std::min<std::uint32_t>(count, 32);
    out += ExpandEnds(c, low, static_cast<std::uint32_t>(ends & LowBits(low)), out);
    if (count > 32)
      out += ExpandEnds(_mm512_maskz_shuffle_i64x2(0xFF, c, c, 0xEE), count - 32,
                        static_cast<std::uint32_t>(ends >> 32), out);
    used = static_cast<std::size_t>(out - buf);
  }
  *usedIo = used;
  return std::min(base, n);
}
#else
std::size_t ConvertBlocksWide(const char* d, std::size_t n, char* buf, std::size_t* usedIo, std::size_t cap,
                              BlockState& st) {
  return ConvertBlocks(d, n, buf, usedIo, cap, st);
}
#endif

}  // namespace

LineEndConverter::LineEndConverter(LineEnd target, OutputSink& sink, std::size_t chunk)
    : toDos_(target == LineEnd::Dos),
      endChar_(target == LineEnd::Mac ? '\r' : '\n'),
      sink_(sink),
      cap_(std::max<std::size_t>(chunk, 16)),
      owned_(new char[BufferSize(chunk)]),
      buf_(owned_.get()) {}

LineEndConverter::LineEndConverter(LineEnd target, OutputSink& sink, char* buffer, std::size_t chunk)
    : toDos_(target == LineEnd::Dos),
      endChar_(target == LineEnd::Mac ? '\r' : '\n'),
      sink_(sink),
      cap_(std::max<std::size_t>(chunk, 16)),
      buf_(buffer) {}

std::size_t LineEndConverter::BufferSize(std::size_t chunk) { return std::max<std::size_t>(chunk, 16) + kSlack; }

LineEndConverter::~LineEndConverter() = default;

bool LineEndConverter::Flush(std::size_t inputDone) {
  if (!failed_ && !sink_.Put(buf_, used_, inputDone)) failed_ = true;
  used_ = 0;
  return !failed_;
}

bool LineEndConverter::Feed(std::string_view piece) {
  if (failed_) return false;
  // Towards Unix or Mac every CR and LF becomes the one line-end byte and the LF of each CR LF
  // is dropped; towards DOS each remaining CR or LF becomes CR LF.
  BlockState st{toDos_, endChar_, prevCr_, seenCr_, seenLf_, seenNul_};
  const bool wide = WideVectors();
  std::size_t base = 0;
  while (base < piece.size()) {
    if (used_ >= cap_ && !Flush(consumed_ + base)) return false;
    // Blocks of 64 input bytes until the buffer holds cap_ bytes or the piece is done; one block
    // gives at most 128 bytes of output, which the slack past cap_ holds.
    base += wide ? ConvertBlocksWide(piece.data() + base, piece.size() - base, buf_, &used_, cap_, st)
                 : ConvertBlocks(piece.data() + base, piece.size() - base, buf_, &used_, cap_, st);
  }
  prevCr_ = st.prevCr;
  seenCr_ = st.seenCr;
  seenLf_ = st.seenLf;
  seenNul_ = st.seenNul;
  consumed_ += piece.size();
  return true;
}

bool LineEndConverter::Finish() { return Flush(consumed_); }

bool ConvertLineEnds(std::string_view text, LineEnd target, OutputSink& sink, std::size_t chunk) {
  LineEndConverter c(target, sink, chunk);
  return c.Feed(text) && c.Finish();
}

std::string ConvertLineEnds(std::string_view text, LineEnd target) {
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

const char16_t* FormatName(LineEnd format) {
  switch (format) {
    case LineEnd::Dos: return u"Dos";
    case LineEnd::Mac: return u"Macintosh";
    case LineEnd::Unix: break;
  }
  return u"Unix";
}

}  // namespace zelmar::converter
