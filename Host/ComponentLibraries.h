// The files of a library folder that `zhost register` and `unregister` would hand to the registry,
// told apart without loading any of them: nothing of a file is run before it is known to be a
// component library, and a name that is not a regular file (a named pipe, a folder, a device) is
// never opened for reading in a way that could block.
//
//   for (const LibraryFile& f : LibraryFiles(folder))
//     if (f.kind == LibraryKind::Component) ... registry::RegisterLibrary(f.path) ...
//
// Each name of the folder that ends in ".so" that leads to a regular file (a symbolic link is
// followed; anything else is never opened) is opened without blocking and read as an ELF file: a component library is a
// shared library whose dynamic symbol table defines DllRegisterServer.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace zhost {

enum class LibraryKind {
  Component,     // a shared library that defines DllRegisterServer
  NotComponent,  // a regular file that is not one (another shared library, or no library at all)
  Unusable,      // not a regular file, or one that cannot be opened or read
};

struct LibraryFile {
  std::string name;  // the name in the folder
  std::string path;  // the full path of the file (of the file a link leads to), for a component
  LibraryKind kind;
  std::string why;  // for any but a component: what it is ("is not a regular file")
};

// The "*.so" names of `folder`, by name; empty when the folder cannot be read.
std::vector<LibraryFile> LibraryFiles(const std::filesystem::path& folder);

}  // namespace zhost
