// The registry file: where it is, whether it may be trusted, reading and atomic rewriting.
//
// The file and its folder are used only when they belong to the current user (or to root) and
// nobody else may write them (RegistryTrust.h), the way ssh treats its files: a registry names
// libraries that get loaded into the process, so a file that another user could have placed or
// changed is refused.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "Files/AtomicFile.h"
#include "Files/Descriptor.h"
#include "Registry.h"
#include "RegistryLock.h"
#include "RegistryTrust.h"

namespace zcom::registry {

namespace {
namespace fs = std::filesystem;

std::mutex g_pathMutex;
std::string g_pathOverride;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

std::string Shown(const std::string& text) { return "'" + text + "'"; }

namespace {

std::string Reason(const std::string& what, int error) { return what + ": " + zfiles::ErrorText(error); }

fs::path FolderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path() : fs::path("."); }

// Checks the folder that holds (or will hold) the registry file. A folder that does not exist yet
// is fine for reading (there is nothing to read) and is created, private, for writing.
HRESULT CheckFolder(const fs::path& folder, bool forWriting, std::string* why) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    if (errno != ENOENT)
      return *why = Reason("cannot use the registry folder " + folder.string(), errno), E_ACCESSDENIED;
    if (!forWriting) return S_OK;
    // Create the missing folders one by one, private to the user.
    fs::path built;
    for (const auto& part : folder) {
      built /= part;
      if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST)
        return *why = Reason("cannot create the registry folder " + built.string(), errno), E_ACCESSDENIED;
    }
    if (::stat(folder.c_str(), &st) != 0)
      return *why = Reason("cannot use the registry folder " + folder.string(), errno), E_ACCESSDENIED;
  }
  if (!S_ISDIR(st.st_mode)) return *why = "the registry folder " + folder.string() + " is not a folder", E_ACCESSDENIED;
  if (!Trusted(st))
    return *why = "the registry folder " + folder.string() +
                  " belongs to another user or may be written by others; refusing to use it" + WhyUntrusted(st, "it"),
           E_ACCESSDENIED;
  if (forWriting && ::access(folder.c_str(), W_OK | X_OK) != 0)
    return *why = Reason("cannot write in the registry folder " + folder.string(), errno), E_ACCESSDENIED;
  return S_OK;
}

// Checks an open registry file, or its lock file (`what` names it: "the registry").
HRESULT CheckFile(int fd, const std::string& what, const std::string& path, std::string* why) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return *why = Reason("cannot read " + what + " " + path, errno), E_ACCESSDENIED;
  if (S_ISDIR(st.st_mode)) return *why = what + " " + path + " is a folder, not a file", E_ACCESSDENIED;
  if (!S_ISREG(st.st_mode)) return *why = what + " " + path + " is not a regular file", E_ACCESSDENIED;
  if (!Trusted(st))
    return *why = what + " " + path + " belongs to another user or may be written by others; refusing to use it" +
                  WhyUntrusted(st, "it"),
           E_ACCESSDENIED;
  return S_OK;
}

constexpr char kLockFile[] = "the registry's lock file";
std::string LockPathOf(const std::string& path) { return path + ".lock"; }

// Opens the registry's lock file (created, private, when `create`), refusing one that is not a
// regular file of the user's own that only the user may write, as the registry itself. No
// descriptor, with S_OK, when it does not exist and is not to be created.
HRESULT OpenLockFile(const std::string& path, bool create, zfiles::UniqueFd* fd, std::string* why) {
  const std::string lock = LockPathOf(path);
  fd->Reset(::open(lock.c_str(), (create ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
  if (!*fd) {
    if (errno == ENOENT && !create) return S_OK;
    if (errno == ELOOP)
      return *why = std::string(kLockFile) + " " + lock + " is a symbolic link; refusing to use it", E_ACCESSDENIED;
    if (errno == EISDIR) return *why = std::string(kLockFile) + " " + lock + " is a folder, not a file", E_ACCESSDENIED;
    return *why = Reason("cannot open " + std::string(kLockFile) + " " + lock, errno), E_ACCESSDENIED;
  }
  HRESULT hr = CheckFile(fd->Get(), kLockFile, lock, why);
  if (Failed(hr)) fd->Reset();
  return hr;
}

// The registry's lock, held by one change of the file at a time from its read to its rename: an
// exclusive flock on REGISTRY.lock beside it. The lock file is never removed (a process that
// removed it would let the next one lock another file than the one a waiting process holds); the
// lock dies with its holder's descriptor, so a killed process leaves nobody waiting. Readers take
// no lock: the file is replaced whole by a rename, so a reader sees the old file or the new one.
class ChangeLock {
 public:
  HRESULT Take(const std::string& path, std::string* why) {
    if (HRESULT hr = OpenLockFile(path, true, &fd_, why); Failed(hr)) return hr;
    HRESULT hr = detail::WaitForLock(fd_.Get(), LockPathOf(path), why);
    if (Failed(hr)) fd_.Reset();
    return hr;
  }

 private:
  zfiles::UniqueFd fd_;  // closing it lets the lock go
};

// Opens the registry for reading: no descriptor, with S_OK, when it does not exist yet.
HRESULT OpenForReading(const std::string& path, zfiles::UniqueFd* fd, std::string* why) {
  fd->Reset();
  if (path.empty())
    return *why = "no registry file: set ZELMAR_REGISTRY to its path (there is no home folder)", E_ACCESSDENIED;
  if (struct stat st{}; ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return *why = "the registry " + path + " is a folder, not a file", E_ACCESSDENIED;
  HRESULT hr = CheckFolder(FolderOf(path), false, why);
  if (Failed(hr)) return hr;
  fd->Reset(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!*fd) {
    if (errno == ENOENT) return S_OK;
    if (errno == ELOOP)
      return *why = "the registry " + path + " is a symbolic link; refusing to use it", E_ACCESSDENIED;
    return *why = Reason("cannot read the registry " + path, errno), E_ACCESSDENIED;
  }
  hr = CheckFile(fd->Get(), "the registry", path, why);
  if (Failed(hr)) fd->Reset();
  return hr;
}

bool ReadWhole(int fd, std::string* text) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text->append(buf, static_cast<std::size_t>(n));
  }
}

bool WriteWhole(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Puts `text` in the place of the registry file at `path` (in a folder already checked), through a
// new file of its own renamed over it. The new file has no name until just before the rename
// (zfiles::AtomicFile), so a process killed while it writes leaves nothing behind.
HRESULT WriteAll(const std::string& path, const std::string& text, std::string* why) {
  const fs::path folder = FolderOf(path);
  // A new file is readable by all; a rewritten one keeps the permission bits its owner gave it
  // (a private 0600 registry stays private), never with write rights for others.
  mode_t mode = 0644;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return *why = "the registry " + path + " is a folder, not a file", E_ACCESSDENIED;
    if (!S_ISREG(st.st_mode))
      return *why = "the registry " + path + " is not a regular file; refusing to replace it", E_ACCESSDENIED;
    mode = st.st_mode & 0755;
  }
  zfiles::AtomicFile out;
  if (int error = out.Open(AT_FDCWD, path, mode))
    return *why = Reason("cannot write in the registry folder " + folder.string(), error), E_ACCESSDENIED;
  int error = WriteWhole(out.Fd(), text) ? out.Commit(/*durable=*/true) : errno;
  if (error != 0) return *why = Reason("cannot write the registry " + path, error), E_ACCESSDENIED;
  return S_OK;
}

// True for the name of a temporary that an earlier version wrote beside the registry file `base`:
// "BASE.tmpPID-NUMBER".
bool IsOldTemporaryName(const std::string& name, const std::string& base) {
  const std::string prefix = base + ".tmp";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string rest = name.substr(prefix.size());
  const std::size_t dash = rest.find('-');
  auto digits = [](const std::string& t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  };
  return dash != std::string::npos && digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

// Under the registry's lock: removes the temporaries of the registry file that a process killed
// in the middle of a change left in its folder. Every change holds the lock while its temporary
// has a name, so none of them is still at work.
void RemoveLeftovers(const std::string& path) {
  const fs::path file(path);
  const std::string base = file.filename().string();
  zfiles::UniqueFd folder(::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(FolderOf(file), ec)) {
    const std::string name = e.path().filename().string();
    if (zfiles::AtomicFile::IsTemporaryName(name) && zfiles::AtomicFile::LeftoverTarget(name) == base) {
      zfiles::AtomicFile::RemoveLeftover(folder.Get(), name);
    } else if (IsOldTemporaryName(name, base)) {
      struct stat st {};
      if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
          st.st_uid == ::geteuid())
        ::unlinkat(folder.Get(), name.c_str(), 0);
    }
  }
}

std::string& LastError() {
  static std::string text;
  return text;
}

void NoteError(HRESULT hr, const std::string& why) {
  std::lock_guard lock(g_pathMutex);
  LastError() = Failed(hr) ? why : std::string();
}
}  // namespace

std::string Path() {
  {
    std::lock_guard lock(g_pathMutex);
    if (!g_pathOverride.empty()) return g_pathOverride;
  }
  if (const char* e = std::getenv("ZELMAR_REGISTRY"); e && *e) return e;
  fs::path base;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
    base = x;
  else if (const char* h = std::getenv("HOME"); h && *h)
    base = fs::path(h) / ".config";
  else
    return {};  // never a shared folder such as /tmp
  return (base / "zelmar" / "registry.tsv").string();
}

void SetPath(std::string path) {
  std::lock_guard lock(g_pathMutex);
  g_pathOverride = std::move(path);
}

HRESULT Check(bool forWriting, std::string* why) {
  std::string reason;
  zfiles::UniqueFd fd;
  HRESULT hr = OpenForReading(Path(), &fd, &reason);
  fd.Reset();
  if (Succeeded(hr) && forWriting) {
    const std::string path = Path();
    hr = CheckFolder(FolderOf(path), true, &reason);
    struct stat st {};
    if (Succeeded(hr) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      reason = "the registry " + path + " is a folder, not a file";
      hr = E_ACCESSDENIED;
    }
    if (Succeeded(hr)) hr = OpenLockFile(path, false, &fd, &reason);
  }
  if (why) *why = reason;
  return hr;
}

void NoteProblem(const std::string& text) { NoteError(E_FAIL, text); }

std::string LastProblem() {
  std::lock_guard lock(g_pathMutex);
  return LastError();
}

namespace {
// Whether a field of a line holds a control character (a NUL would cut a path short).
bool HoldsControl(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

constexpr char kNotAnEntry[] = "it is not a ProgID, a class id and a library path separated by tabs";

// What is wrong with the ProgID field of a line ("" when nothing).
std::string ProgIdProblem(const std::string& progId) {
  if (progId.empty()) return kNotAnEntry;
  if (HoldsControl(progId)) return "its ProgID " + Shown(progId) + " holds a control character";
  return {};
}
}  // namespace

std::string LibraryPathProblem(const std::string& path) {
  if (path.empty()) return "it names no library";
  if (HoldsControl(path)) return "the library path " + Shown(path) + " holds a control character";
  if (path.front() != '/')
    return "the library path " + Shown(path) +
           " is not a full path (it would be looked up in the current folder or the system's library path)";
  for (const auto& part : fs::path(path))
    if (part == "." || part == "..") return "the library path " + Shown(path) + " has a '.' or '..' component";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};  // loading it says what is wrong
  if (!S_ISREG(st.st_mode)) return "the library path " + Shown(path) + " names something that is not a regular file";
  // Code that another user could have placed or changed is refused, as a registry file is: the
  // library, the folder it is named in and the one it really lies in, and the folders above them.
  if (!Trusted(st))
    return "the library " + Shown(path) + " belongs to another user or may be written by others; refusing to load it" +
           WhyUntrusted(st, "it");
  std::vector<fs::path> folders{fs::path(path).parent_path()};
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    folders.push_back(fs::path(real).parent_path());
    std::free(real);
  }
  // A folder that others may write is refused as the library's own, and as the folder above it:
  // the library's run path ($ORIGIN/..:$ORIGIN) looks in both for the libraries it needs, and a
  // library of another user's placed there would be loaded with it. The sticky bit (/tmp) does not
  // help: it keeps others from replacing a file, not from adding one under a new name.
  auto othersMayWrite = [](const fs::path& folder, struct stat* fst) {
    return ::stat(folder.c_str(), fst) == 0 && !Trusted(*fst);
  };
  struct stat fst {};
  for (const fs::path& folder : folders)
    if (othersMayWrite(folder, &fst))
      return "the library " + Shown(path) + " lies in the folder " + Shown(folder.string()) +
             ", which belongs to another user or may be written by others; refusing to load it" +
             WhyUntrusted(fst, "that folder");
  for (const fs::path& folder : folders)
    if (othersMayWrite(folder.parent_path(), &fst))
      return "the library " + Shown(path) + " looks for the libraries it needs in the folder " +
             Shown(folder.parent_path().string()) +
             ", which belongs to another user or may be written by others; refusing to load it" +
             WhyUntrusted(fst, "that folder");
  return {};
}

namespace {
// A ProgID as a host would type it: without the blanks and control characters around it.
std::string Bare(const std::string& progId) {
  auto unseen = [](unsigned char c) { return c <= 0x20 || c == 0x7F; };
  std::size_t begin = 0, end = progId.size();
  while (begin < end && unseen(static_cast<unsigned char>(progId[begin]))) ++begin;
  while (end > begin && unseen(static_cast<unsigned char>(progId[end - 1]))) --end;
  return progId.substr(begin, end - begin);
}

// A line of the registry file: an entry when `damage` is empty.
struct Line {
  int number = 0;
  std::string text;
  Entry entry;
  std::optional<Guid> clsid;  // the class id field, when it reads as one
  std::string damage;
  bool libraryChecked = false;  // the library path was held to LibraryPathProblem
};

// Holds the library path of a line that is otherwise whole to LibraryPathProblem, once.
void CheckLibrary(Line& line) {
  if (!line.damage.empty() || line.libraryChecked) return;
  line.libraryChecked = true;
  line.damage = LibraryPathProblem(line.entry.libraryPath);
}

// What one line of the file (without its LF) holds; `number` is 1-based. Its library path is
// looked at on the disk only when `checkLibrary` (else CheckLibrary does it): a change of the file,
// or a search for one class, has no need to look at the library of every other line.
Line ParseLine(std::string raw, int number, bool checkLibrary) {
  if (!raw.empty() && raw.back() == '\r') raw.pop_back();  // a CR LF line end
  Line line;
  line.number = number;
  line.text = raw;
  std::istringstream fields(raw);
  std::string prog, id, path;
  const bool three = std::getline(fields, prog, '\t') && std::getline(fields, id, '\t') && std::getline(fields, path);
  line.entry.progId = prog;
  line.clsid = Guid::TryParse(id);
  if (!three || !line.clsid || path.find('\t') != std::string::npos)
    line.damage = kNotAnEntry;
  else
    line.damage = ProgIdProblem(prog);
  if (line.damage.empty()) line.entry = {prog, *line.clsid, path};
  if (checkLibrary) CheckLibrary(line);
  return line;
}

// Calls `each` with every line of `text` as it stands in the file (without its LF), numbered. A
// UTF-8 byte-order mark at the start of the file (saved by an editor that writes one) is no part
// of its first line.
void EachRawLine(const std::string& text, const std::function<void(const std::string&, int)>& each) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  int number = 0;
  for (std::size_t begin = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0; begin < text.size();) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    each(text.substr(begin, end - begin), ++number);
    begin = end + 1;
  }
}

// The whole registry file at `path` ("" when it does not exist yet), checked as OpenForReading says.
HRESULT ReadText(const std::string& path, std::string* text, std::string* why) {
  text->clear();
  zfiles::UniqueFd fd;
  HRESULT hr = OpenForReading(path, &fd, why);
  if (Failed(hr) || !fd) return hr;
  if (!ReadWhole(fd.Get(), text)) return *why = Reason("cannot read the registry " + path, errno), E_ACCESSDENIED;
  return S_OK;
}

// The lines of the registry, numbered; empty lines left out.
HRESULT ReadLines(std::vector<Line>* lines, bool checkLibraries) {
  lines->clear();
  std::string why, text;
  HRESULT hr = ReadText(Path(), &text, &why);
  NoteError(hr, why);
  if (Failed(hr)) return hr;
  EachRawLine(text, [&](const std::string& raw, int number) {
    if (!raw.empty() && raw != "\r") lines->push_back(ParseLine(raw, number, checkLibraries));
  });
  return S_OK;
}

// The one usable line that `names` picks out (see FindByProgId), among the lines that `candidate`
// picks out without their library being looked at.
HRESULT FindLine(const std::function<bool(const Line&)>& candidate, const std::function<bool(const Line&)>& names,
                 const std::string& what, Entry* out) {
  std::vector<Line> lines;
  HRESULT hr = ReadLines(&lines, false);
  if (Failed(hr)) return hr;
  std::vector<const Line*> found;
  for (auto& l : lines) {
    if (!candidate(l)) continue;
    CheckLibrary(l);
    if (names(l)) found.push_back(&l);
  }
  if (found.empty()) return REGDB_E_CLASSNOTREG;
  if (found.size() == 1 && found[0]->damage.empty()) {
    *out = found[0]->entry;
    return S_OK;
  }
  std::string text = "the registry " + Path();
  if (found.size() == 1) {
    text += " line " + std::to_string(found[0]->number) + " names " + what + " but is damaged: " + found[0]->damage;
  } else {
    text += " names " + what + " on " + std::to_string(found.size()) + " lines (";
    for (std::size_t i = 0; i < found.size(); ++i) {
      text += (i ? "; line " : "line ") + std::to_string(found[i]->number);
      if (!found[i]->damage.empty()) text += ", damaged: " + found[i]->damage;
    }
    text += "), where one is allowed";
  }
  NoteError(E_FAIL, text + "; nothing is loaded for it");
  return REGDB_E_CLASSNOTREG;
}
}  // namespace

namespace {
// The text of the registry line of `e`, with its LF.
std::string LineOf(const Entry& e) { return e.progId + '\t' + e.clsid.ToString() + '\t' + e.libraryPath + '\n'; }

// Marks as damaged each line whose class another line names too, as FindLine picks the lines of a
// class out (by its class id; by its ProgID, or by a damaged line's ProgID without what nobody sees
// around it): creating the class refuses it, so it is no entry.
void MarkClassesOnTwoLines(std::vector<Line>& lines) {
  std::map<std::string, std::set<int>> byClsid, byProgId, byDamagedProgId;
  for (const Line& l : lines) {
    if (l.clsid) byClsid[l.clsid->ToString()].insert(l.number);
    if (l.entry.progId.empty()) continue;
    byProgId[Lower(l.entry.progId)].insert(l.number);
    if (!l.damage.empty()) byDamagedProgId[Lower(Bare(l.entry.progId))].insert(l.number);
  }
  auto named = [](const std::string& what, const std::set<int>& numbers) {
    std::string text = what + " is named on " + std::to_string(numbers.size()) + " lines (";
    for (int n : numbers) text += (text.back() == '(' ? "line " : "; line ") + std::to_string(n);
    return text + "), where one is allowed";
  };
  for (Line& l : lines) {
    if (!l.damage.empty()) continue;
    std::set<int> same = byProgId[Lower(l.entry.progId)];
    const std::set<int>& damaged = byDamagedProgId[Lower(Bare(l.entry.progId))];
    same.insert(damaged.begin(), damaged.end());
    if (const auto& numbers = byClsid[l.entry.clsid.ToString()]; numbers.size() > 1)
      l.damage = named("its class " + l.entry.clsid.ToString(), numbers);
    else if (same.size() > 1)
      l.damage = named("its class " + Shown(l.entry.progId), same);
  }
}
}  // namespace

std::string EntryProblem(const Entry& e) {
  std::string problem = ProgIdProblem(e.progId);
  if (problem.empty()) problem = LibraryPathProblem(e.libraryPath);
  if (problem.empty()) {
    // The line as the reader takes it, at the start of a file.
    int count = 0;
    bool same = false;
    EachRawLine(LineOf(e), [&](const std::string& raw, int number) {
      const Line l = ParseLine(raw, number, false);
      ++count;
      same = l.damage.empty() && l.entry.progId == e.progId && l.entry.clsid == e.clsid &&
             l.entry.libraryPath == e.libraryPath;
    });
    if (count != 1 || !same) problem = "its line would not read back as written";
  }
  if (problem.empty()) return problem;
  return "the registry cannot hold the class " + Shown(e.progId) + " of the library " + Shown(e.libraryPath) + ": " +
         problem;
}

HRESULT Read(std::vector<Entry>* out, std::vector<DamagedLine>* damaged) {
  out->clear();
  std::vector<Line> lines;
  HRESULT hr = S_OK;
  {
    const GroupSnapshot groups;
    hr = ReadLines(&lines, true);
  }
  MarkClassesOnTwoLines(lines);
  for (auto& l : lines) {
    if (l.damage.empty())
      out->push_back(std::move(l.entry));
    else if (damaged)  // skipped, not fatal
      damaged->push_back({l.number, std::move(l.text), std::move(l.damage), std::move(l.entry.progId)});
  }
  return hr;
}

HRESULT Find(const std::string& progId, Entry* out) {
  // A damaged line whose ProgID differs only by what nobody sees around it names the class too.
  const std::string lower = Lower(Bare(progId)), exact = Lower(progId);
  return FindLine([&](const Line& l) { return Lower(l.entry.progId) == exact || Lower(Bare(l.entry.progId)) == lower; },
                  [&](const Line& l) {
                    return Lower(l.entry.progId) == exact ||
                           (!l.damage.empty() && Lower(Bare(l.entry.progId)) == lower);
                  },
                  Shown(progId), out);
}

HRESULT Find(const CLSID& clsid, Entry* out) {
  auto names = [&](const Line& l) { return l.clsid == clsid; };
  return FindLine(names, names, "the class " + clsid.ToString(), out);
}

std::vector<Entry> ReadAll() {
  std::vector<Entry> out;
  Read(&out, nullptr);
  return out;
}

namespace {
// One change of the registry file, under its lock from the read to the rename: every line that
// `replaced` picks out is left out, every other line stays as it was (a damaged one, or one a person
// wrote, included), and `added` (when given) comes last.
HRESULT Change(const std::function<bool(const Line&)>& replaced, const Entry* added) {
  const std::string path = Path();
  std::string why, text;
  HRESULT hr = S_OK;
  ChangeLock lock;
  if (path.empty()) {
    why = "no registry file: set ZELMAR_REGISTRY to its path (there is no home folder)";
    hr = E_ACCESSDENIED;
  }
  // A registry that cannot be used is refused before its folder or lock file is made; what it
  // holds is read again under the lock.
  if (Succeeded(hr)) hr = ReadText(path, &text, &why);
  if (Succeeded(hr)) hr = CheckFolder(FolderOf(path), true, &why);
  if (Succeeded(hr)) hr = lock.Take(path, &why);
  if (Succeeded(hr)) RemoveLeftovers(path);
  if (Succeeded(hr)) hr = ReadText(path, &text, &why);
  if (Succeeded(hr)) {
    std::string kept;
    EachRawLine(text, [&](const std::string& raw, int number) {
      if (!replaced(ParseLine(raw, number, false))) kept += raw + '\n';
    });
    if (added) kept += LineOf(*added);
    hr = WriteAll(path, kept, &why);
  }
  NoteError(hr, why);
  return hr;
}
}  // namespace

HRESULT Write(const Entry& e) {
  // Nothing is written that the reader would not take back whole, as this entry.
  if (std::string problem = EntryProblem(e); !problem.empty()) {
    NoteError(E_INVALIDARG, problem + "; nothing was written");
    return E_INVALIDARG;
  }
  // The lines of the class: its class id, or its ProgID as a host would type it.
  const std::string progId = Lower(Bare(e.progId));
  return Change(
      [&](const Line& l) {
        return l.clsid == e.clsid || (!l.entry.progId.empty() && Lower(Bare(l.entry.progId)) == progId);
      },
      &e);
}

HRESULT Remove(const CLSID& clsid) {
  return Change([&](const Line& l) { return l.clsid == clsid; }, nullptr);
}

}  // namespace zcom::registry
