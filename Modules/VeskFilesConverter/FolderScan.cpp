#include "FolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cctype>

namespace zconv {

namespace {

enum class Kind { Folder, File, Other };

Kind KindOf(DIR* dir, const dirent* e) {
  switch (e->d_type) {
    case DT_DIR: return Kind::Folder;
    case DT_REG: return Kind::File;
    case DT_UNKNOWN: {
      struct stat st {};
      if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Other;
      if (S_ISDIR(st.st_mode)) return Kind::Folder;
      if (S_ISREG(st.st_mode)) return Kind::File;
      return Kind::Other;
    }
    default: return Kind::Other;  // symbolic links, devices, pipes, sockets
  }
}

std::vector<std::string> Entries(const std::string& folder, Kind want, int* error) {
  std::vector<std::string> names;
  if (error) *error = 0;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) {
    if (error) *error = errno;
    return names;
  }
  while (const dirent* e = ::readdir(dir)) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    if (KindOf(dir, e) == want) names.emplace_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void AddFolders(const std::string& folder, std::vector<std::string>& out) {
  std::string base = WithSlash(folder);
  for (const auto& name : Entries(folder, Kind::Folder, nullptr)) {
    out.push_back(base + name);
    AddFolders(out.back(), out);
  }
}

}  // namespace

std::string WithSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/' && path[path.size() - 2] == '/') path.pop_back();
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::vector<std::string> ListFolders(const std::string& root) {
  std::vector<std::string> out{root};
  AddFolders(root, out);
  return out;
}

std::vector<std::string> ListFileNames(const std::string& folder, int* error) { return Entries(folder, Kind::File, error); }

bool IsConvertibleType(std::string_view type) {
  static constexpr std::string_view kTypes[] = {"application/x-cdf", "text/html",       "application/x-perl", "text/plain",
                                                "text/tcl",          "text/javascript", "text/vbscript"};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

std::vector<ListedFile> ListFilesToConvert(const std::string& folder, std::int32_t target, const ContentTypeFn& contentType,
                                           FileConverter& files, ScanCounts* counts) {
  std::vector<ListedFile> out;
  std::string base = WithSlash(folder);
  for (const auto& name : ListFileNames(folder)) {
    std::string path = base + name;
    std::string type = contentType(path);
    if (!IsConvertibleType(type)) continue;
    FileProbe probe = files.Probe(path);
    if (probe.error != 0) {
      if (counts) ++counts->unreadable;
      continue;
    }
    if (!probe.info.isText) {
      if (counts) ++counts->notText;
      continue;
    }
    std::int32_t format = probe.info.Format();
    if (format == target) continue;
    out.push_back({std::move(path), format, std::move(type)});
  }
  return out;
}

std::string ContentTypeByExtension(const std::string& path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const std::pair<const char*, const char*> kTable[] = {
      {"htm", "text/html"},         {"html", "text/html"},        {"shtml", "text/html"},      {"stm", "text/html"},
      {"asp", "text/asp"},          {"txt", "text/plain"},        {"htx", "text/plain"},       {"cdf", "application/x-cdf"},
      {"pl", "application/x-perl"}, {"cgi", "application/x-perl"}, {"tcl", "text/tcl"},        {"js", "text/javascript"},
      {"vbs", "text/vbscript"},     {"css", "text/css"},          {"xsl", "text/xsl"},         {"gif", "image/gif"},
      {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},       {"png", "image/png"},        {"zip", "application/zip"}};
  for (const auto& [e, type] : kTable)
    if (ext == e) return type;
  return "";
}

}  // namespace zconv
