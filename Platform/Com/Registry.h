// The class registry: ProgID -> class id -> library path, kept in a text file, and object
// creation through it (the library is loaded on demand and let go when it can unload).
#pragma once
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
// writable by nobody else; the file must be a regular file reached without a symbolic link. A
// registry that does not exist yet reads as empty; for writing its folder must be writable.
HRESULT Check(bool forWriting, std::string* why);

// A line of the file that is not an entry (skipped when reading).
struct DamagedLine {
  int number;  // 1-based
  std::string text;
};

// The entries in file order; a refused registry gives its status (see Check) and no entries.
HRESULT Read(std::vector<Entry>* out, std::vector<DamagedLine>* damaged);
std::vector<Entry> ReadAll();  // Read, with nothing for a refused registry
// Adds or replaces (every entry of the same ProgID or class id) one entry; the file is rewritten
// atomically through a new private file of its own.
HRESULT Write(const Entry& e);
HRESULT Remove(const CLSID& clsid);

// The reason of the registry's last refusal or failed library load, for hosts to show ("" after
// a success). Diagnostics go to standard error only when ZELMAR_DIAGNOSTICS is set (not "0").
std::string LastProblem();
void NoteProblem(const std::string& text);

std::optional<Entry> FindByProgId(const std::string& progId);  // ProgIDs compare without case
std::optional<Entry> FindByClsid(const CLSID& clsid);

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

// Calls a library's register / unregister entry point.
HRESULT RegisterLibrary(const std::string& path);
HRESULT UnregisterLibrary(const std::string& path);

}  // namespace zcom::registry
