/*
 * Gives file types their names from the shared MIME database. On first use, one process-wide
 * Database reads globs2 and aliases from each database folder, in order. TypeOfName matches a
 * file's last name against those globs. Description takes a type, maps an alias to its target,
 * reads that type's XML comments only when first asked, and caches them under the mutex.
 * FileTypeName chains these and falls back to an extension-based name, then to the description of
 * application/octet-stream.
 */
#include "Files/MimeDatabase.h"

#include <fnmatch.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "Com/BStr.h"

namespace zfiles::mime {
namespace {

// The database folders, the most important first.
std::vector<std::string> MimeFolders() {
  std::vector<std::string> out;
  const char* home = std::getenv("XDG_DATA_HOME");
  // An unset or empty XDG_DATA_HOME falls back to HOME; with neither set, no user folder is
  // listed.
  if (home && *home) {
    out.push_back(std::string(home) + "/mime");
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    out.push_back(std::string(h) + "/.local/share/mime");
  }
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  std::stringstream in(list);
  std::string dir;
  // Empty entries are skipped, so "/a::/b" yields "/a/mime" and "/b/mime".
  while (std::getline(in, dir, ':'))
    if (!dir.empty()) out.push_back(dir + "/mime");
  return out;
}

struct Glob {
  int weight = 50;
  std::string type;
  std::string pattern;
  bool caseSensitive = false;
};

void ReadGlobs(const std::string& folder, std::vector<Glob>& out);
void ReadAliases(const std::string& folder, std::map<std::string, std::string>& out);

struct Database {
  // Globs from every folder are appended, so duplicates across folders stay, and TypeOfName keeps
  // the first among full ties.
  Database() : folders(MimeFolders()) {
    for (const auto& f : folders) {
      ReadGlobs(f, globs);
      ReadAliases(f, aliases);
    }
  }
  std::vector<std::string> folders;
  std::vector<Glob> globs;
  std::map<std::string, std::string> aliases;
  std::mutex lock;                                                                // guards descriptions
  std::map<std::string, std::pair<std::u16string, std::u16string>> descriptions;  // type -> (English, French)
};

void ReadGlobs(const std::string& folder, std::vector<Glob>& out) {
  // A folder without globs2 gives an unopened stream, and nothing is added.
  std::ifstream in(folder + "/globs2");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // weight:type:glob[:flags[:...]]
    std::vector<std::string> f;
    std::stringstream s(line);
    std::string part;
    while (std::getline(s, part, ':')) f.push_back(part);
    // Lines with fewer than three fields, an empty pattern or the __NOGLOBS__ type are dropped.
    if (f.size() < 3 || f[2].empty() || f[1] == "__NOGLOBS__") continue;
    Glob g;
    // A weight that is not a number becomes 0.
    g.weight = std::atoi(f[0].c_str());
    g.type = f[1];
    g.pattern = f[2];
    g.caseSensitive = f.size() > 3 && f[3].find("cs") != std::string::npos;
    out.push_back(std::move(g));
  }
}

void ReadAliases(const std::string& folder, std::map<std::string, std::string>& out) {
  std::ifstream in(folder + "/aliases");
  std::string alias, type;
  while (in >> alias >> type) out.emplace(alias, type);  // the first folder that names it wins
}

// Read once; freed when the platform library is unloaded (or at exit).
Database& Db() {
  // A function-local static is built on the first call, and the language makes that initialisation
  // happen once even across threads.
  static Database db;
  return db;
}

// "media/subtype" of the characters a type may hold, so that it names a file inside the
// database and nowhere else.
bool IsMimeType(std::string_view t) {
  const auto slash = t.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == t.size()) return false;
  if (t.find('/', slash + 1) != std::string_view::npos) return false;
  // A type whose first or second half starts with "." is refused, such as "text/..", so the XML
  // path built from it cannot climb out of a database folder.
  if (t[0] == '.' || t[slash + 1] == '.') return false;
  for (char c : t) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("/!#$&^_.+-").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

std::u16string Text(const xmlChar* s) { return s ? zcom::Utf8ToUtf16(reinterpret_cast<const char*>(s)) : u""; }

// The English and French comments of TYPE.xml in the first folder that has it.
std::pair<std::u16string, std::u16string> ReadComments(const Database& db, const std::string& type) {
  for (const auto& folder : db.folders) {
    const std::string path = folder + "/" + type + ".xml";
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING), &xmlFreeDoc);
    // A file that is missing or does not parse moves on to the next folder, but the first one that
    // parses is used even when it holds no comment.
    if (!doc) continue;
    std::pair<std::u16string, std::u16string> out;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    for (xmlNode* n = root ? root->children : nullptr; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE || xmlStrcmp(n->name, BAD_CAST "comment") != 0) continue;
      std::unique_ptr<xmlChar, decltype(xmlFree)> lang(xmlNodeGetLang(n), xmlFree);
      std::unique_ptr<xmlChar, decltype(xmlFree)> content(xmlNodeGetContent(n), xmlFree);
      // A comment without xml:lang counts as English, and the first one of each language wins.
      if (!lang && out.first.empty()) out.first = Text(content.get());
      if (lang && out.second.empty() && xmlStrcmp(lang.get(), BAD_CAST "fr") == 0) out.second = Text(content.get());
    }
    return out;
  }
  return {};
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

std::string TypeOfName(std::string_view fileName) {
  const Database& db = Db();
  std::string name(fileName);
  if (auto slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  if (name.empty()) return {};
  const std::string lower = Lower(name);
  const Glob* best = nullptr;
  for (const Glob& g : db.globs) {
    const bool match = g.caseSensitive ? fnmatch(g.pattern.c_str(), name.c_str(), 0) == 0
                                       : fnmatch(Lower(g.pattern).c_str(), lower.c_str(), 0) == 0;
    if (!match) continue;
    // With "a.tar.gz", "*.gz" and "*.tar.gz" both at weight 50, the longer "*.tar.gz" wins; a full
    // tie keeps the earlier glob.
    if (!best || g.weight > best->weight || (g.weight == best->weight && g.pattern.size() > best->pattern.size()))
      best = &g;
  }
  return best ? best->type : std::string();
}

std::u16string Description(std::string_view mimeType, Language language) {
  if (!IsMimeType(mimeType)) return {};
  Database& db = Db();
  std::string type = Lower(mimeType);
  // An alias is followed once, not chained.
  if (auto a = db.aliases.find(type); a != db.aliases.end()) type = a->second;
  // The lock is held while the XML is read, so a first look-up makes other callers wait.
  std::lock_guard<std::mutex> hold(db.lock);
  auto it = db.descriptions.find(type);
  // Empty results are cached too, so an unknown type's files are not read again.
  if (it == db.descriptions.end()) it = db.descriptions.emplace(type, ReadComments(db, type)).first;
  const auto& [english, french] = it->second;
  return language == Language::kFrench && !french.empty() ? french : english;
}

std::u16string FileTypeName(std::u16string_view fileName, Language language, std::string_view contentType) {
  const std::string name = zcom::Utf16ToUtf8(fileName);
  // A given content type is used alone: if it is unknown, the name's own type is not tried, and
  // the extension fallback follows.
  std::u16string text = Description(contentType.empty() ? TypeOfName(name) : std::string(contentType), language);
  if (!text.empty()) return text;
  std::u16string base(fileName);
  if (auto slash = base.find_last_of(u"/\\"); slash != std::u16string::npos) base.erase(0, slash + 1);
  const auto dot = base.rfind(u'.');
  // dot > 0 excludes a leading-dot name such as ".bashrc", and dot + 1 < size excludes "name.";
  // "report.pdf" of an unknown type becomes "PDF file" or "fichier PDF".
  if (dot != std::u16string::npos && dot > 0 && dot + 1 < base.size()) {
    std::u16string ext = base.substr(dot + 1);
    for (char16_t& c : ext)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return language == Language::kFrench ? u"fichier " + ext : ext + u" file";
  }
  text = Description("application/octet-stream", language);
  return text.empty() ? (language == Language::kFrench ? u"inconnu" : u"unknown") : text;
}

}  // namespace zfiles::mime
