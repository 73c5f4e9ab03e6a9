// How zhost's commands read the values of their options. Every command goes through here, so a
// value means the same thing wherever it is given.
//
// Numbers are read strictly: an optional "-" and decimal digits, within 32 bits, nothing else (no
// blanks, no "+", no trailing text, no hexadecimal). A value that a numeric option does not accept
// is refused with the option's name and what it accepts, e.g. "Language: 1 (French) or 2 (English)";
// the command then exits 2 before it has touched anything.
//
//   zhost::PropertySet set;
//   std::string error;
//   if (!zhost::ParsePropertySet("Language=fr", &set, &error))   // false: refused
//     std::fprintf(stderr, "zhost convert: %s\n", error.c_str());
//
// `--set` values of the properties listed in NumericProperty are numbers of that property; any
// other `--set` value, and the arguments of `call` and `--do`, are passed as a number when they
// read as a whole number and as text otherwise (ArgumentValue).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Com/Dispatch.h"
#include "Com/Variant.h"

namespace zhost {

// One value of a numeric option: its number, the word that names it on the command line (empty
// when it is given by number) and what it means.
struct Choice {
  std::int32_t value;
  std::string_view word;
  std::string_view meaning;
};

// An option or property that takes a number. No choices: any whole 32-bit number.
struct NumericOption {
  std::string_view name;
  std::vector<Choice> choices;
};

// What the option accepts, for messages: "1 (French) or 2 (English)", "dos, unix or mac",
// "a whole number from -2147483648 to 2147483647".
std::string Accepted(const NumericOption& option);

// The refusal of `text` for the option: "'fr' is not a value of Language. Language: 1 (French) or
// 2 (English)".
std::string Refusal(const NumericOption& option, std::string_view text);

// A whole decimal 32-bit number, read strictly (see above); nullopt for anything else.
std::optional<std::int32_t> ParseWholeNumber(std::string_view text);

// The option's number for `text`: by number when its choices have no words, else by word (exact
// case). nullopt with *error set to the refusal when the option does not accept it.
std::optional<std::int32_t> ParseOption(const NumericOption& option, std::string_view text, std::string* error);

// The properties that take a number in every class that has them (Language, SaveFormat,
// DllVersion), by name in any letter case; nullptr for any other name.
const NumericOption* NumericProperty(std::string_view name);

// A server name as the FTP commands (`ftp-get`, `site`) take it: "host", "host:port" or
// "[v6address]:port", alone or as an address, after "ftp://" and with a "/" at the end or not
// ("ftp://127.0.0.1:2121/"). *name is the name alone ("127.0.0.1:2121"); false with *error saying
// what is wrong (an empty name, another scheme, a folder after the name, a port that is not 1 to
// 65535...).
bool ServerName(const std::string& given, std::string* name, std::string* error);

// The FTP commands read the password from ZHOST_FTP_PASSWORD, never from the command line. False
// with *error saying so when it is not set (an empty value is a password); with --gui the person
// types it in the connect dialog, so it may be missing then. Set, it is judged as --user is (UTF-8
// text without control characters or line separators): false with *error saying what is wrong,
// never the value.
bool CheckPassword(const std::string& command, std::string* error);

// A web root as `channel --root` and `robots --root` take it: a server name, with a path or not,
// written alone or after "http://" or "https://" ("www.example.org", "http://www.example.org/",
// "https://www.example.org/site"). False with *error saying what it takes, for an empty text,
// another scheme, a missing server name, a server name that is none (a scheme twice, a user name, a
// port that is not a whole number from 1 to 65535 written without a leading zero, a name longer
// than 253 characters or with more than 63 between two dots), a query or a fragment, what an
// address cannot carry as it is
// (" < > \ ^ ` { | }", "%" not followed by two hex digits), blanks, controls, line separators and
// bytes that are not UTF-8.
bool CheckWebRoot(const std::string& root, std::string* error);

// An argument of a call by name: a whole number is passed as one, anything else as text.
zcom::Variant ArgumentValue(const std::string& text);

// One "--set NAME=VALUE", ready to be put.
struct PropertySet {
  std::string name;
  zcom::Variant value;
};

// Reads "NAME=VALUE": false with *error set when there is no name or "=", or when a numeric
// property is given a value it does not accept.
bool ParsePropertySet(const std::string& pair, PropertySet* out, std::string* error);

// A property that a command puts from an option of its own (BasePath from --base): a --set of it
// would be overwritten, so it is refused.
struct OwnProperty {
  std::string_view name;
  std::string_view givenBy;  // "--base", "ZHOST_FTP_PASSWORD"
};

// ParsePropertySet for the command `command`: appends the value to *sets, or says on standard
// error why it is refused ("zhost COMMAND: 'fr' is not a value of Language. ...", "zhost COMMAND:
// BasePath is given by --base, not by --set") and gives false; the command then exits 2.
bool AddPropertySet(const std::string& command, const std::string& pair, std::vector<PropertySet>* sets,
                    const std::vector<OwnProperty>& own = {});

// Puts the values in order; stops at the first refusal, with *failed naming its property.
zcom::HRESULT ApplyPropertySets(zcom::IDispatch* object, const std::vector<PropertySet>& sets, std::string* failed);

// ApplyPropertySets for the command `command`: false after saying on standard error which property
// refused its value, "zhost COMMAND: cannot set NAME (status ...)".
bool ApplyOrExplain(const std::string& command, zcom::IDispatch* object, const std::vector<PropertySet>& sets);

// Appends the puts of the FTP classes' connection: FTPRoot (the server name), FTPLogin and
// FTPPassword (from ZHOST_FTP_PASSWORD; empty when it is not set).
void AddConnection(const std::string& server, const std::string& user, std::vector<PropertySet>* sets);
// The properties that AddConnection puts (from --host, --user and ZHOST_FTP_PASSWORD), and the
// command's local folder `folder`: what the FTP commands' --set refuses.
std::vector<OwnProperty> ConnectionProperties(OwnProperty folder);

}  // namespace zhost
