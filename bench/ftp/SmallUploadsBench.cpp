// Times N small text uploads over one connection to a local FTP server: EzFtp (text mode, so each
// file is judged text and goes in ASCII mode) beside the curl command-line tool (one run, the files
// given as a list) and lftp (mput), when they are installed. Each figure includes connecting and
// logging in; per-file figures are the total divided by N. For EzFtp it also counts uploads that
// took longer than half a second (a stalled data connection would show there).
// curl stalls a second on about one upload in eight or more here (see NoUploadWaitsASecond in the
// client's tests), so it sends only the first [curl files] files (default: at most 250).
//   zftp_small_uploads [files] [bytes per file] [curl files]
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "Com/ComError.h"
#include "Ftp/EzFtp.h"
#include "BenchSupport.h"
#include "Ftp/tests/FtpServerFixture.h"

namespace fs = std::filesystem;
using zftp::bench::Run;
using zftp::test::FtpServer;

namespace {

struct Figures {
  double seconds = 0;
  double cpu = 0;  // user + system seconds of this process or of the child command
};

double Cpu(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

Figures Time(int who, const std::function<void()>& action) {
  const double cpu = Cpu(who);
  const auto start = std::chrono::steady_clock::now();
  action();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), Cpu(who) - cpu};
}

bool Installed(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0;
}

std::u16string U(const std::string& text) { return std::u16string(text.begin(), text.end()); }

void Print(const char* who, int files, const Figures& f) {
  std::printf("%-6s %5d files: %7.3f s, %6.3f ms per file, CPU %6.3f s (%5.3f ms per file)\n", who, files, f.seconds,
              1000 * f.seconds / files, f.cpu, 1000 * f.cpu / files);
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int size = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int curlFiles = argc > 3 ? std::atoi(argv[3]) : std::min(files, 250);
  FtpServer server;
  if (int exitCode = 0; !zftp::bench::StartServer(server, exitCode)) return exitCode;
  const fs::path local = server.LocalDir() / "site";
  fs::create_directories(local);
  std::string body;
  while (static_cast<int>(body.size()) < size) body += "<p>A line of a small page, with its line end.</p>\n";
  body.resize(static_cast<std::size_t>(size));
  for (int i = 0; i < files; ++i) std::ofstream(local / ("page-" + std::to_string(i) + ".htm")) << body;
  const FtpServer::Options& login = server.Settings();

  int slow = 0;
  double slowest = 0;
  try {
    zftp::EzFtp ftp;
    ftp.SetRemoteHost(U(server.HostPort()));
    ftp.SetUserName(U(login.user));
    ftp.SetUserPassword(U(login.password));
    fs::create_directories(server.Root() / "ez");
    const Figures ez = Time(RUSAGE_SELF, [&] {
      ftp.OpenConnection();
      ftp.SetRemoteDirectory(u"ez");
      for (int i = 0; i < files; ++i) {
        const std::string name = "page-" + std::to_string(i) + ".htm";
        ftp.SetLocalFile(U((local / name).string()));
        ftp.SetRemoteFile(U(name));
        const auto start = std::chrono::steady_clock::now();
        ftp.UploadFile();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        slowest = std::max(slowest, took);
        if (took > 0.5) ++slow;
      }
      ftp.CloseConnection();
    });
    Print("EzFtp", files, ez);
    std::printf("       slowest upload %.3f s; %d took longer than 0.5 s\n", slowest, slow);
  } catch (const zcom::ComError& e) {
    std::cerr << "error " << e.Number() << ": " << e.what() << "\n";
    return 1;
  }
  if (curlFiles > 0 && Installed("curl")) {
    fs::create_directories(server.Root() / "curl");
    // One curl run, the files given as one -T list, all over one connection (ASCII mode, as EzFtp).
    std::string names = "page-{";
    for (int i = 0; i < curlFiles; ++i) names += (i ? "," : "") + std::to_string(i);
    names += "}.htm";
    Print("curl", curlFiles, Time(RUSAGE_CHILDREN, [&] {
            Run("cd '" + local.string() + "' && curl -s -B --user '" + login.user + ":" + login.password + "' -T '" +
                names + "' ftp://" + server.HostPort() + "/curl/");
          }));
  }
  if (Installed("lftp")) {
    fs::create_directories(server.Root() / "lftp");
    Print("lftp", files, Time(RUSAGE_CHILDREN, [&] {
            Run("cd '" + local.string() + "' && lftp -u '" + login.user + "," + login.password +
                "' -e 'set ftp:passive-mode on; cd lftp; mput -a *.htm; quit' " + server.HostPort() + " >/dev/null");
          }));
  }
  for (const char* folder : {"ez", "curl", "lftp"}) {
    if (!fs::exists(server.Root() / folder)) continue;
    const int expected = std::string(folder) == "curl" ? curlFiles : files;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(server.Root() / folder)) count += entry.is_regular_file();
    if (count != expected) std::printf("%s: %d files arrived, %d expected\n", folder, count, expected);
  }
  return 0;
}
