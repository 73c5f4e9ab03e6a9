#include "FolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "Com/BStr.h"
#include "Files/AtomicFile.h"
#include "Files/Descriptor.h"
#include "Rfc/ZRRfc.h"

namespace zelmar::converter {

namespace {

enum class Kind { Folder, File, Link, Other };

Kind KindOf(DIR* dir, const dirent* e) {
  switch (e->d_type) {
    case DT_DIR: return Kind::Folder;
    case DT_REG: return Kind::File;
    case DT_LNK: return Kind::Link;
    case DT_UNKNOWN: {
      struct stat st {};
      if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Other;
      if (S_ISDIR(st.st_mode)) return Kind::Folder;
      if (S_ISREG(st.st_mode)) return Kind::File;
      if (S_ISLNK(st.st_mode)) return Kind::Link;
      return Kind::Other;
    }
    default: return Kind::Other;  // devices, pipes, sockets
  }
}

struct Entry {
  std::string name;
  Kind kind;
  bool operator<(const Entry& o) const { return name < o.name; }
};

// The entries of a folder, by name; the type comes from the listing (one look-up only where the
// file system does not give it). With `leftovers`, the temporaries that a killed rewrite left behind
// are removed on the way (their names go to its `removed`), or kept and named with the reason (its
// `kept`: one another program wrote to since, or has open for writing, or a copy with another
// name); theirs and those of rewrites under way are never listed.
struct Leftovers {
  std::vector<std::string> removed;
  std::vector<KeptLeftover> kept;
};
std::vector<Entry> Entries(FileConverter& files, const std::string& folder, int* error, Reason* reason,
                           Leftovers* leftovers = nullptr) {
  std::vector<Entry> out;
  *error = 0;
  zfiles::UniqueFd listed(files.OpenFolderToList(WithSlash(folder), error, reason));
  DIR* dir = listed ? ::fdopendir(listed.Get()) : nullptr;
  if (!dir) {
    if (listed) *error = errno;
    return out;
  }
  listed.Release();  // the listing closes it now
  while (const dirent* e = ::readdir(dir)) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    if (leftovers && zfiles::AtomicFile::IsTemporaryName(name)) {
      // EINVAL: not one of ours, only named like one (unless kept for a reason).
      auto why = zfiles::AtomicFile::LeftoverKept::None;
      int gone = zfiles::AtomicFile::RemoveLeftover(::dirfd(dir), std::string(name), &why);
      if (gone == 0) leftovers->removed.emplace_back(name);
      if (why == zfiles::AtomicFile::LeftoverKept::PutBack) {
        // Back under its own name, where it is listed (and named) as that file.
        std::string back = zfiles::AtomicFile::LeftoverTarget(name);
        leftovers->kept.push_back({back, why});
        out.push_back({std::move(back), Kind::File});
      } else if (why != zfiles::AtomicFile::LeftoverKept::None) {
        leftovers->kept.push_back({std::string(name), why});
      }
      if (gone != EINVAL || why != zfiles::AtomicFile::LeftoverKept::None) continue;
    }
    out.push_back({std::string(name), KindOf(dir, e)});
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end());
  // A file put back may be listed under its name too.
  out.erase(std::unique(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name == b.name; }),
            out.end());
  return out;
}

std::vector<std::string> Names(FileConverter& files, const std::string& folder, Kind want, int* error) {
  int e = 0;
  Reason reason = Reason::None;
  std::vector<std::string> names;
  for (auto& entry : Entries(files, folder, &e, &reason))
    if (entry.kind == want) names.push_back(std::move(entry.name));
  if (error) *error = e;
  return names;
}

void AddFolders(FileConverter& files, const std::string& folder, std::vector<std::string>& out) {
  std::string base = WithSlash(folder);
  for (const auto& name : Names(files, folder, Kind::Folder, nullptr)) {
    out.push_back(base + name);
    AddFolders(files, out.back(), out);
  }
}

}  // namespace

std::string WithSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/' && path[path.size() - 2] == '/') path.pop_back();
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::vector<std::string> SubFolderNames(FileConverter& files, const std::string& folder, int* error) {
  return Names(files, folder, Kind::Folder, error);
}

std::vector<std::string> ListFolders(const std::string& root) {
  std::vector<std::string> out{root};
  FileConverter files(false);
  if (files.SetRoot(root) == 0) AddFolders(files, root, out);
  return out;
}

std::vector<std::string> ListFileNames(const std::string& folder, int* error) {
  FileConverter files(false);
  return Names(files, folder, Kind::File, error);
}

bool IsConvertibleType(std::string_view type) {
  static constexpr std::string_view kTypes[] = {"application/x-cdf", "text/html", "application/x-perl",
                                                "text/plain",        "text/tcl",  "text/javascript",
                                                "text/vbscript"};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

std::vector<ListedFile> ListFilesToConvert(const std::string& folder, LineEnd target, const ContentTypeFn& contentType,
                                           FileConverter& files, ScanCounts* counts) {
  std::vector<ListedFile> out;
  std::string base = WithSlash(folder);
  int error = 0;
  Reason reason = Reason::None;
  Leftovers leftovers;
  std::vector<Entry> entries = Entries(files, folder, &error, &reason, &leftovers);
  if (counts) {
    for (auto& name : leftovers.removed) counts->removed.push_back(base + name);
    for (auto& kept : leftovers.kept) counts->kept.push_back({base + kept.path, kept.why});
    if (error != 0) {
      ++counts->unreadableFolders;
      counts->skipped.push_back({base, reason, error, false, true});
    }
  }
  for (auto& e : entries) {
    if (e.kind == Kind::Folder) continue;
    std::string path = base + e.name;
    std::string type = contentType(path);
    if (!IsConvertibleType(type)) continue;
    if (e.kind == Kind::Link || e.kind == Kind::Other) {
      // Never opened: a link is not followed, and a pipe or a device could block or never end.
      if (counts)
        counts->skipped.push_back(
            {std::move(path), e.kind == Kind::Link ? Reason::SymbolicLink : Reason::NotRegularFile, 0});
      continue;
    }
    FileProbe probe = files.Probe(path);
    if (probe.error != 0) {
      if (counts) {
        ++counts->unreadable;
        counts->skipped.push_back({std::move(path), probe.reason, probe.error, true});
      }
      continue;
    }
    if (!probe.info.isText) {
      if (counts) {
        ++counts->notText;
        counts->skipped.push_back({std::move(path), Reason::NotText, 0});
      }
      continue;
    }
    const LineEnd format = probe.info.Format();
    if (format == target) continue;
    out.push_back({std::move(path), format, std::move(type), probe});
  }
  return out;
}

std::string ContentTypeOfPath(const std::string& path) {
  return zcom::Utf16ToUtf8(zrfc::ContentTypeOf(zcom::Utf8ToUtf16Lossless(path)));
}

}  // namespace zelmar::converter
