// The class registry: ProgID -> class id -> library path, kept in a text file, and object
// creation through it (the library is loaded on demand and let go when it can unload).
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ClassFactory.h"
#include "Dispatch.h"

namespace zcom::registry {

struct Entry {
  std::string progId;
  CLSID clsid;
  std::string libraryPath;
};

// The registry file: the override set by SetPath, else $ZELMAR_REGISTRY, else
// $XDG_CONFIG_HOME/zelmar/registry.tsv, else $HOME/.config/zelmar/registry.tsv; "" when none of
// them is set (there is no fallback to a shared folder).
std::string Path();
void SetPath(std::string path);  // "" goes back to the default

// Whether the registry may be used (for writing too, when asked): S_OK, or E_ACCESSDENIED with a
// one-line reason. The file and its folder must belong to the current user (or root) and be
// writable by nobody else (by their group only when it holds their owner alone: RegistryTrust.h);
// the file must be a regular file reached without a symbolic link. A registry that does not exist
// yet reads as empty; for writing its folder must be writable, and its lock file (below), when
// there is one, is held to the same rules as the file.
HRESULT Check(bool forWriting, std::string* why);

// A line of the file that is not an entry (skipped when reading). A line is an entry when it holds
// a ProgID, a class id and the library's full path, separated by tabs; a line that ends with CR
// LF reads as the line without its CR (the file may have been saved by an editor that writes CR
// LF line ends), and a UTF-8 byte-order mark at the start of the file is no part of its first
// line. A line whose class another line names too (by its class id, or by its ProgID in any letter
// case) is no entry either: creating that class is refused. The library path must begin with "/"
// (a relative path would be looked up below the current folder, a bare name in the system's
// library path), may hold no "." or ".." component and no control character (a NUL would cut it
// short).
struct DamagedLine {
  int number;  // 1-based
  std::string text;
  std::string reason;  // what is wrong with it, for a host to show
  std::string progId;  // the line's first field, when it has one: the class it would have named
};

// Why `path` may not be loaded as a component library ("" when it may): the rules above for the
// library path of a registry line, and a path that names something other than a regular file
// (a folder, a device, a fifo) is refused too, as is a library that another user may have placed
// or changed, by the registry file's own rule: it must belong to the current user (or root) and be
// writable by nobody else, and so must the folder it is named in and the one it really lies in,
// and the folder above each (where its run path, $ORIGIN/..:$ORIGIN, looks for the libraries it
// needs), with the sticky bit or not (in /tmp others may add a library that the run path finds). A line whose
// ProgID holds a control character is damaged as well; a damaged line is found by the ProgID it holds without the
// blanks and control characters around it, so that creating the class names the line.
std::string LibraryPathProblem(const std::string& path);

// A text (a path, a ProgID) as a reason shows it: quoted, so that a blank at either end shows,
// and as it is, so that a host shows the reason as it shows any text (zhost through its one
// escape) and no character comes out escaped twice.
std::string Shown(const std::string& text);

// Why the registry may not hold `e` ("" when it may): its line would be damaged (a ProgID that is
// empty or holds a control character, a line break among them; a library path LibraryPathProblem
// refuses), or would not read back as written. The reason names the class and its library.
std::string EntryProblem(const Entry& e);

// The entries in file order; a refused registry gives its status (see Check) and no entries.
HRESULT Read(std::vector<Entry>* out, std::vector<DamagedLine>* damaged);
std::vector<Entry> ReadAll();  // Read, with nothing for a refused registry
// Adds one entry, in the place of every line of the class (a line whose class id is the entry's,
// or whose ProgID is, in any letter case, without the blanks around it; damaged or not), or takes
// out every line of a class id. Every other line stays as it was, a damaged one included.
// The file is rewritten atomically through a new private file of its own, under the registry's
// lock (an exclusive flock on the file REGISTRY.lock beside it, created private to the user and
// held to the file's own rules) from the read to the rename: changes made at once by any number of
// processes each keep the lines of the others. The lock goes with the descriptor that holds it, so
// a killed process leaves no lock behind, and the next change takes away the temporary file one
// killed right before its rename left. Readers take no lock: they see a whole file.
// An entry that EntryProblem refuses is not written: E_INVALIDARG, LastProblem saying why.
// A change whose lock another process holds (a stopped one, say) waits for it: once it has waited
// a moment it tells the wait notice (SetWaitNotice) what it waits for, and after a minute it gives
// up with E_ACCESSDENIED, LastProblem naming the lock file and the process that holds it; a later
// change of this process that finds that same process still holding it gives up at once. The lock
// is never taken from its holder.
HRESULT Write(const Entry& e);
HRESULT Remove(const CLSID& clsid);

// What a change waiting for the registry's lock says after a moment ("waiting for the registry's
// lock file PATH, held by process PID (NAME), which is stopped"; "another process" when /proc
// does not tell, and "another process (process PID, which took it, has ended)" when the process
// that took the lock has ended and one it started holds it), given to `notice` on the thread that
// waits. None by default; zhost writes it on standard error.
void SetWaitNotice(std::function<void(const std::string&)> notice);

// The reason of the registry's last refusal or failed library load, for hosts to show ("" after
// a success). Diagnostics go to standard error only when ZELMAR_DIAGNOSTICS is set (not "0").
std::string LastProblem();
void NoteProblem(const std::string& text);
// A problem the caller sees as a status (a host written in C, which cannot ask LastProblem, too):
// NoteProblem, and written to standard error ("zcom: TEXT") when ZELMAR_DIAGNOSTICS asks for it.
void Diagnose(const std::string& text);

// The one entry of a ProgID (compared without case) or of a class id. None when no line names it,
// and none either when a damaged line or more than one line names it: LastProblem then names those
// lines, and nothing is loaded for such a class (a host must not be given whichever line comes
// first).
std::optional<Entry> FindByProgId(const std::string& progId);
std::optional<Entry> FindByClsid(const CLSID& clsid);
// The same with the status: S_OK, REGDB_E_CLASSNOTREG (LastProblem says why when lines name the
// class but cannot be used) or a refused registry's status.
HRESULT Find(const std::string& progId, Entry* out);
HRESULT Find(const CLSID& clsid, Entry* out);

// Classes registered inside this process (test fakes); they take precedence over the file.
void RegisterInProcess(const CLSID& clsid, const std::string& progId, CreateFn create);
void RevokeInProcess(const CLSID& clsid);

HRESULT CreateInstance(const CLSID& clsid, const IID& iid, void** out);
HRESULT CreateInstance(const std::string& progId, const IID& iid, void** out);
ComPtr<IDispatch> CreateDispatch(const std::string& progId, HRESULT* hr = nullptr);

// The type library of a registered class's library (loads it when needed).
const TypeLibDesc* TypeLibOf(const CLSID& clsid, HRESULT* hr = nullptr);

// Unloads every loaded library that answers it can unload. Returns how many were unloaded. Call
// it on the thread that calls the libraries (Forms/Form.h): each library answers on it, and its
// answer lets go of what it keeps of other libraries, which may let them go too.
int FreeUnusedLibraries();
// The same from a library's own DllCanUnloadNow (ServerModule::CanUnloadNow), for every library
// but the one that holds `self` (an address inside it), which must not free itself from inside
// its own call. Asked while a FreeUnusedLibraries of this thread is under way (a library answering
// it), it frees nothing and returns 0: that one goes on until a round frees nothing.
int FreeUnusedLibrariesBut(const void* self);
int LoadedLibraryCount();

// Calls a library's register / unregister entry point. The path must be one a registry line may
// hold (LibraryPathProblem), or the call fails with CO_E_DLLNOTFOUND, naming the reason, and loads
// nothing.
HRESULT RegisterLibrary(const std::string& path);
HRESULT UnregisterLibrary(const std::string& path);

}  // namespace zcom::registry
