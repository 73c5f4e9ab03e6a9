// How a command refuses its command line: the reason first, naming what is missing or wrong
// ("zhost site: --host and --user are missing", "zhost ftp-get: --path needs REMOTE/PATH, not ''"),
// then the usage line as `zhost help` shows it; exit status 2, before anything is done.
//
//   std::optional<std::string> host;
//   for (std::size_t i = 0; i < args.size(); ++i) {
//     if (args[i] == "--host") {
//       if (!TakeValue("site", args, &i, &host)) return 2;
//     } else ...
//   }
//   if (!host) return RefuseMissing("site", {"--host"});
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zhost {

// "zhost COMMAND: REASON" on standard error, then the usage (and `note`) as Usage prints them;
// gives 2.
int Refuse(const std::string& command, const std::string& reason, const char* note = nullptr);

// What the command's usage shows as the value of `option` ("--host HOST[:PORT]" gives
// "HOST[:PORT]", "--set SaveFormat=N" gives "SaveFormat=N"); empty when it shows none.
std::string ValueName(const std::string& command, const std::string& option);

// What a value (or the part of a pair after "=") may hold; see CheckValue.
enum class Holds { Text, FieldText, Login, ServerName, AnyName };

// The longest user name or password the FTP client's transfer library sends: it sends a command
// line of 65,535 bytes at most, "USER " or "PASS ", the value and CR LF.
inline constexpr std::size_t kLongestLogin = 65528;

// The first character of `text` (its units) that a value of that kind may not hold, beyond being
// UTF-8: for FieldText a control character or line separator but TAB, CR and LF; for Login any
// control character or line separator; for ServerName any character nobody sees
// (ztext::Unseen::Invisible: controls, line separators, bidirectional and other format characters,
// zero widths, the byte-order mark, language tags). nullopt when it holds none.
std::optional<std::u16string> NotHeld(std::u16string_view text, Holds holds);

// What a value may hold, judged where it is read, by the name the command's usage gives it
// (ValueName: "--control" takes NAME=VALUE; an argument without an option by its own name, "PROGID"):
// - the name of a file or folder (FOLDER, FILE, RELPATH) or of a path or name on the server
//   (REMOTE/PATH, REMOTE/DIR, NAME): any bytes, as names are, UTF-8 or not;
// - the text typed into a field of a dialog (the VALUE of NAME=VALUE): UTF-8 text without control
//   characters or line separators (ztext::Unseen::LineBreaks) but TAB, CR and LF, which a field
//   keeps (a field of one line refuses a line break itself);
// - a login of the connect dialog (USER; the password, see CheckPassword): UTF-8 text without any
//   control character or line separator, of kLongestLogin bytes at most;
// - a server (HOST[:PORT]): UTF-8 text without a character nobody sees, as a web root;
// - any other value, and the part before "=" of a pair: UTF-8 text.
// Refused with the reason, said once without the usage as a refused value is ("'CTitle=a\xFF' is
// not UTF-8: --control takes NAME=VALUE as UTF-8 text"); false once said: the command then exits
// 2, before any library is loaded or any window shown. TakeValue makes this check for every
// option; a command makes it for its arguments that no option introduces.
bool CheckValue(const std::string& command, const std::string& name, const std::string& value);

// The value of the option args[*at], the argument after it (*at moves onto it). Refused with the
// reason and the usage: no value after the option ("--base needs a value"), an empty one
// ("--base needs FOLDER, not ''") and, for an option given once at most (`once`), a second one
// ("--base is given twice"); refused as CheckValue refuses it: what the option's value may not
// hold. False once the refusal is said (the command then exits 2).
// With `emptyToo`, an empty value is taken (the command judges it with the rest of its values).
bool TakeValue(const std::string& command, const std::vector<std::string>& args, std::size_t* at,
               std::optional<std::string>* once, const char* note = nullptr, bool emptyToo = false);
// The same for an option that may be given any number of times: its value this time.
bool TakeValue(const std::string& command, const std::vector<std::string>& args, std::size_t* at, std::string* each,
               const char* note = nullptr, bool emptyToo = false);

// "zhost COMMAND: --host and --user are missing" (or "FOLDER is missing"), naming the arguments
// in the order given, then the usage; gives 2.
int RefuseMissing(const std::string& command, const std::vector<std::string>& missing, const char* note = nullptr);

// "zhost COMMAND: unexpected argument 'ARG' (COMMAND takes WHAT)", then the usage; gives 2. For a
// command that takes fewer arguments than given.
int RefuseExtra(const std::string& command, const std::string& arg, const std::string& takes);

// With --gui the person at the screen does the work of the command's built-in user: "zhost
// COMMAND: with --gui the person at the screen does the work; leave out --a and --b" (the options
// that tell the built-in user what to do); gives 2.
int RefuseWithGui(const std::string& command, const std::vector<std::string>& options);

}  // namespace zhost
