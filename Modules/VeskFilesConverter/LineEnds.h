// Line-end detection and conversion on raw bytes. Only CR (13) and LF (10) are ever looked at;
// every other byte passes through unchanged, whatever the text's encoding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zelmar::converter {

// Line-end formats. Their numbers are the component's PlatformConstants: a number from a host
// becomes a format once, where it enters the component (LineEndOf).
enum class LineEnd : std::int32_t {
  Dos = 1,   // CR LF
  Unix = 2,  // LF
  Mac = 3,   // CR
};

// The format a PlatformConstants number names; nullopt for any other number.
std::optional<LineEnd> LineEndOf(std::int32_t platform);

// What one pass over a text found.
struct LineEndInfo {
  bool hasCr = false;
  bool hasLf = false;
  bool isText = true;  // false: holds a NUL byte or starts with a UTF-16 / UTF-32 byte-order mark

  // Unix when only LF occurs, Mac when only CR occurs, otherwise (both, or neither) DOS.
  LineEnd Format() const { return hasCr == hasLf ? LineEnd::Dos : (hasLf ? LineEnd::Unix : LineEnd::Mac); }

  // True when a file of this kind is rewritten for `target`: towards Unix when it holds a CR,
  // towards Mac when it holds an LF, towards DOS when it is detected as Unix or Mac (a text
  // detected as DOS is already DOS). Never true for a non-text.
  bool NeedsChange(LineEnd target) const;
};

// True when the bytes start with a UTF-16 or UTF-32 byte-order mark.
bool StartsWithWideBom(std::string_view head);

// Scans a whole text (NUL, CR and LF looked for together, in one pass).
LineEndInfo ScanLineEnds(std::string_view text);

// Incremental form of ScanLineEnds for a text read in pieces.
class LineEndScanner {
 public:
  void Feed(std::string_view piece);
  const LineEndInfo& Info() const { return info_; }
  // Once the text is known not to be text, nothing more can change the answer.
  bool Settled() const { return !info_.isText; }

 private:
  LineEndInfo info_;
  std::string head_;  // first bytes, for the byte-order mark
  bool headDone_ = false;
};

// Receives converted output in pieces. `inputDone` is how much of the input the output so far
// stands for. Returns false to stop the conversion (a write failed).
class OutputSink {
 public:
  virtual ~OutputSink() = default;
  virtual bool Put(const char* data, std::size_t size, std::size_t inputDone) = 0;
};

// Converts every line end (CR LF, a lone CR, a lone LF) into the line end of `target`, copying
// the runs between line ends unchanged, for a text fed in pieces. A CR LF split between two pieces
// stays one line end. Output goes through an internal buffer of about `chunk` bytes (a little more
// when `chunk` is tiny), handed to the sink whenever it fills and at Finish.
class LineEndConverter {
 public:
  LineEndConverter(LineEnd target, OutputSink& sink, std::size_t chunk = 1 << 19);
  // The same with the caller's buffer of BufferSize(chunk) bytes, kept from one file to the next.
  LineEndConverter(LineEnd target, OutputSink& sink, char* buffer, std::size_t chunk);
  static std::size_t BufferSize(std::size_t chunk);
  ~LineEndConverter();
  LineEndConverter(const LineEndConverter&) = delete;
  LineEndConverter& operator=(const LineEndConverter&) = delete;

  // False once the sink has refused a piece.
  bool Feed(std::string_view piece);
  bool Finish();

  // What the text fed so far holds, found in the same pass as the conversion (no byte-order-mark
  // test: LineEndScanner does that on the first bytes).
  bool SawCr() const { return seenCr_ != 0; }
  bool SawLf() const { return seenLf_ != 0; }
  bool SawNul() const { return seenNul_ != 0; }

 private:
  bool Flush(std::size_t inputDone);

  bool toDos_;
  char endChar_;  // the single line-end byte of Unix or Mac
  OutputSink& sink_;
  std::size_t cap_;                // output handed on once this much is buffered
  std::unique_ptr<char[]> owned_;  // the buffer, unless the caller gave one
  char* buf_;                      // cap_ plus room for the widest output of one 64-byte block
  std::size_t used_ = 0;
  std::size_t consumed_ = 0;  // input bytes fed so far
  std::uint64_t prevCr_ = 0;  // 1 when the last byte fed was a CR: an LF right after it is its pair
  std::uint64_t seenCr_ = 0, seenLf_ = 0, seenNul_ = 0;  // non-zero once one was fed
  bool failed_ = false;
};

// The whole text at once. Returns false when the sink refused a piece.
bool ConvertLineEnds(std::string_view text, LineEnd target, OutputSink& sink, std::size_t chunk = 1 << 19);

// The whole conversion as a string.
std::string ConvertLineEnds(std::string_view text, LineEnd target);

// Name of a format as the conversion window shows it: "Dos", "Unix", "Macintosh".
const char16_t* FormatName(LineEnd format);

namespace hooks {
// Turns the 64-byte vector path off (false) or back on; answers whether it is now in use (never
// on a processor without it).
bool UseWideVectors(bool on);
}  // namespace hooks

}  // namespace zelmar::converter
