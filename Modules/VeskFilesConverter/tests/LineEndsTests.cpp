/*
 * Tests for line-end detection and conversion. ScanLineEnds and LineEndScanner find CR, LF and
 * non-text content; Format and NeedsChange turn what they found into a verdict against a target.
 * ConvertLineEnds (whole, or chunked into an OutputSink) and the streaming LineEndConverter (Feed,
 * then Finish) rewrite every CR LF, lone CR and lone LF as the target's end. Fixed-seed random
 * texts check that piece and chunk sizes never change the result, against the byte-by-byte
 * reference converter. They also check that the vector and portable paths, chosen through
 * hooks::UseWideVectors, agree.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "LineEnds.h"

using namespace zelmar::converter;
using namespace std::string_literals;

namespace {

struct DetectCase {
  const char* name;
  std::string text;
  LineEnd format;
};

TEST(ConverterDetect, FormatTable) {
  // Only LF gives Unix, only lone CR gives Mac; a CR LF, any mix, or no line end at all gives DOS.
  // "a\n\rb" is a mix, because an LF followed by a CR is not a CR LF pair.
  const DetectCase cases[] = {
      {"empty", "", LineEnd::Dos},
      {"no line end", "abc", LineEnd::Dos},
      {"LF", "a\nb", LineEnd::Unix},
      {"LF at end only", "a\n", LineEnd::Unix},
      {"CR", "a\rb", LineEnd::Mac},
      {"CR LF", "a\r\nb", LineEnd::Dos},
      {"CR LF and lone LF", "a\r\nb\nc", LineEnd::Dos},
      {"lone CR and lone LF", "a\rb\nc", LineEnd::Dos},
      {"LF before CR", "a\n\rb", LineEnd::Dos},
  };
  for (const auto& c : cases) EXPECT_EQ(ScanLineEnds(c.text).Format(), c.format) << c.name;
}

TEST(ConverterDetect, NonTextContent) {
  struct {
    const char* name;
    std::string text;
    bool isText;
  } cases[] = {
      {"NUL in the middle", "ab\r\n\0cd"s, false},
      {"NUL at the end", "abc\n\0"s, false},
      {"UTF-16 LE mark",
       "\xFF\xFE"
       "a\n"s,
       false},
      {"UTF-16 BE mark",
       "\xFE\xFF"
       "a\n"s,
       false},
      {"UTF-32 BE mark", "\0\0\xFE\xFF"s, false},
      {"UTF-8 mark is text", "\xEF\xBB\xBFh\xC3\xA9\n"s, true},
      {"high bytes are text", "\x80\xFE\xFF\n"s, true},
      {"lone FF is text", "\xFF"s, true},
  };
  for (const auto& c : cases) EXPECT_EQ(ScanLineEnds(c.text).isText, c.isText) << c.name;
}

TEST(ConverterDetect, PiecesGiveTheSameAnswerAsTheWhole) {
  std::mt19937 rng(7);
  const char alphabet[] = {'a', '\r', '\n', '\xFF', '\xFE', '\0'};
  for (int round = 0; round < 500; ++round) {
    std::string text;
    int len = static_cast<int>(rng() % 12);
    // Odd rounds draw only from the first five letters, leaving out the NUL, so about half the
    // texts are text and their CR/LF flags get compared.
    for (int i = 0; i < len; ++i) text += alphabet[rng() % (round % 2 ? 5 : 6)];
    LineEndScanner pieces;
    // Feeding one byte at a time splits every CR LF and every two-byte mark across pieces.
    for (char c : text) pieces.Feed(std::string_view(&c, 1));
    LineEndInfo whole = ScanLineEnds(text);
    ASSERT_EQ(pieces.Info().isText, whole.isText) << round;
    // The CR and LF flags are compared only for text; for non-text they are not part of the
    // verdict.
    if (whole.isText) {
      ASSERT_EQ(pieces.Info().hasCr, whole.hasCr);
      ASSERT_EQ(pieces.Info().hasLf, whole.hasLf);
    }
  }
}

TEST(ConverterDetect, NeedsChange) {
  // Towards Unix only a CR matters, towards Mac only an LF, towards DOS the detected format.
  EXPECT_TRUE(ScanLineEnds("a\r\nb").NeedsChange(LineEnd::Unix));
  EXPECT_FALSE(ScanLineEnds("a\nb").NeedsChange(LineEnd::Unix));
  // "abc" is reported as DOS, yet towards Unix it needs no change, since it holds no CR.
  EXPECT_FALSE(ScanLineEnds("abc").NeedsChange(LineEnd::Unix));
  EXPECT_FALSE(ScanLineEnds("").NeedsChange(LineEnd::Mac));
  EXPECT_TRUE(ScanLineEnds("a\nb").NeedsChange(LineEnd::Mac));
  EXPECT_TRUE(ScanLineEnds("a\nb").NeedsChange(LineEnd::Dos));
  EXPECT_TRUE(ScanLineEnds("a\rb").NeedsChange(LineEnd::Dos));
  EXPECT_FALSE(ScanLineEnds("a\r\nb").NeedsChange(LineEnd::Dos));
  // Content with a NUL is not text, so it never needs a change, whatever line ends it holds.
  EXPECT_FALSE(ScanLineEnds("a\r\n\0"s).NeedsChange(LineEnd::Unix));
}

struct ConvertCase {
  const char* name;
  std::string in;
  LineEnd target;
  std::string out;
};

TEST(ConverterConvert, Table) {
  // "CR CR LF to Unix" gives two ends, a lone CR and then a CR LF pair; "LF then CR" likewise
  // gives two. Bytes other than CR and LF, high or UTF-8, pass unchanged.
  const ConvertCase cases[] = {
      {"DOS to Unix", "a\r\nb\nc", LineEnd::Unix, "a\nb\nc"},
      {"DOS to Unix keeps a lone CR as a line end", "a\rb\r\nc", LineEnd::Unix, "a\nb\nc"},
      {"DOS to Mac", "a\r\nb\nc", LineEnd::Mac, "a\rb\rc"},
      {"DOS to Mac keeps a lone LF as a line end", "a\nb\r\nc", LineEnd::Mac, "a\rb\rc"},
      {"Unix to DOS", "a\nb\n", LineEnd::Dos, "a\r\nb\r\n"},
      {"Unix to Mac", "a\nb\n", LineEnd::Mac, "a\rb\r"},
      {"Mac to DOS", "a\rb", LineEnd::Dos, "a\r\nb"},
      {"Mac to Unix", "a\rb", LineEnd::Unix, "a\nb"},
      {"mixed to DOS", "a\rb\nc\r\nd", LineEnd::Dos, "a\r\nb\r\nc\r\nd"},
      {"LF then CR to DOS", "\n\r", LineEnd::Dos, "\r\n\r\n"},
      {"CR CR LF to Unix", "\r\r\n", LineEnd::Unix, "\n\n"},
      {"CR LF LF to Mac", "\r\n\n", LineEnd::Mac, "\r\r"},
      {"trailing CR to Unix", "a\r", LineEnd::Unix, "a\n"},
      {"no line end", "abc", LineEnd::Unix, "abc"},
      {"empty", "", LineEnd::Dos, ""},
      {"high bytes and UTF-8 pass through", "\x80\x81\xFE\xFF\r\nh\xC3\xA9t\xC3\xA9\r\n\xE2\x82\xAC", LineEnd::Unix,
       "\x80\x81\xFE\xFF\nh\xC3\xA9t\xC3\xA9\n\xE2\x82\xAC"},
      {"Latin-1 to DOS", "caf\xE9\n\xA0\xFF", LineEnd::Dos, "caf\xE9\r\n\xA0\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertLineEnds(c.in, c.target), c.out) << c.name;
}

// A host's number becomes a format where it enters the component; any other number has none, and
// the component then lists and rewrites nothing.
TEST(ConverterConvert, PlatformNumbersNameTheThreeFormats) {
  const std::pair<std::int32_t, std::optional<LineEnd>> cases[] = {
      {1, LineEnd::Dos}, {2, LineEnd::Unix}, {3, LineEnd::Mac},
      {0, std::nullopt}, {4, std::nullopt},  {-1, std::nullopt},
  };
  for (const auto& [number, format] : cases) EXPECT_EQ(LineEndOf(number), format) << number;
}

// Splits a text into its lines and line ends, the reference for the properties below.
std::vector<std::string> Lines(const std::string& s, int* ends) {
  // The list starts with one empty line, so a text with no line end gives one line. Example:
  // "a\r\nb\n" gives {"a", "b", ""} with ends 2, a CR LF counting as one end.
  std::vector<std::string> lines(1);
  *ends = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      ++*ends;
      lines.emplace_back();
    } else {
      lines.back() += s[i];
    }
  }
  return lines;
}

// Keeps every chunk of output and the input progress reported with it. Returning true lets the
// conversion go on.
struct Collect : OutputSink {
  std::string out;
  std::vector<std::size_t> done;
  bool Put(const char* d, std::size_t n, std::size_t inputDone) override {
    out.append(d, n);
    done.push_back(inputDone);
    return true;
  }
};

TEST(ConverterConvert, RandomTextsKeepEveryLineAndEndAtTheTarget) {
  std::mt19937 rng(11);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\x80', '\xFF'};
  // The table is indexed by the enum's value; this relies on Dos, Unix and Mac being 1, 2 and 3,
  // leaving index 0 unused.
  const std::string ends[] = {"", "\r\n", "\n", "\r"};
  for (int round = 0; round < 2000; ++round) {
    std::string in;
    int len = static_cast<int>(rng() % 60);
    for (int i = 0; i < len; ++i) in += alphabet[rng() % 6];
    for (LineEnd target : {LineEnd::Dos, LineEnd::Unix, LineEnd::Mac}) {
      Collect small;
      // A chunk of 16 bytes forces many Put calls even for these short texts.
      ASSERT_TRUE(ConvertLineEnds(in, target, small, 16));
      const std::string& out = small.out;
      // The chunk size changes nothing in the result.
      ASSERT_EQ(out, ConvertLineEnds(in, target));
      int inEnds = 0, outEnds = 0;
      ASSERT_EQ(Lines(in, &inEnds), Lines(out, &outEnds)) << round;
      ASSERT_EQ(inEnds, outEnds);
      // Every line end is now the target's: removing them leaves no CR or LF behind.
      std::string rebuilt;
      int n = 0;
      for (const auto& line : Lines(out, &n)) rebuilt += line + ends[static_cast<int>(target)];
      // An end follows every line but the last, so the one appended after the last line is cut off
      // again.
      rebuilt.resize(rebuilt.size() - ends[static_cast<int>(target)].size());
      ASSERT_EQ(rebuilt, out);
      // With no line end, the format is reported as DOS whatever the target, so it is checked only
      // when ends exist.
      if (outEnds > 0) {
        ASSERT_EQ(ScanLineEnds(out).Format(), target);
      }
      ASSERT_EQ(ConvertLineEnds(out, target), out);  // converting again changes nothing
      // Progress only grows and ends at the whole input.
      for (std::size_t i = 1; i < small.done.size(); ++i) ASSERT_LE(small.done[i - 1], small.done[i]);
      ASSERT_EQ(small.done.back(), in.size());
      // The change test agrees with the conversion.
      LineEndInfo info = ScanLineEnds(in);
      // Towards DOS, a DOS-detected text can still change: "a\r\nb\nc" needs no change by
      // NeedsChange(Dos), yet its lone LF becomes CR LF. Such texts are left out of the unchanged
      // check.
      if (!info.NeedsChange(target) && !(target == LineEnd::Dos && info.Format() == LineEnd::Dos)) {
        ASSERT_EQ(out, in) << round;
      }
      if (info.NeedsChange(target)) {
        ASSERT_NE(out, in) << round;
      }
    }
  }
}

TEST(ConverterConvert, StopsWhenTheSinkRefuses) {
  // The sink accepts the first chunk and refuses the second. The conversion must then return false
  // and call Put no more, so there are exactly 2 calls for the 350-byte input in 32-byte chunks.
  struct Refuse : OutputSink {
    int calls = 0;
    bool Put(const char*, std::size_t, std::size_t) override { return ++calls < 2; }
  } sink;
  std::string big(100, 'x');
  for (int i = 0; i < 50; ++i) big += "line\n";
  EXPECT_FALSE(ConvertLineEnds(big, LineEnd::Dos, sink, 32));
  EXPECT_EQ(sink.calls, 2);
}

TEST(ConverterConvert, TheConversionPassFindsNulCrAndLfWhereverTheyAre) {
  struct NullSink : OutputSink {
    bool Put(const char*, std::size_t, std::size_t) override { return true; }
  } sink;
  struct Case {
    std::string text;
    bool cr, lf, nul;
  } cases[] = {
      {"abc", false, false, false},
      {std::string(63, 'x'), false, false, false},  // the zero padding of a short block is not a NUL
      {std::string(64, 'x') + "\r", true, false, false},
      {std::string(200, 'x') + "\n" + std::string(70, 'y'), false, true, false},
      {std::string(129, 'x') + std::string(1, '\0'), false, false, true},
      {std::string(5000, '\n') + std::string(1, '\0') + "\r", true, true, true},
  };
  for (const auto& c : cases) {
    // The flags are read after Feed alone, with no Finish, for pieces of 1, 7, 64 and 100000
    // bytes.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{100000}}) {
      LineEndConverter conv(LineEnd::Dos, sink, 256);
      for (std::size_t i = 0; i < c.text.size(); i += piece) conv.Feed(std::string_view(c.text).substr(i, piece));
      EXPECT_EQ(conv.SawCr(), c.cr) << c.text.size() << "/" << piece;
      EXPECT_EQ(conv.SawLf(), c.lf) << c.text.size() << "/" << piece;
      EXPECT_EQ(conv.SawNul(), c.nul) << c.text.size() << "/" << piece;
    }
    // For content with a NUL, only isText is compared; its CR and LF flags are not.
    LineEndInfo scanned = ScanLineEnds(c.text);  // the scan's single pass agrees
    EXPECT_EQ(scanned.isText, !c.nul);
    if (!c.nul) {
      EXPECT_EQ(scanned.hasCr, c.cr);
      EXPECT_EQ(scanned.hasLf, c.lf);
    }
  }
}

TEST(ConverterConvert, FormatNames) {
  EXPECT_EQ(std::u16string(FormatName(LineEnd::Dos)), u"Dos");
  EXPECT_EQ(std::u16string(FormatName(LineEnd::Unix)), u"Unix");
  // Mac's name is spelled out as "Macintosh"; the names are UTF-16 strings.
  EXPECT_EQ(std::u16string(FormatName(LineEnd::Mac)), u"Macintosh");
}

}  // namespace

namespace {

TEST(ConverterConvert, PiecesGiveTheSameOutputAsTheWhole) {
  std::mt19937 rng(5);
  const char alphabet[] = {'a', '\r', '\n', '\xFF'};
  for (int round = 0; round < 3000; ++round) {
    std::string in;
    int len = static_cast<int>(rng() % 200);
    for (int i = 0; i < len; ++i) in += alphabet[rng() % 4];
    for (LineEnd target : {LineEnd::Dos, LineEnd::Unix, LineEnd::Mac}) {
      Collect out;
      LineEndConverter c(target, out, 1 + rng() % 40);
      std::size_t at = 0;
      while (at < in.size()) {
        // A piece may be empty (rng() % 70 can give 0), and each converter gets a random chunk of
        // 1 to 40 bytes.
        std::size_t k = std::min<std::size_t>(in.size() - at, rng() % 70);
        ASSERT_TRUE(c.Feed(std::string_view(in).substr(at, k)));
        at += k;
      }
      // Finish ends the stream; the output is compared only after it.
      ASSERT_TRUE(c.Finish());
      ASSERT_EQ(out.out, ConvertLineEnds(in, target)) << round;
      ASSERT_EQ(out.done.back(), in.size());
      for (std::size_t i = 1; i < out.done.size(); ++i) ASSERT_LE(out.done[i - 1], out.done[i]);
    }
  }
  // A CR LF split between two pieces stays one line end.
  Collect out;
  LineEndConverter c(LineEnd::Mac, out);
  // The CR ends one piece and its LF starts the next, yet Mac output has one CR, not two.
  ASSERT_TRUE(c.Feed("a\r") && c.Feed("\nb") && c.Finish());
  EXPECT_EQ(out.out, "a\rb");
}

}  // namespace

namespace {

// Byte-by-byte reference: each CR LF, lone CR and lone LF becomes the target's line end.
std::string ReferenceConvert(const std::string& in, LineEnd target) {
  // Example: for "a\r\n\rb" towards Unix, the pair and the lone CR give "a\n\nb".
  const std::string end = target == LineEnd::Dos ? "\r\n" : target == LineEnd::Mac ? "\r" : "\n";
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r' || in[i] == '\n') {
      if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
      out += end;
    } else {
      out += in[i];
    }
  }
  return out;
}

TEST(ConverterConvert, LongTextsMatchTheReferenceWhateverThePieces) {
  // Texts over many 64-byte blocks: long runs, line ends packed together, CR LF across block and
  // piece boundaries, high bytes and NUL-free binary noise.
  std::mt19937 rng(23);
  for (int round = 0; round < 600; ++round) {
    std::string in;
    const std::size_t len = rng() % 1500;
    // Line ends are drawn when r < dense * 3: never for 0, and 9 of 16 draws for 3. Other draws
    // are a letter or a byte from 0x80 to 0xFF, never a NUL.
    const int dense = static_cast<int>(rng() % 4);  // 0: long lines .. 3: mostly line ends
    while (in.size() < len) {
      unsigned r = rng() % 16;
      static const char* const kEnds[] = {"\r\n", "\r", "\n"};
      if (static_cast<int>(r) < dense * 3)
        in += kEnds[rng() % 3];
      else
        in += static_cast<char>(r % 2 ? 'a' + rng() % 26 : 0x80 + rng() % 128);
    }
    for (LineEnd target : {LineEnd::Dos, LineEnd::Unix, LineEnd::Mac}) {
      const std::string want = ReferenceConvert(in, target);
      ASSERT_EQ(ConvertLineEnds(in, target), want) << round;
      Collect out;
      LineEndConverter c(target, out, 1 + rng() % 300);
      for (std::size_t at = 0; at < in.size();) {
        std::size_t k = std::min<std::size_t>(in.size() - at, rng() % 200);
        ASSERT_TRUE(c.Feed(std::string_view(in).substr(at, k)));
        at += k;
      }
      ASSERT_TRUE(c.Finish());
      ASSERT_EQ(out.out, want) << round;
    }
  }
}

}  // namespace

namespace {

// The 64-byte vector path and the portable one give the same output and find the same bytes, for
// dense and sparse line ends, NUL bytes, and CR LF split at block and piece boundaries.
TEST(ConverterConvert, TheVectorAndPortablePathsAgree) {
  struct Run {
    std::string out;
    bool cr, lf, nul;
  };
  // Feeds in fixed pieces through a converter with the given chunk size and returns the output
  // with the three flags. The results of Feed and Finish are not checked here.
  auto run = [](const std::string& in, LineEnd target, std::size_t piece, std::size_t chunk) {
    Collect sink;
    LineEndConverter c(target, sink, chunk);
    for (std::size_t at = 0; at < in.size(); at += piece) c.Feed(std::string_view(in).substr(at, piece));
    c.Finish();
    return Run{sink.out, c.SawCr(), c.SawLf(), c.SawNul()};
  };
  std::mt19937 rng(31);
  for (int round = 0; round < 400; ++round) {
    std::string in;
    const std::size_t len = rng() % 700;
    const unsigned dense = rng() % 5;
    while (in.size() < len) {
      unsigned r = rng() % 32;
      in += r < dense * 3 ? "\r\n\r\r\n\n"[rng() % 6] : r == 31 && round % 7 == 0 ? '\0' : static_cast<char>('a' + r);
    }
    const std::size_t piece = 1 + rng() % 200, chunk = 1 + rng() % 300;
    for (LineEnd target : {LineEnd::Dos, LineEnd::Unix, LineEnd::Mac}) {
      hooks::UseWideVectors(false);
      Run portable = run(in, target, piece, chunk);
      // The value returned by UseWideVectors(true) only labels a failure message.
      bool wide = hooks::UseWideVectors(true);
      Run vector = run(in, target, piece, chunk);
      ASSERT_EQ(portable.out, ReferenceConvert(in, target)) << round;
      ASSERT_EQ(vector.out, portable.out) << round << (wide ? " (vector path)" : "");
      ASSERT_EQ(vector.cr, portable.cr);
      ASSERT_EQ(vector.lf, portable.lf);
      ASSERT_EQ(vector.nul, portable.nul) << round;
    }
  }
}

}  // namespace
