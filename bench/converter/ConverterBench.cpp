// Generates a folder tree of text files with CR LF, LF and CR line ends (a few large files, many
// small ones), then converts it to each target twice over: with the converter library on one copy
// and with dos2unix / unix2dos / mac2unix / unix2mac on another. Prints MB/s for both, the ratio and
// peak memory, and checks that both copies end byte-identical.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Com/Registry.h"
#include "Converter.h"
#include "FolderScan.h"
#include "Forms.h"
#include "Global.h"
#include "Forms/ScriptedUser.h"
#include "LineEnds.h"

namespace fs = std::filesystem;
using zelmar::converter::kDos;
using zelmar::converter::kMac;
using zelmar::converter::kUnix;

namespace {

struct TextFile {
  std::string rel;
  std::uint64_t size;
  std::int32_t format;
};

// A pool of lines (words, UTF-8 and Latin-1 bytes), without line ends.
std::vector<std::string> MakeLines(std::mt19937_64& rng) {
  const char* words[] = {"the", "<p>", "</div>", "function", "var", "caf\xC3\xA9", "na\xEFve", "\xE2\x82\xAC", "href=\"x.html\"",
                         "lorem", "ipsum", "=", "{", "}", ";", "\t", "    ", "document.write(", "Response.Write"};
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

void WriteText(const fs::path& p, std::uint64_t size, std::int32_t format, const std::vector<std::string>& lines,
               std::mt19937_64& rng) {
  const char* end = format == kDos ? "\r\n" : format == kUnix ? "\n" : "\r";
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
  for (int i = 0; i < 4; ++i) files.push_back({"big/large" + std::to_string(i) + ".txt", large / 4, kDos + i % 3});
  std::uint64_t small = 0;
  for (int i = 0; small < total - large; ++i) {
    std::uint64_t size = 512 + rng() % (80 << 10);
    std::string dir = "site/d" + std::to_string(i % 12) + "/s" + std::to_string(i % 5) + (i % 3 ? "" : "/deep");
    files.push_back({dir + "/page" + std::to_string(i) + exts[i % std::size(exts)], size, kDos + static_cast<int>(rng() % 3)});
    small += size;
  }
  for (auto& f : files) {
    fs::create_directories((root / f.rel).parent_path());
    WriteText(root / f.rel, f.size, f.format, lines, rng);
    f.size = fs::file_size(root / f.rel);
  }
  // Pictures that neither side may touch.
  for (int i = 0; i < 20; ++i) std::ofstream(root / ("site/d" + std::to_string(i % 12)) / ("pic" + std::to_string(i) + ".gif"), std::ios::binary)
                                   << std::string("GIF89a\r\n\0\x01\n", 12);
  return files;
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The library's side: the scan (content type, detection) and the conversion of what it lists.
struct LibraryResult {
  double seconds = 0;
  int converted = 0, failed = 0;
};

// VerifyFormat with a scripted user who presses Convert, then OK.
LibraryResult RunLibrary(const fs::path& root, std::int32_t target) {
  LibraryResult r;
  zcom::IUnknown* unk = nullptr;
  zelmar::converter::CreateConverter(&unk);
  auto conv = zcom::ComPtr<zcom::IUnknown>::Attach(unk).As<zelmar::converter::IConverter>(zelmar::converter::IID_Converter);
  zforms::ScriptedUser user{[](const std::string& m) { std::fprintf(stderr, "scripted user: %s\n", m.c_str()); }};
  user.OnForm<zelmar::converter::FrmConvert>(u"frmConvert", [&](zelmar::converter::FrmConvert& f) {
        user.Click(f.cmdConvert);
        r.converted = f.LastCounts().converted;
        r.failed = f.LastCounts().failed;
      })
      .OnForm<zelmar::converter::FrmMessage2>(u"frmMessage2", [&](zelmar::converter::FrmMessage2& m) { user.Click(m.cmdOk); });
  zcom::BStr folder(zcom::Utf8ToUtf16(root.string()));
  double t0 = Now();
  conv->VerifyFormat(folder.Get(), target);
  r.seconds = Now() - t0;
  return r;
}

// Runs `tool -q` over the files, many per process.
bool RunTool(const char* tool, const std::vector<std::string>& paths) {
  for (std::size_t i = 0; i < paths.size(); i += 400) {
    std::vector<char*> argv{const_cast<char*>(tool), const_cast<char*>("-q")};
    for (std::size_t k = i; k < std::min(paths.size(), i + 400); ++k) argv.push_back(const_cast<char*>(paths[k].c_str()));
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

struct Round {
  std::int32_t target;
  const char* name;
};

long PeakKb(int who) {
  rusage u{};
  ::getrusage(who, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t mb = 200;
  fs::path dir = fs::temp_directory_path() / ("converter-bench-" + std::to_string(::getpid()));
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--mb" && i + 1 < argc) mb = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (a == "--keep") keep = true;
    else {
      std::fprintf(stderr, "usage: converter_bench [--mb N] [--dir DIR] [--keep]\n");
      return 2;
    }
  }
  fs::remove_all(dir);
  fs::create_directories(dir);
  setenv("ZELMAR_REGISTRY", (dir / "registry.tsv").c_str(), 1);
  if (zcom::Failed(zcom::registry::RegisterLibrary(ZELMAR_SERVICES_LIB))) {
    std::fprintf(stderr, "cannot register %s\n", ZELMAR_SERVICES_LIB);
    return 1;
  }
  fs::path lib = dir / "library", tools = dir / "tools";
  std::printf("generating %llu MB under %s ...\n", static_cast<unsigned long long>(mb), dir.c_str());
  auto files = Generate(lib, mb);
  fs::copy(lib, tools, fs::copy_options::recursive);
  std::uint64_t largest = 0, all = 0;
  for (const auto& f : files) {
    largest = std::max(largest, f.size);
    all += f.size;
  }
  std::printf("%zu text files, %.1f MB, largest %.1f MB\n\n", files.size(), all / 1048576.0, largest / 1048576.0);

  // Every tool run is one pass of one tool, so the comparison is pass for pass.
  const Round rounds[] = {{kUnix, "to Unix (from DOS and Mac)"}, {kMac, "to Mac (from Unix)"},
                          {kUnix, "to Unix (from Mac)"},        {kDos, "to DOS (from Unix)"}};
  double libSeconds = 0, toolSeconds = 0;
  std::uint64_t movedBytes = 0;
  int mismatches = 0;
  std::printf("%-28s %10s %10s %10s %8s\n", "round", "MB", "library", "dos2unix", "ratio");
  for (const auto& round : rounds) {
    // What needs converting, and which tool does it in one pass.
    std::vector<std::string> fromDos, fromMac, fromUnix;
    std::uint64_t bytes = 0;
    for (auto& f : files) {
      if (f.format == round.target) continue;
      bytes += f.size;
      (f.format == kDos ? fromDos : f.format == kMac ? fromMac : fromUnix).push_back((tools / f.rel).string());
    }
    ::sync();
    LibraryResult r = RunLibrary(lib, round.target);
    ::sync();
    double t0 = Now();
    bool ok = true;
    if (round.target == kUnix) ok = RunTool("dos2unix", fromDos) && RunTool("mac2unix", fromMac);
    else if (round.target == kDos) ok = RunTool("unix2dos", fromUnix);
    else ok = RunTool("unix2mac", fromUnix);
    double toolTime = Now() - t0;
    if (!ok || (round.target != kUnix && !(fromDos.empty() && fromMac.empty()))) {
      std::fprintf(stderr, "a tool failed\n");
      return 1;
    }
    if (r.failed) std::fprintf(stderr, "library: %d files failed\n", r.failed);
    for (auto& f : files) {
      if (f.format != round.target) f.format = round.target;
      if (!SameBytes(lib / f.rel, tools / f.rel)) ++mismatches;
    }
    double m = bytes / 1048576.0;
    std::printf("%-28s %10.1f %8.0f/s %8.0f/s %7.1fx\n", round.name, m, m / r.seconds, m / toolTime, toolTime / r.seconds);
    libSeconds += r.seconds;
    toolSeconds += toolTime;
    movedBytes += bytes;
  }
  double m = movedBytes / 1048576.0;
  std::printf("\nall rounds: %.1f MB converted; library %.0f MB/s, dos2unix tools %.0f MB/s, ratio %.1fx\n", m, m / libSeconds,
              m / toolSeconds, toolSeconds / libSeconds);
  std::printf("peak memory: this process %.1f MB (largest file %.1f MB), tools %.1f MB\n", PeakKb(RUSAGE_SELF) / 1024.0,
              largest / 1048576.0, PeakKb(RUSAGE_CHILDREN) / 1024.0);
  std::printf("outputs identical: %s\n", mismatches ? "NO" : "yes");
  if (!keep) fs::remove_all(dir);
  return mismatches ? 1 : 0;
}
