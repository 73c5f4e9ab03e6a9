// Times EzFtp against the curl command-line tool on the same local FTP server in one run:
// a 100 MB download and upload (binary) and the listing of a 20,000-entry folder, also shown in a
// sorted list view the way the FTP window fills its file list (rows, then their sub-items, one
// sort when the list is next read). Each figure is the best of several runs and includes
// connecting and logging in.
//   zftp_bench [megabytes] [entries] [runs]
// Files over 2 GB: `zftp_bench 2100 1000 1` moves a 2.1 GB file each way (needs about 9 GB of
// free disk space for the four copies; not run by default).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "Com/ComError.h"
#include "Controls/ListView.h"
#include "Ftp/EzFtp.h"
#include "BenchSupport.h"
#include "Ftp/tests/FtpServerFixture.h"

namespace fs = std::filesystem;
using zftp::bench::Run;
using zftp::test::FtpServer;

namespace {

// Runs `action` `runs` times and keeps the shortest wall time on the steady clock. The start value
// is high enough that the first run always replaces it; with `runs` at 0 it comes back unchanged.
double BestSeconds(int runs, const std::function<void()>& action) {
  double best = 1e100;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    action();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Widens each byte to one UTF-16 unit without decoding, so only ASCII text comes through as is.
std::u16string U(const std::string& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace

int main(int argc, char** argv) {
  // atol and atoi give 0 for text that is not a number, so a bad argument means 0 megabytes,
  // entries or runs rather than the default.
  const long megabytes = argc > 1 ? std::atol(argv[1]) : 100;
  const int entries = argc > 2 ? std::atoi(argv[2]) : 20000;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  FtpServer server;
  // Ends with 0 when pyftpdlib is missing and with 1 when the server fails to start.
  if (int exitCode = 0; !zftp::bench::StartServer(server, exitCode)) return exitCode;
  const fs::path root = server.Root(), local = server.LocalDir();
  {
    std::string block(1 << 20, '\0');
    // Each byte comes from its index times a constant, shifted right by 13, so the block is not
    // one repeated value.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
    // Both files are closed at the end of this scope, so their data is flushed before any transfer
    // reads them.
    std::ofstream big(root / "big.bin", std::ios::binary), up(local / "up.bin", std::ios::binary);
    for (long i = 0; i < megabytes; ++i) {
      big.write(block.data(), static_cast<std::streamsize>(block.size()));
      up.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    fs::create_directories(root / "many");
    // Each entry holds its own number as text, so the folder listing reports non-empty files.
    for (int i = 0; i < entries; ++i) std::ofstream(root / "many" / ("file-" + std::to_string(i) + ".txt")) << i;
  }
  // curl takes the user and password inside the URL, and each curl command makes its own
  // connection.
  const std::string url =
      "ftp://" + server.Settings().user + ":" + server.Settings().password + "@" + server.HostPort();
  zftp::EzFtp ftp;
  ftp.SetRemoteHost(U(server.HostPort()));
  ftp.SetUserName(U(server.Settings().user));
  ftp.SetUserPassword(U(server.Settings().password));
  ftp.SetBinaryTransfer(true);
  std::int64_t listed = 0;
  // Counts the entries the listing raises. The listing runs reset it, and the check further down
  // tests it against `entries`.
  ftp.NextDirectoryEntry = [&](const std::u16string&, std::int32_t, std::int64_t) { ++listed; };
  try {
    // Connecting, logging in and closing are inside the timed action, so they count as they do in
    // each curl run.
    const double ezDown = BestSeconds(runs, [&] {
      ftp.OpenConnection();
      ftp.SetRemoteFile(u"big.bin");
      ftp.SetLocalFile(U((local / "down.bin").string()));
      ftp.DownloadFile();
      ftp.CloseConnection();
    });
    const double curlDown =
        BestSeconds(runs, [&] { Run("curl -s -o '" + (local / "curl-down.bin").string() + "' " + url + "/big.bin"); });
    const double ezUp = BestSeconds(runs, [&] {
      ftp.OpenConnection();
      ftp.SetRemoteFile(u"up.bin");
      ftp.SetLocalFile(U((local / "up.bin").string()));
      ftp.UploadFile();
      ftp.CloseConnection();
    });
    const double curlUp =
        BestSeconds(runs, [&] { Run("curl -s -T '" + (local / "up.bin").string() + "' " + url + "/curl-up.bin"); });
    const double ezList = BestSeconds(runs, [&] {
      listed = 0;
      ftp.OpenConnection();
      ftp.SetRemoteDirectory(u"many");
      ftp.ListRemoteDirectory(u"*.*");
      ftp.CloseConnection();
    });
    const double curlList = BestSeconds(runs, [&] { Run("curl -s -o /dev/null " + url + "/many/"); });
    int shown = 0;
    const double ezShown = BestSeconds(runs, [&] {
      zcontrols::ListView files;
      files.SetView(zcontrols::lvwReport);
      files.ColumnHeaders().Add(-1, u"", u"FileName");
      files.ColumnHeaders().Add(-1, u"", u"Content-Type");
      files.ColumnHeaders().Add(-1, u"", u"Length");
      files.SetSorted(true);
      // Replaces the counting handler, so from here on `listed` keeps the value from the last
      // plain listing run.
      ftp.NextDirectoryEntry = [&](const std::u16string& name, std::int32_t, std::int64_t length) {
        zcontrols::ListItem& row = files.ListItems().Add(-1, u"", name);
        row.SetSubItems(1, u"text/plain");
        row.SetSubItems(2, U(std::to_string(length)));
      };
      ftp.OpenConnection();
      ftp.SetRemoteDirectory(u"many");
      ftp.ListRemoteDirectory(u"*.*");
      // Reading an item makes the list apply the sort it put off, so the sort is part of the time.
      files.ListItems()(1).EnsureVisible();
      shown = files.ListItems().Count();
      ftp.CloseConnection();
    });
    // Expected size of every copy in bytes: 100 megabytes gives 100 << 20 = 104,857,600.
    const auto bytes = static_cast<std::uintmax_t>(megabytes) << 20;
    // Downloads land in the local folder and uploads land in the server's root.
    for (const fs::path& file : {local / "down.bin", local / "curl-down.bin", root / "up.bin", root / "curl-up.bin"}) {
      if (fs::file_size(file) != bytes) {
        std::cerr << file << " has " << fs::file_size(file) << " bytes, expected " << bytes << "\n";
        return 1;
      }
    }
    if (listed != entries || shown != entries) {
      std::cerr << "listed " << listed << " entries, expected " << entries << "\n";
      return 1;
    }
    const double mb = static_cast<double>(megabytes);
    // The ratio is curl's time over EzFtp's: curl 2 s against EzFtp 1 s prints 2.00x, so values
    // above 1 mean EzFtp was faster.
    std::printf("download %ld MB: EzFtp %.3f s (%.0f MB/s), curl %.3f s (%.0f MB/s), throughput ratio %.2fx\n",
                megabytes, ezDown, mb / ezDown, curlDown, mb / curlDown, curlDown / ezDown);
    std::printf("upload   %ld MB: EzFtp %.3f s (%.0f MB/s), curl %.3f s (%.0f MB/s), throughput ratio %.2fx\n",
                megabytes, ezUp, mb / ezUp, curlUp, mb / curlUp, curlUp / ezUp);
    std::printf("listing %d entries: EzFtp %.3f s (parsed, events raised), curl %.3f s (raw LIST text), ratio %.2fx\n",
                entries, ezList, curlList, curlList / ezList);
    std::printf("listing %d entries shown in a sorted list view: %.3f s (curl's raw listing %.3f s)\n", entries,
                ezShown, curlList);
  } catch (const zcom::ComError& e) {
    // An EzFtp call that throws ends the program with 1; a failed curl command has already exited
    // through Run.
    std::cerr << "error " << e.Number() << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
