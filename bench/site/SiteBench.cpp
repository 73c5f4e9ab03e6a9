// Times the site manager against the curl and lftp command-line tools on the same local FTP server
// in one run:
// - upload of 250, 1,000 and 4,000 small text files of one folder through the window (scripted
//   user: each row found by its name, as a host driving the window does, then one upload), side by
//   side with one curl run and one lftp run that each keep one connection; the time per file shows
//   whether the cost grows with the count, and the uploads that waited a whole second or more
//   inside the transfer library are counted apart;
// - upload of a site of small files (2 to 50 KB, in folders of 50) and a few large ones through
//   the window (scripted user, one multi-selection per folder), then the same files with one curl
//   run that keeps one connection;
// - the time from SiteManager.ConnectToFTP to the filled window for a site of many files in many
//   folders.
// Each figure is the best of several runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Com/Dispatch.h"
#include "Com/Registry.h"
#include "Forms/ScriptedUser.h"
#include "FrmFtpConnect.h"
#include "FrmSiteManager.h"
#include "ModFtpManager.h"
#include "Ftp/tests/FtpServerFixture.h"
#include "VeskFtp.h"

namespace fs = std::filesystem;
namespace zc = zcontrols;
using zftp::test::FtpServer;

namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::u16string U(const std::string& s) { return zcom::Utf8ToUtf16(s); }

void WriteBytes(const fs::path& path, std::size_t size, std::mt19937& rng) {
  fs::create_directories(path.parent_path());
  std::string bytes(size, '\0');
  for (auto& c : bytes) c = static_cast<char>(rng());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

zcom::ComPtr<zcom::IDispatch> Manager(const fs::path& base, const FtpServer& server) {
  zcom::IUnknown* u = nullptr;
  if (zcom::Failed(zelmar::ftp::CreateSiteManager(&u))) std::exit(1);
  auto d = zcom::ComPtr<zcom::IUnknown>::Attach(u).As<zcom::IDispatch>(zcom::IID_IDispatch);
  zcom::PutProperty(d.Get(), u"BasePath", zcom::Variant(U(base.string())));
  zcom::PutProperty(d.Get(), u"FTPRoot", zcom::Variant(U(server.HostPort())));
  zcom::PutProperty(d.Get(), u"FTPLogin", zcom::Variant(U(server.Settings().user)));
  zcom::PutProperty(d.Get(), u"FTPPassword", zcom::Variant(U(server.Settings().password)));
  return d;
}

// Runs ConnectToFTP with the scripted user: confirms the dialog, runs `act` on the window, closes it.
void Session(const zcom::ComPtr<zcom::IDispatch>& d, const std::function<void(zelmar::ftp::FrmSiteManager&)>& act) {
  zforms::ScriptedUser user([](const std::string& m) {
    std::fprintf(stderr, "scripted user: %s\n", m.c_str());
    std::exit(1);
  });
  user.OnForm<zelmar::ftp::FrmFtpConnect>(u"frmFtpConnect",
                                          [&](zelmar::ftp::FrmFtpConnect& f) { user.Click(*f.cmdConnect); });
  user.OnForm<zelmar::ftp::FrmSiteManager>(u"frmDadIzodAdezira", [&](zelmar::ftp::FrmSiteManager& w) {
    act(w);
    user.CloseBox(w);
  });
  zcom::Variant r;
  zcom::CallMethod(d.Get(), u"ConnectToFTP", {}, &r);
}

struct Times {
  double small = 0, big = 0;
};

// Uploads every file of every folder of the site, one multi-selection per folder; the folder
// "big" is timed apart.
Times WindowUpload(const zcom::ComPtr<zcom::IDispatch>& d, int* lines) {
  Times t;
  Session(d, [&](zelmar::ftp::FrmSiteManager& w) {
    zc::TreeView& tree = w.LocalSystemDir();
    std::vector<zc::Node*> nodes = tree.Nodes().All();
    for (zc::Node* node : nodes) {
      const double t0 = Now();
      node->EnsureVisible();
      tree.ClickAt(1.0f, tree.RowCentre(*node));
      auto& rows = w.LocalSystemFiles->ListItems();
      if (rows.Count() > 0) {
        for (int i = 1; i <= rows.Count(); ++i) w.LocalSystemFiles->UserClickItem(rows(i), 1, i == 1 ? 0 : 2);
        w.ToRemote->UserClick();
      }
      (node->Text() == u"big" ? t.big : t.small) += Now() - t0;
    }
    *lines = w.FtpLog->ListItems().Count();
  });
  return t;
}

// One curl run (one connection) that uploads the files to /curl.
// With `timed`, curl writes each transfer's time on a line of its own.
std::string CurlConfig(const fs::path& config, const std::vector<fs::path>& files, const FtpServer& server,
                       bool timed = false) {
  std::ofstream cfg(config);
  cfg << "user = \"" << server.Settings().user << ":" << server.Settings().password << "\"\nftp-create-dirs\nsilent\n";
  if (timed) cfg << "write-out = \"%{time_total}\\n\"\n";
  for (const auto& p : files)
    cfg << "upload-file = \"" << p.string() << "\"\nurl = \"ftp://" << server.HostPort() << "/curl/"
        << p.filename().string() << "\"\n";
  return "curl --config " + config.string();
}

double TimeCommand(const std::string& command) {
  const double t0 = Now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
  return Now() - t0;
}

// The time of each file of an upload; those of a second or more apart.
struct FileTimes {
  std::vector<double> each;
  int Slow() const {
    return static_cast<int>(std::count_if(each.begin(), each.end(), [](double t) { return t >= 1; }));
  }
  double SlowSeconds() const {
    double sum = 0;
    for (double t : each) sum += t >= 1 ? t : 0;
    return sum;
  }
  double Median() {
    if (each.empty()) return 0;
    std::nth_element(each.begin(), each.begin() + each.size() / 2, each.end());
    return each[each.size() / 2];
  }
};

double TimeTransfers(const std::string& command, FileTimes* times);

struct TextRun {
  double select = 0, upload = 0;  // finding and selecting the rows; the upload and its re-listing
  FileTimes files;
};

zc::Node& NodeNamed(zc::TreeView& tree, const std::u16string& name) {
  for (zc::Node* n : tree.Nodes().All())
    if (n->Text() == name) return *n;
  std::fprintf(stderr, "no folder %s\n", zcom::Utf16ToUtf8(name).c_str());
  std::exit(1);
}

// Opens the remote folder `name` (of the login folder), then selects every file of the local
// folder of the same name by its name (a click, then Ctrl+clicks) and uploads them.
TextRun WindowTextUpload(const zcom::ComPtr<zcom::IDispatch>& d, const std::u16string& name,
                         const std::vector<std::u16string>& files) {
  TextRun run;
  Session(d, [&](zelmar::ftp::FrmSiteManager& w) {
    zc::TreeView& remote = w.RemoteSystemDir();
    zc::Node& target = NodeNamed(remote, name);
    remote.ClickAt(1.0f, remote.RowCentre(target), 2);  // the right button selects and lists nothing
    w.RemoteSystemDir_NodeClick(target);
    zc::TreeView& tree = w.LocalSystemDir();
    zc::Node& node = NodeNamed(tree, name);
    tree.ClickAt(1.0f, tree.RowCentre(node));
    const double t0 = Now();
    bool first = true;
    for (const auto& file : files) {
      zc::ListItem* row = w.LocalSystemFiles->FindItemExact(file);
      if (!row) std::exit(1);
      w.LocalSystemFiles->UserClickItem(*row, 1, first ? 0 : 2);
      first = false;
    }
    const double t1 = Now();
    double started = 0;
    w.LogLineAdded = [&](const std::u16string& line) {
      const double now = Now();
      if (line.ends_with(zelmar::ftp::Text(zelmar::ftp::FtpText::MG_FTP_UPLOAD_DONE)))
        run.files.each.push_back(now - started);
      started = now;
    };
    w.ToRemote->UserClick();
    w.LogLineAdded = nullptr;
    run.select = t1 - t0;
    run.upload = Now() - t1;
  });
  return run;
}

// lftp uploads the files of `folder` into the server's folder `target`, which the caller makes on the
// server's disk beforehand: lftp 4.9.2 refuses "mkdir -p" of a folder that exists, as it does from
// the second run on.
std::string LftpCommand(const fs::path& folder, const std::string& target, const FtpServer& server) {
  return "lftp -c 'set cmd:fail-exit yes; open -u \"" + server.Settings().user + "\",\"" + server.Settings().password +
         "\" -p " + std::to_string(server.Port()) + " 127.0.0.1; cd " + target + "; lcd " + folder.string() +
         "; mput *' > /dev/null";
}

// Small text files of 1 to 4 KB (lines of words).
std::vector<fs::path> WriteTextFiles(const fs::path& folder, int count, std::mt19937& rng) {
  std::vector<fs::path> files;
  for (int i = 0; i < count; ++i) {
    fs::path p = folder / ("t" + std::to_string(i) + ".txt");
    std::string text;
    const std::size_t size = 1000 + rng() % 3000;
    while (text.size() < size) text += "line " + std::to_string(rng() % 100000) + " of some text\n";
    fs::create_directories(folder);
    std::ofstream(p, std::ios::binary) << text;
    files.push_back(p);
  }
  return files;
}

void TextUploads(const FtpServer& server, const fs::path& work, const std::vector<int>& counts, int runs) {
  const bool haveLftp = std::system("lftp --version > /dev/null 2>&1") == 0;
  std::mt19937 rng(11);
  std::printf("upload of small text files from one folder (best of %d; per file in ms)\n", runs);
  std::printf("%6s %9s %9s %9s %9s | %8s %8s %8s | %6s %6s | %s\n", "files", "select", "window", "curl", "lftp",
              "window", "curl", "lftp", "w/lftp", "w/curl", "files >= 1 s (window; curl), median ms per file");
  for (int count : counts) {
    const std::string folderName = "text" + std::to_string(count);
    const fs::path site = work / ("textsite" + std::to_string(count));
    const std::vector<fs::path> paths = WriteTextFiles(site / folderName, count, rng);
    fs::create_directories(server.Root() / folderName);
    std::vector<std::u16string> names;
    for (const auto& p : paths) names.push_back(U(p.filename().string()));
    const std::string curl = CurlConfig(work / (folderName + ".cfg"), paths, server, true);
    const std::string lftpFolder = "lftp" + std::to_string(count);
    fs::create_directories(server.Root() / lftpFolder);
    const std::string lftp = LftpCommand(site / folderName, lftpFolder, server);
    auto d = Manager(site, server);
    TextRun best{1e100, 1e100, {}};
    double tcurl = 1e100, tlftp = haveLftp ? 1e100 : 0;
    FileTimes curlFiles;
    for (int r = 0; r < runs; ++r) {
      TextRun w = WindowTextUpload(d, U(folderName), names);
      if (w.select + w.upload < best.select + best.upload) best = std::move(w);
      FileTimes times;
      const double t = TimeTransfers(curl, &times);
      if (t < tcurl) {
        tcurl = t;
        curlFiles = std::move(times);
      }
      if (haveLftp) tlftp = std::min(tlftp, TimeCommand(lftp));
    }
    const double window = best.select + best.upload;
    const int curlSlow = curlFiles.Slow(), windowSlow = best.files.Slow();
    const double curlSlowSeconds = curlFiles.SlowSeconds(), windowSlowSeconds = best.files.SlowSeconds();
    std::printf(
        "%6d %8.2fs %8.2fs %8.2fs %8.2fs | %8.2f %8.2f %8.2f | %6.2f %6.2f | %d in %.1f s; %d in %.1f s; %.2f; %.2f\n",
        count, best.select, window, tcurl, tlftp, 1000 * window / count, 1000 * tcurl / count, 1000 * tlftp / count,
        haveLftp ? window / tlftp : 0.0, window / tcurl, windowSlow, windowSlowSeconds, curlSlow, curlSlowSeconds,
        1000 * best.files.Median(), 1000 * curlFiles.Median());
    // The same without the files that waited a second or more (those waits are the transfer
    // library's, not the window's).
    const double windowRest = window - windowSlowSeconds, curlRest = tcurl - curlSlowSeconds;
    std::printf("%6s %9s %8.2fs %8.2fs %9s | %8.2f %8.2f %8s | %6.2f %6.2f | without those files\n", "", "", windowRest,
                curlRest, "", 1000 * windowRest / (count - windowSlow), 1000 * curlRest / (count - curlSlow), "",
                haveLftp ? windowRest / tlftp : 0.0, windowRest / curlRest);
  }
  if (!haveLftp) std::printf("(no lftp tool: its columns are 0)\n");
  std::printf("\n");
}

// Runs a command whose output is one transfer time per line: the whole time, and each transfer's.
double TimeTransfers(const std::string& command, FileTimes* times) {
  const double t0 = Now();
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) std::exit(1);
  double t = 0;
  while (std::fscanf(out, "%lf", &t) == 1) times->each.push_back(t);
  if (::pclose(out) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
  return Now() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 1000, big = 5, bigMb = 20, folders = 500, perFolder = 40, runs = 3, textOnly = 0;
  std::vector<int> textCounts = {250, 1000, 4000};
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    int v = std::atoi(argv[i + 1]);
    if (a == "--files")
      files = v;
    else if (a == "--big")
      big = v;
    else if (a == "--big-mb")
      bigMb = v;
    else if (a == "--folders")
      folders = v;
    else if (a == "--per-folder")
      perFolder = v;
    else if (a == "--runs")
      runs = v;
    else if (a == "--text-only")
      textOnly = v;
    else if (a == "--text-max")
      std::erase_if(textCounts, [v](int c) { return c > v; });
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as soon as it is measured
  if (!FtpServer::Available()) {
    std::printf("skipped: /usr/bin/python3 cannot import pyftpdlib\n");
    return 0;
  }
  if (std::system("curl --version > /dev/null 2>&1") != 0) {
    std::printf("skipped: no curl tool\n");
    return 0;
  }
  FtpServer server;
  std::string error;
  if (!server.Start({}, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const fs::path work = server.LocalDir();
  setenv("ZELMAR_REGISTRY", (work / "registry.tsv").c_str(), 1);
  if (zcom::Failed(zcom::registry::RegisterLibrary(ZELMAR_SERVICES_LIB))) {
    std::fprintf(stderr, "cannot register %s\n", ZELMAR_SERVICES_LIB);
    return 1;
  }

  TextUploads(server, work, textCounts, runs);
  if (textOnly) return 0;

  // The upload site: small files in folders of 50, the large ones in a folder of their own.
  std::mt19937 rng(7);
  const fs::path site = work / "site";
  std::vector<fs::path> small, bigFiles;
  std::uint64_t bytes = 0;
  for (int i = 0; i < files; ++i) {
    const std::size_t size = 2000 + rng() % 48001;
    fs::path p = site / ("f" + std::to_string(i / 50)) / ("s" + std::to_string(i) + ".bin");
    WriteBytes(p, size, rng);
    small.push_back(p);
    bytes += size;
  }
  for (int i = 0; i < big; ++i) {
    fs::path p = site / "big" / ("b" + std::to_string(i) + ".bin");
    WriteBytes(p, static_cast<std::size_t>(bigMb) << 20, rng);
    bigFiles.push_back(p);
    bytes += static_cast<std::uint64_t>(bigMb) << 20;
  }
  std::printf("site: %d files of 2-50 KB and %d of %d MB, %.1f MB in all\n", files, big, bigMb, bytes / 1048576.0);

  // curl: one run per kind of file, each on one connection, every file to its own name under /curl.
  const std::string curlSmall = CurlConfig(work / "small.cfg", small, server);
  const std::string curlLarge = CurlConfig(work / "large.cfg", bigFiles, server);
  auto d = Manager(site, server);
  Times window{1e100, 1e100}, tool{1e100, 1e100};
  int lines = 0;
  for (int r = 0; r < runs; ++r) {
    const Times w = WindowUpload(d, &lines);
    window.small = std::min(window.small, w.small);
    window.big = std::min(window.big, w.big);
    tool.small = std::min(tool.small, TimeCommand(curlSmall));
    tool.big = std::min(tool.big, TimeCommand(curlLarge));
  }
  const std::size_t sent = zftp::test::Entries(server.Root()).size() - 1;  // less the curl folder
  std::printf("%zu files on the server from the window, %d log lines\n", sent, lines);
  std::printf("%-34s %10s %10s %8s\n", "upload", "window", "curl", "ratio");
  std::printf("%-34s %9.2fs %9.2fs %8.2f\n", "small files (one selection/folder)", window.small, tool.small,
              window.small / tool.small);
  std::printf("%-34s %9.2fs %9.2fs %8.2f\n", "large files", window.big, tool.big, window.big / tool.big);
  std::printf("%-34s %9.2fs %9.2fs %8.2f\n\n", "all", window.small + window.big, tool.small + tool.big,
              (window.small + window.big) / (tool.small + tool.big));

  // ConnectToFTP to the filled window for a large site.
  // Folders two deep: groups of 25, each a folder holding 24 sub-folders.
  const fs::path large = work / "large";
  std::vector<fs::path> dirs;
  for (int f = 0; static_cast<int>(dirs.size()) < folders; ++f) {
    const fs::path group = large / ("g" + std::to_string(f));
    dirs.push_back(group);
    for (int s = 0; s < 24 && static_cast<int>(dirs.size()) < folders; ++s)
      dirs.push_back(group / ("s" + std::to_string(s)));
  }
  for (const auto& dir : dirs) {
    fs::create_directories(dir);
    for (int i = 0; i < perFolder; ++i) std::ofstream(dir / ("p" + std::to_string(i) + ".html")) << "<p>\n";
  }
  auto dl = Manager(large, server);
  double filled = 1e100;
  int nodes = 0;
  for (int r = 0; r < runs; ++r) {
    const double t0 = Now();
    Session(dl, [&](zelmar::ftp::FrmSiteManager& w) {
      filled = std::min(filled, Now() - t0);
      nodes = w.LocalSystemDir().Nodes().Count();
    });
  }
  std::printf("ConnectToFTP to the filled window, %d files in %d folders (%d tree nodes): %.3f s\n",
              folders * perFolder, folders, nodes, filled);
  return 0;
}
