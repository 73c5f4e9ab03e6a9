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
// $XDG_CONFIG_HOME/zelmar/registry.tsv, else $HOME/.config/zelmar/registry.tsv.
std::string Path();
void SetPath(std::string path);  // "" goes back to the default

std::vector<Entry> ReadAll();
// Adds or replaces (by ProgID or class id) one entry; the file is rewritten atomically.
HRESULT Write(const Entry& e);
HRESULT Remove(const CLSID& clsid);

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

// Unloads every loaded library that answers it can unload. Returns how many were unloaded.
int FreeUnusedLibraries();
int LoadedLibraryCount();

// Calls a library's register / unregister entry point.
HRESULT RegisterLibrary(const std::string& path);
HRESULT UnregisterLibrary(const std::string& path);

}  // namespace zcom::registry
