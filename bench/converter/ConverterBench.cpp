// Generates a folder tree of text files with CR LF, LF and CR line ends (a few large files, many
// small ones, pictures and NUL-holding files among them) on tmpfs and on the ordinary disk, then
// converts it to Unix and to DOS in turn, several rounds, interleaved in one run:
// - the converter library (VerifyFormat with a scripted user) on one copy;
// - the floor, on a second copy: a walk that reads each text file once in 256 KB pieces and
//   rewrites those that need it through a temporary file, fchmod and a rename, bytes unchanged
//   (no correct in-place converter can be faster on one thread);
// - dos2unix / mac2unix / unix2dos on a third copy.
// Prints each round as it ends, then for each target and place the median over the rounds of the
// library's time over the floor's (and the best round), the same over the floor plus a pass that
// only reads every text file (the read the list needs, which the floor leaves out), the tools'
// time beside it, peak memory, and checks that the library's and the tools' copies end
// byte-identical.
// (--mb 0 leaves that tree out.) Then the same for many small files (--small N, 20,000 by default;
// 0 leaves them out): N files of 8 KB with CR LF line ends in folders of 1,000, converted to Unix
// and back to DOS by the library and by the floor, interleaved, with the floor plus the read pass
// as the measure; and for a few large ones (--large N, 4 by default, of 64 MB each). Last, a
// summary puts the three side by side and says whether the small-file goal is met (at most 1.3
// times the floor plus the read pass, on every place and target). Then the conversion window
// against the library alone (--window N, 20,000 by default; 0 leaves it out): N files of 8 KB on
// tmpfs converted through the window on the screen (the display of the environment, else drawn
// offscreen) and without it, from the press on Convert to the end message, side by side with
// their ratio (goal: at most 1.3 times).
// Opt-in: --big converts one file over 2 GB; --scan20k scans a folder of 20,000 entries.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>

#include "Com/Registry.h"
#include "ConverterBench.h"
#include "Converter.h"
#include "FolderScan.h"
#include "Forms.h"
#include "Global.h"
#include "Forms/ScriptedUser.h"
#include "LineEnds.h"

namespace fs = std::filesystem;
using zelmar::converter::LineEnd;
using namespace converter_bench;

constexpr LineEnd kFormats[] = {LineEnd::Dos, LineEnd::Unix, LineEnd::Mac};

namespace {

struct TextFile {
  std::string rel;
  std::uint64_t size;
  LineEnd format;
};

// A pool of lines (words, UTF-8 and Latin-1 bytes), without line ends.
std::vector<std::string> MakeLines(std::mt19937_64& rng) {
  const char* words[] = {"the",
                         "<p>",
                         "</div>",
                         "function",
                         "var",
                         "caf\xC3\xA9",
                         "na\xEFve",
                         "\xE2\x82\xAC",
                         "href=\"x.html\"",
                         "lorem",
                         "ipsum",
                         "=",
                         "{",
                         "}",
                         ";",
                         "\t",
                         "    ",
                         "document.write(",
                         "Response.Write"};
  std::vector<std::string> lines(4096);
  for (auto& line : lines) {
    int n = static_cast<int>(rng() % 14);
    for (int i = 0; i < n; ++i) {
      if (i) line += ' ';
      line += words[rng() % std::size(words)];
    }
  }
  return lines;
}

void WriteText(const fs::path& p, std::uint64_t size, LineEnd format, const std::vector<std::string>& lines,
               std::mt19937_64& rng) {
  const char* end = format == LineEnd::Dos ? "\r\n" : format == LineEnd::Unix ? "\n" : "\r";
  std::ofstream out(p, std::ios::binary);
  std::string piece;
  std::uint64_t written = 0;
  while (written < size) {
    piece.clear();
    while (piece.size() < (1u << 20) && written + piece.size() < size) {
      piece += lines[rng() % lines.size()];
      piece += end;
    }
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    written += piece.size();
  }
}

std::vector<TextFile> Generate(const fs::path& root, std::uint64_t totalMb) {
  std::mt19937_64 rng(20240601);
  auto lines = MakeLines(rng);
  const char* exts[] = {".html", ".htm", ".txt", ".js", ".vbs", ".pl", ".cdf", ".tcl"};
  std::vector<TextFile> files;
  std::uint64_t total = totalMb << 20;
  std::uint64_t large = total / 2;  // half in four large files
  for (int i = 0; i < 4; ++i) files.push_back({"big/large" + std::to_string(i) + ".txt", large / 4, kFormats[i % 3]});
  std::uint64_t small = 0;
  for (int i = 0; small < total - large; ++i) {
    std::uint64_t size = 512 + rng() % (80 << 10);
    std::string dir = "site/d" + std::to_string(i % 12) + "/s" + std::to_string(i % 5) + (i % 3 ? "" : "/deep");
    files.push_back({dir + "/page" + std::to_string(i) + exts[i % std::size(exts)], size, kFormats[rng() % 3]});
    small += size;
  }
  for (auto& f : files) {
    fs::create_directories((root / f.rel).parent_path());
    WriteText(root / f.rel, f.size, f.format, lines, rng);
    f.size = fs::file_size(root / f.rel);
  }
  // Pictures that neither side may touch.
  for (int i = 0; i < 20; ++i)
    std::ofstream(root / ("site/d" + std::to_string(i % 12)) / ("pic" + std::to_string(i) + ".gif"), std::ios::binary)
        << std::string("GIF89a\r\n\0\x01\n", 12);
  // Text types holding a NUL byte: read, never converted.
  for (int i = 0; i < 10; ++i)
    std::ofstream(root / ("site/d" + std::to_string(i % 12)) / ("data" + std::to_string(i) + ".txt"), std::ios::binary)
        << std::string(20000, 'x') << std::string("\r\n\0\n", 4);
  return files;
}

}  // namespace

namespace converter_bench {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

void InTurns(int round, const std::function<void()>& a, const std::function<void()>& b) {
  (round % 2 == 0 ? a : b)();
  (round % 2 == 0 ? b : a)();
}

LibraryResult RunLibrary(const fs::path& root, LineEnd target, bool convert) {
  LibraryResult r;
  zcom::IUnknown* unk = nullptr;
  zelmar::converter::CreateConverter(&unk);
  auto conv =
      zcom::ComPtr<zcom::IUnknown>::Attach(unk).As<zelmar::converter::IConverter>(zelmar::converter::IID_Converter);
  zforms::ScriptedUser user{[](const std::string& m) { std::fprintf(stderr, "scripted user: %s\n", m.c_str()); }};
  double pressed = 0;
  user.OnForm<zelmar::converter::FrmConvert>(u"frmConvert",
                                             [&](zelmar::converter::FrmConvert& f) {
                                               pressed = Now();
                                               user.Click(convert ? f.cmdConvert : f.cmdClose);
                                               r.converted = f.LastCounts().converted;
                                               r.failed = f.LastCounts().failed;
                                             })
      .OnForm<zelmar::converter::FrmMessage2>(u"frmMessage2", [&](zelmar::converter::FrmMessage2& m) {
        if (pressed > 0) r.converting = Now() - pressed;
        user.Click(m.cmdOk);
      });
  zcom::BStr folder(zcom::Utf8ToUtf16(root.string()));
  double t0 = Now();
  conv->VerifyFormat(folder.Get(), static_cast<std::int32_t>(target));
  r.seconds = Now() - t0;
  return r;
}

std::vector<std::string> WriteSameSizeFiles(const fs::path& root, int count, std::uint64_t bytes) {
  std::mt19937_64 rng(8192);
  auto lines = MakeLines(rng);
  std::vector<std::string> rels;
  for (int i = 0; i < count; ++i) {
    rels.push_back("d" + std::to_string(i / 1000) + "/page" + std::to_string(i) + (i % 2 ? ".htm" : ".txt"));
    fs::create_directories((root / rels.back()).parent_path());
    std::string text;
    while (text.size() < bytes) text += lines[rng() % lines.size()] + "\r\n";
    text.resize(bytes - 2);
    text += "\r\n";
    std::ofstream(root / rels.back(), std::ios::binary) << text;
  }
  return rels;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace converter_bench

namespace {

bool IsTextName(const std::string& name) {
  static const char* exts[] = {".html", ".htm", ".txt", ".js", ".vbs", ".pl", ".cdf", ".tcl"};
  for (const char* e : exts) {
    std::size_t n = std::strlen(e);
    if (name.size() > n && name.compare(name.size() - n, n, e) == 0) return true;
  }
  return false;
}

// The floor: walks the tree, reads every text file once in 256 KB pieces, and rewrites the ones in
// `needs` through a temporary file, fchmod and a rename, with their bytes unchanged. The least a
// correct rewrite pays: a file of 8 KB costs open, status, temporary, one read, one write, two
// closes, fchmod and rename (9 system calls); the read alone (`needs` empty) open, read and close.
void FloorWalk(const std::string& folder, const std::unordered_set<std::string>& needs, char* buf) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  std::vector<std::string> dirs, texts;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (e->d_type == DT_DIR)
      dirs.push_back(folder + "/" + n);
    else if (e->d_type == DT_REG && IsTextName(n))
      texts.push_back(folder + "/" + n);
  }
  ::closedir(d);
  constexpr std::size_t kPiece = 1 << 18;
  for (const auto& path : texts) {
    int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) continue;
    // Its permission bits only for a rewrite: the read alone needs none.
    const bool write = needs.count(path) != 0;
    struct stat st {};
    if (write) ::fstat(in, &st);
    std::string tmp = path + ".floor";
    int out = write ? ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    // A short read of a regular file is its end: one read for a file smaller than a piece, as the
    // library, which stops at the size it was told, needs no read that only finds the end either.
    for (;;) {
      ssize_t n = ::read(in, buf, kPiece);
      if (n <= 0) break;
      if (out >= 0 && ::write(out, buf, static_cast<std::size_t>(n)) != n) break;
      if (static_cast<std::size_t>(n) < kPiece) break;
    }
    ::close(in);
    if (out >= 0) {
      ::fchmod(out, st.st_mode & 07777);
      ::close(out);
      ::rename(tmp.c_str(), path.c_str());
    }
  }
  for (const auto& sub : dirs) FloorWalk(sub, needs, buf);
}

double RunFloor(const fs::path& root, const std::unordered_set<std::string>& needs) {
  static std::unique_ptr<char[]> buf(new char[1 << 18]);
  double t0 = Now();
  FloorWalk(root.string(), needs, buf.get());
  return Now() - t0;
}

// Runs `tool -q` over the files, many per process.
bool RunTool(const char* tool, const std::vector<std::string>& paths) {
  for (std::size_t i = 0; i < paths.size(); i += 400) {
    std::vector<char*> argv{const_cast<char*>(tool), const_cast<char*>("-q")};
    for (std::size_t k = i; k < std::min(paths.size(), i + 400); ++k)
      argv.push_back(const_cast<char*>(paths[k].c_str()));
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execvp(tool, argv.data());
      std::perror(tool);
      ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  }
  return true;
}

bool SameBytes(const fs::path& x, const fs::path& y) {
  std::ifstream a(x, std::ios::binary), b(y, std::ios::binary);
  static char p[1 << 16], q[1 << 16];
  for (;;) {
    a.read(p, sizeof p);
    b.read(q, sizeof q);
    if (a.gcount() != b.gcount() || std::memcmp(p, q, static_cast<std::size_t>(a.gcount())) != 0) return false;
    if (a.gcount() == 0) return true;
  }
}

long PeakKb(int who) {
  rusage u{};
  ::getrusage(who, &u);
  return u.ru_maxrss;
}

// A pass that only reads every text file once, in the same pieces: what the scan that makes the
// list must pay on top of the floor (it has to see every byte, a NUL anywhere keeps a file off the
// list), since the conversion reads the file again when the user presses Convert.
double RunReadPass(const fs::path& root) {
  static std::unique_ptr<char[]> buf(new char[1 << 18]);
  double t0 = Now();
  FloorWalk(root.string(), {}, buf.get());
  return Now() - t0;
}

// One round of the library against the floor (and the read pass the list needs), on copies of
// one tree. The two take turns at going first, so that neither always finds the caches as the
// other left them.
struct RoundTimes {
  LibraryResult library;
  double floor = 0, read = 0;
};
RoundTimes TimeRound(int round, const fs::path& lib, const fs::path& floor,
                     const std::unordered_set<std::string>& needs, LineEnd target) {
  RoundTimes t;
  auto runLibrary = [&] {
    ::sync();
    t.library = RunLibrary(lib, target);
  };
  auto runFloor = [&] {
    ::sync();
    t.read = RunReadPass(floor);
    ::sync();
    t.floor = RunFloor(floor, needs);
  };
  InTurns(round, runLibrary, runFloor);
  return t;
}

// One place (tmpfs or disk): three copies of the tree, converted in turn.
struct Place {
  const char* name;
  fs::path dir;
  std::vector<TextFile> files;  // formats as the library's copy has them now
  // One entry per round, [0] to Unix, [1] to DOS.
  std::vector<double> lib[2], floor[2], read[2], tools[2], megabytes[2];
  int mismatches = 0, failed = 0;
};

// The medians of library / (floor + read pass) per place and target ([0] to Unix, [1] to DOS), for
// the summary at the end; 0 where that part did not run.
struct Summary {
  double mixed[2][2] = {};
  double small[2][2] = {};
  double large[2][2] = {};
};

std::string SizeText(std::uint64_t bytes) {
  return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes >> 10) + " KB";
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  return r;
}

bool RunRound(Place& p, LineEnd target, int round) {
  const fs::path lib = p.dir / "library", floor = p.dir / "floor", tools = p.dir / "tools";
  std::unordered_set<std::string> needs;
  std::vector<std::string> fromDos, fromMac, fromUnix;
  std::uint64_t bytes = 0;
  for (const auto& f : p.files) {
    if (f.format == target) continue;
    bytes += f.size;
    needs.insert((floor / f.rel).string());
    (f.format == LineEnd::Dos   ? fromDos
     : f.format == LineEnd::Mac ? fromMac
                                : fromUnix)
        .push_back((tools / f.rel).string());
  }
  const int k = target == LineEnd::Unix ? 0 : 1;
  const RoundTimes t = TimeRound(round, lib, floor, needs, target);
  const LibraryResult& r = t.library;
  const double floorTime = t.floor, readTime = t.read;
  ::sync();
  double t0 = Now();
  bool ok = target == LineEnd::Unix ? RunTool("dos2unix", fromDos) && RunTool("mac2unix", fromMac)
                                    : RunTool("unix2dos", fromUnix);
  double toolTime = Now() - t0;
  if (!ok) {
    std::fprintf(stderr, "a tool failed\n");
    return false;
  }
  p.failed += r.failed;
  for (auto& f : p.files) {
    f.format = target;
    if (!SameBytes(lib / f.rel, tools / f.rel)) ++p.mismatches;
  }
  p.lib[k].push_back(r.seconds);
  p.floor[k].push_back(floorTime);
  p.read[k].push_back(readTime);
  p.tools[k].push_back(toolTime);
  p.megabytes[k].push_back(bytes / 1048576.0);
  std::printf(
      "round %d %-6s %-5s %7.1f MB  library %6.3f s  floor %6.3f s  read %6.3f s  tools %6.3f s  "
      "lib/floor %5.2fx\n",
      round + 1, p.name, k == 0 ? "Unix" : "DOS", bytes / 1048576.0, r.seconds, floorTime, readTime, toolTime,
      r.seconds / floorTime);
  std::fflush(stdout);
  return true;
}

// One CR LF file over 2 GB converted to Unix through VerifyFormat.
int BigFile(const fs::path& dir) {
  fs::path folder = dir / "big";
  fs::create_directories(folder);
  std::mt19937_64 rng(7);
  auto lines = MakeLines(rng);
  const std::uint64_t size = (2ull << 30) + (100ull << 20);
  std::printf("writing a %.2f GB CR LF file under %s ...\n", size / 1073741824.0, folder.c_str());
  WriteText(folder / "huge.txt", size, LineEnd::Dos, lines, rng);
  std::uint64_t before = fs::file_size(folder / "huge.txt");
  LibraryResult r = RunLibrary(folder, LineEnd::Unix);
  std::uint64_t after = fs::file_size(folder / "huge.txt");
  bool ok = r.converted == 1 && r.failed == 0 && after < before;
  if (ok) {
    std::ifstream in(folder / "huge.txt", std::ios::binary);
    static char buf[1 << 20];
    while (ok && in.read(buf, sizeof buf).gcount() > 0)
      ok = std::memchr(buf, '\r', static_cast<std::size_t>(in.gcount())) == nullptr;
  }
  std::printf("big file: %.2f GB -> %.2f GB in %.1f s (%.0f MB/s), converted %d, failed %d, no CR left: %s\n",
              before / 1073741824.0, after / 1073741824.0, r.seconds, before / 1048576.0 / r.seconds, r.converted,
              r.failed, ok ? "yes" : "NO");
  fs::remove_all(folder);
  return ok ? 0 : 1;
}

// A folder of 20,000 entries (19,000 files, 1,000 folders), scanned and listed.
int Scan20k(const fs::path& dir) {
  fs::path folder = dir / "scan20k";
  fs::create_directories(folder);
  for (int i = 0; i < 19000; ++i)
    std::ofstream(folder / ("f" + std::to_string(i) + (i % 2 ? ".txt" : ".gif"))) << "line\r\n";
  for (int i = 0; i < 1000; ++i) fs::create_directory(folder / ("d" + std::to_string(i)));
  LibraryResult r;
  double t0 = Now();
  r = RunLibrary(folder, LineEnd::Unix);
  double listed = Now() - t0;
  std::printf("scan of 20,000 entries: %.2f s for scan, listing and conversion of %d files (failed %d)\n", listed,
              r.converted, r.failed);
  fs::remove_all(folder);
  return r.converted == 9500 && r.failed == 0 ? 0 : 1;
}

// The mixed tree of `mb` MB (a few large files, many of all sizes), converted by the library, the
// floor and the tools in turn; prints the rounds and the medians. 0 when the library's and the
// tools' copies end identical.
int LargeAndSmallMix(Place (&places)[2], std::uint64_t mb, int rounds, Summary& summary) {
  std::uint64_t largest = 0, all = 0;
  for (auto& p : places) {
    std::printf("generating %llu MB under %s ...\n", static_cast<unsigned long long>(mb), p.dir.c_str());
    p.files = Generate(p.dir / "library", mb);
    fs::copy(p.dir / "library", p.dir / "floor", fs::copy_options::recursive);
    fs::copy(p.dir / "library", p.dir / "tools", fs::copy_options::recursive);
    largest = 0;
    all = 0;
    for (const auto& f : p.files) {
      largest = std::max(largest, f.size);
      all += f.size;
    }
  }
  std::printf("%zu text files, %.1f MB, largest %.1f MB; %d rounds of (to Unix, to DOS), places interleaved\n\n",
              places[0].files.size(), all / 1048576.0, largest / 1048576.0, rounds);
  for (int round = 0; round < rounds; ++round)
    for (LineEnd target : {LineEnd::Unix, LineEnd::Dos})
      for (auto& p : places)
        if (!RunRound(p, target, round)) return 1;

  // Medians over the rounds (the machine may be shared), the best round beside them.
  std::printf("\n%-6s %-6s %8s %10s %10s %10s %11s %10s %14s %10s\n", "place", "target", "MB", "library", "floor",
              "dos2unix", "lib/floor", "(best)", "lib/(floor+rd)", "tools/lib");
  int mismatches = 0;
  for (int pi = 0; pi < 2; ++pi) {
    Place& p = places[pi];
    for (int k = 0; k < 2; ++k) {
      const double m = Median(p.megabytes[k]);
      std::vector<double> floorAndRead;
      for (std::size_t i = 0; i < p.floor[k].size(); ++i) floorAndRead.push_back(p.floor[k][i] + p.read[k][i]);
      std::vector<double> ratio = Ratios(p.lib[k], p.floor[k]);
      if (ratio.empty()) continue;  // --rounds 0
      summary.mixed[pi][k] = Median(Ratios(p.lib[k], floorAndRead));
      std::printf("%-6s %-6s %8.1f %8.0f/s %8.0f/s %8.0f/s %10.2fx %9.2fx %13.2fx %9.1fx\n", p.name,
                  k == 0 ? "Unix" : "DOS", m, Median(Ratios(p.megabytes[k], p.lib[k])),
                  Median(Ratios(p.megabytes[k], p.floor[k])), Median(Ratios(p.megabytes[k], p.tools[k])), Median(ratio),
                  *std::min_element(ratio.begin(), ratio.end()), Median(Ratios(p.lib[k], floorAndRead)),
                  Median(Ratios(p.tools[k], p.lib[k])));
    }
    mismatches += p.mismatches;
    if (p.failed) std::fprintf(stderr, "library: %d files failed on %s\n", p.failed, p.name);
  }
  std::printf("(floor+rd: the floor plus one pass that only reads every text file, the read the list needs)\n");
  std::printf("peak memory: this process %.1f MB (largest file %.1f MB), tools %.1f MB\n", PeakKb(RUSAGE_SELF) / 1024.0,
              largest / 1048576.0, PeakKb(RUSAGE_CHILDREN) / 1024.0);
  std::printf("outputs identical (library and tools): %s\n", mismatches ? "NO" : "yes");
  return mismatches ? 1 : 0;
}

// Files of one size, `count` of `bytes` each with CR LF line ends, in folders of 1,000, in two
// copies (library, floor) under each place, in the folder `part`; each round converts them to Unix
// and back to DOS, the library and the floor taking turns at going first. Prints each round and
// the medians, which `medians` keeps ([place][target]); 0 when every file of the library's copy
// was converted every time.
int SameSizeFiles(Place (&places)[2], const char* part, int count, std::uint64_t bytes, int rounds,
                  double (&medians)[2][2]) {
  std::vector<std::string> rels;
  const double megabytes = static_cast<double>(bytes) * count / 1048576.0;
  for (auto& p : places) {
    std::printf("generating %d files of %s under %s ...\n", count, SizeText(bytes).c_str(), (p.dir / part).c_str());
    rels = WriteSameSizeFiles(p.dir / part / "library", count, bytes);
    fs::copy(p.dir / part / "library", p.dir / part / "floor", fs::copy_options::recursive);
  }
  struct Times {
    std::vector<double> lib, floor, read;
  } times[2][2];  // [place][target]
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    for (LineEnd target : {LineEnd::Unix, LineEnd::Dos}) {
      const int k = target == LineEnd::Unix ? 0 : 1;
      for (int pi = 0; pi < 2; ++pi) {
        Place& p = places[pi];
        const fs::path lib = p.dir / part / "library", floor = p.dir / part / "floor";
        std::unordered_set<std::string> needs;
        for (const auto& rel : rels) needs.insert((floor / rel).string());
        const RoundTimes t = TimeRound(round, lib, floor, needs, target);
        const LibraryResult& r = t.library;
        const double floorTime = t.floor, readTime = t.read;
        if (r.converted != count || r.failed != 0) ++failures;
        times[pi][k].lib.push_back(r.seconds);
        times[pi][k].floor.push_back(floorTime);
        times[pi][k].read.push_back(readTime);
        std::printf(
            "%s round %d %-6s %-5s %d files  library %6.3f s  floor %6.3f s  read %6.3f s  "
            "lib/(floor+rd) %5.2fx  converted %d failed %d\n",
            part, round + 1, p.name, k == 0 ? "Unix" : "DOS", count, r.seconds, floorTime, readTime,
            r.seconds / (floorTime + readTime), r.converted, r.failed);
        std::fflush(stdout);
      }
    }
  }
  std::printf("\n%-6s %-6s %8s %12s %12s %12s %11s %14s %10s\n", "place", "target", "files", "library", "floor", "read",
              "lib/floor", "lib/(floor+rd)", "(best)");
  for (int pi = 0; pi < 2; ++pi) {
    for (int k = 0; k < 2; ++k) {
      const Times& t = times[pi][k];
      if (t.lib.empty()) continue;
      std::vector<double> floorAndRead;
      for (std::size_t i = 0; i < t.floor.size(); ++i) floorAndRead.push_back(t.floor[i] + t.read[i]);
      std::vector<double> ratio = Ratios(t.lib, floorAndRead);
      medians[pi][k] = Median(ratio);
      std::printf("%-6s %-6s %8d %9.0fMB/s %9.0fMB/s %9.0fMB/s %10.2fx %13.2fx %9.2fx\n", places[pi].name,
                  k == 0 ? "Unix" : "DOS", count, megabytes / Median(t.lib), megabytes / Median(t.floor),
                  megabytes / Median(t.read), Median(Ratios(t.lib, t.floor)), Median(ratio),
                  *std::min_element(ratio.begin(), ratio.end()));
    }
  }
  std::printf("(floor+rd: the floor plus one pass that only reads every file)\n");
  if (failures) std::fprintf(stderr, "%s files: %d runs did not convert every file\n", part, failures);
  return failures ? 1 : 0;
}

// Small and large files side by side, and the small-file goal: at most 1.3 times the floor plus
// the read pass, on every place and target.
void PrintSummary(const Place (&places)[2], const Summary& summary, int small, int large) {
  constexpr double kGoal = 1.3;
  auto cell = [](double r) {
    char text[32] = "-";
    if (r > 0) std::snprintf(text, sizeof text, "%.2fx", r);
    return std::string(text);
  };
  std::printf("\nsummary, library / (floor + read pass), medians:\n%-6s %-6s %20s %20s %20s\n", "place", "target",
              ("small (" + std::to_string(small) + " x 8 KB)").c_str(),
              ("large (" + std::to_string(large) + " x 64 MB)").c_str(), "mixed tree");
  double worst = 0;
  const char* worstAt = "";
  const char* worstTarget = "";
  for (int pi = 0; pi < 2; ++pi) {
    for (int k = 0; k < 2; ++k) {
      if (summary.small[pi][k] == 0 && summary.large[pi][k] == 0 && summary.mixed[pi][k] == 0) continue;
      std::printf("%-6s %-6s %20s %20s %20s\n", places[pi].name, k == 0 ? "Unix" : "DOS",
                  cell(summary.small[pi][k]).c_str(), cell(summary.large[pi][k]).c_str(),
                  cell(summary.mixed[pi][k]).c_str());
      if (summary.small[pi][k] > worst) {
        worst = summary.small[pi][k];
        worstAt = places[pi].name;
        worstTarget = k == 0 ? "Unix" : "DOS";
      }
    }
  }
  if (worst > 0)
    std::printf("small-file goal (%d files of 8 KB, at most %.2fx everywhere): GOAL %s (worst %.2fx, %s to %s)\n",
                small, kGoal, worst <= kGoal ? "MET" : "MISSED", worst, worstAt, worstTarget);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t mb = 200;
  int rounds = 3;
  fs::path tmpfs = "/dev/shm", disk = "/var/tmp";
  bool keep = false, big = false, scan20k = false;
  int small = 20000, large = 4, window = 20000;
  fs::path profile;  // --profile DIR: one library run over an existing tree, for strace and perf
  LineEnd profileTarget = LineEnd::Unix;
  bool profileScanOnly = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--mb" && i + 1 < argc)
      mb = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--rounds" && i + 1 < argc)
      rounds = std::atoi(argv[++i]);
    else if (a == "--tmpfs" && i + 1 < argc)
      tmpfs = argv[++i];
    else if (a == "--disk" && i + 1 < argc)
      disk = argv[++i];
    else if (a == "--keep")
      keep = true;
    else if (a == "--big")
      big = true;
    else if (a == "--scan20k")
      scan20k = true;
    else if (a == "--small" && i + 1 < argc)
      small = std::atoi(argv[++i]);
    else if (a == "--large" && i + 1 < argc)
      large = std::atoi(argv[++i]);
    else if (a == "--window" && i + 1 < argc)
      window = std::atoi(argv[++i]);
    else if (a == "--profile" && i + 2 < argc) {
      profile = argv[++i];
      std::string t = argv[++i];
      profileTarget = t == "dos" || t == "dos-scan" ? LineEnd::Dos : LineEnd::Unix;
      profileScanOnly = t.size() > 5 && t.compare(t.size() - 5, 5, "-scan") == 0;
    } else {
      std::fprintf(
          stderr,
          "usage: converter_bench [--mb N] [--rounds N] [--small N] [--large N] [--window N] [--tmpfs DIR] [--disk "
          "DIR] "
          "[--keep] [--big] [--scan20k]\n"
          "       converter_bench --profile DIR unix|dos|unix-scan|dos-scan   (one library run, for strace and "
          "perf)\n");
      return 2;
    }
  }
  if (!profile.empty()) {
    setenv("ZELMAR_REGISTRY", (fs::absolute(profile).parent_path() / "profile-registry.tsv").c_str(), 1);
    if (zcom::Failed(zcom::registry::RegisterLibrary(ZELMAR_SERVICES_LIB))) {
      std::fprintf(stderr, "cannot register %s\n", ZELMAR_SERVICES_LIB);
      return 1;
    }
    LibraryResult r = RunLibrary(profile, profileTarget, !profileScanOnly);
    std::printf("library: %.3f s, converted %d, failed %d\n", r.seconds, r.converted, r.failed);
    fs::remove(std::getenv("ZELMAR_REGISTRY"));
    return 0;
  }
  const std::string tag = "converter-bench-" + std::to_string(::getpid());
  Place places[] = {{"tmpfs", tmpfs / tag}, {"disk", disk / tag}};
  setenv("ZELMAR_REGISTRY", (places[0].dir / "registry.tsv").c_str(), 1);
  for (auto& p : places) {
    fs::remove_all(p.dir);
    fs::create_directories(p.dir);
  }
  if (zcom::Failed(zcom::registry::RegisterLibrary(ZELMAR_SERVICES_LIB))) {
    std::fprintf(stderr, "cannot register %s\n", ZELMAR_SERVICES_LIB);
    return 1;
  }
  int status = 0;
  if (big) status |= BigFile(places[1].dir);
  if (scan20k) status |= Scan20k(places[0].dir);
  Summary summary;
  if (mb > 0) status |= LargeAndSmallMix(places, mb, rounds, summary);
  if (small > 0) {
    std::printf("\n");
    status |= SameSizeFiles(places, "small", small, 8192, rounds, summary.small);
  }
  if (large > 0) {
    std::printf("\n");
    status |= SameSizeFiles(places, "large", large, 64ull << 20, rounds, summary.large);
  }
  PrintSummary(places, summary, small, large);
  if (window > 0) {
    std::printf("\nthe conversion window against the library alone, on %s:\n", places[0].name);
    status |= WindowAgainstLibrary(places[0].dir / "window", window, rounds);
  }
  if (!keep)
    for (auto& p : places) fs::remove_all(p.dir);
  return status;
}
