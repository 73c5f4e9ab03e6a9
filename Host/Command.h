// zhost's commands. Each command lives in its own source file and registers itself:
//   ZHOST_COMMAND("tree", "tree [--set Language=N] ...", "Fills a tree view with the tag tree", RunTree)
// where RunTree is `int RunTree(const std::vector<std::string>& args)` (args after the command name)
// and returns the process exit code.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Com/BStr.h"
#include "Com/Dispatch.h"
#include "Com/Status.h"

namespace zhost {

using CommandFn = std::function<int(const std::vector<std::string>& args)>;

struct CommandInfo {
  std::string usage;
  std::string summary;
  CommandFn run;
  bool windows = false;  // shows windows: takes --gui
};

std::map<std::string, CommandInfo>& Commands();

struct Registrar {
  Registrar(const std::string& name, std::string usage, std::string summary, CommandFn fn, bool windows = false) {
    Commands()[name] = CommandInfo{std::move(usage), std::move(summary), std::move(fn), windows};
  }
};

// The one way zhost puts a text on the terminal, whatever it is (a value typed, a name, a path, a
// library's text, a log line, a server's reply): on one line as UTF-8 with CR, LF, TAB and
// backslash written as \r, \n, \t, \\, each other character that HiddenOnOutput names as \uXXXX
// (one beyond the first 65,536 as its two units, \uDB40\uDC01), and each byte that is not UTF-8 (a
// name's byte kept as U+DC80..U+DCFF, see zcom::Utf8ToUtf16Lossless) as \xHH, the byte it is: a
// text can neither drive the terminal nor disguise itself.
std::string Escape(std::u16string_view text);
// The same for bytes as they came (a command line, a file name, a system's message): UTF-8 is read
// as such, each byte that is not UTF-8 is written as \xHH.
std::string Escape(std::string_view bytes);

// True for the characters that output must show as escapes, never as themselves: those nobody sees
// (ztext::Unseen::Invisible: controls, line separators, bidirectional marks, embeddings, overrides
// and isolates, zero widths, the byte-order mark, noncharacters, language tags) and lone surrogates.
bool HiddenOnOutput(char32_t c);

// A message of several lines (CR LF, lone CR or LF between them), each line escaped as Escape does,
// on lines of their own; the lines after the first start with `indent`.
std::string EscapedLines(std::u16string_view text, const char* indent);

// A file or folder named on the command line, as the libraries' text: a name that is not UTF-8
// keeps its bytes. With `absolute`, a relative path is taken from the current folder.
std::u16string PathArgument(const std::string& arg, bool absolute = false);

// The parts of a "/"-separated path, empty parts left out: "/a//b/c" gives a, b, c.
std::vector<std::u16string> PathSegments(const std::u16string& path);

// Prints the command's usage line as `zhost help` shows it ("usage: zhost call PROGID ... [--gui]"),
// then `note` on a line of its own when given, on standard error; gives 2, the exit status of
// refused arguments.
int Usage(const std::string& command, const char* note = nullptr);

// "zhost COMMAND: unexpected argument 'ARG'" (or, for an option that the usage shows with a value,
// "zhost COMMAND: --set needs a value"), then the usage as Usage prints it; gives 2.
int UnexpectedArgument(const std::string& command, const std::string& arg, const char* note = nullptr);

// How zhost names a status: "status 0x80040154: Class not registered".
std::string StatusLine(zcom::HRESULT hr);

// Creates the registered class `progId` for the command `command`. When it cannot, it says so on
// standard error, "zhost COMMAND: cannot create PROGID (status ...); run 'zhost register'" (or,
// when the registry itself is refused, with the registry's reason instead of the hint), and
// gives nullptr; the command then exits 1.
zcom::ComPtr<zcom::IDispatch> CreateOrExplain(const std::string& command, const std::string& progId);

// Whether `folder` (named on the command line) is a folder; when it is not, says so on standard
// error ("zhost COMMAND: PATH: no such folder", "zhost COMMAND: PATH is not a folder") for a
// command whose library would stay silent about it.
bool FolderOrExplain(const std::string& command, const std::string& folder);

// Parses "--set PROP=VALUE" / "--do METHOD=ARG" style pairs; false when there is no "=".
bool SplitPair(const std::string& text, std::string* name, std::string* value);

}  // namespace zhost

#define ZHOST_CONCAT2(a, b) a##b
#define ZHOST_CONCAT(a, b) ZHOST_CONCAT2(a, b)
#define ZHOST_COMMAND(name, usage, summary, fn) \
  static ::zhost::Registrar ZHOST_CONCAT(zhost_registrar_, __LINE__)(name, usage, summary, fn);
// A command that shows windows: it also takes --gui (Gui.h).
#define ZHOST_GUI_COMMAND(name, usage, summary, fn) \
  static ::zhost::Registrar ZHOST_CONCAT(zhost_registrar_, __LINE__)(name, usage " [--gui]", summary, fn, true);
