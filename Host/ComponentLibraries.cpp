#include "ComponentLibraries.h"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Files/Descriptor.h"

namespace zhost {
namespace {
namespace fs = std::filesystem;

// An ELF handle that ends itself.
struct ElfHandle {
  Elf* elf;
  ~ElfHandle() {
    if (elf) elf_end(elf);
  }
};

// Whether the dynamic symbol table of `elf` defines `name`.
bool DefinesSymbol(Elf* elf, const char* name) {
  for (Elf_Scn* section = elf_nextscn(elf, nullptr); section; section = elf_nextscn(elf, section)) {
    GElf_Shdr header;
    if (!gelf_getshdr(section, &header) || header.sh_type != SHT_DYNSYM || header.sh_entsize == 0) continue;
    Elf_Data* data = elf_getdata(section, nullptr);
    if (!data) continue;
    const std::size_t count = header.sh_size / header.sh_entsize;
    for (std::size_t i = 0; i < count; ++i) {
      GElf_Sym symbol;
      if (!gelf_getsym(data, static_cast<int>(i), &symbol) || symbol.st_shndx == SHN_UNDEF) continue;
      const char* text = elf_strptr(elf, header.sh_link, symbol.st_name);
      if (text && std::strcmp(text, name) == 0) return true;
    }
  }
  return false;
}

// What the file at `path` is; sets `why` for any but a component library.
LibraryKind Classify(const fs::path& path, std::string* why) {
  // What is not a regular file is never opened: opening a named pipe wakes a program waiting to
  // write to it, opening a device may act on it (a tape rewinds when it is closed).
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return *why = "cannot be opened: " + zfiles::ErrorText(errno), LibraryKind::Unusable;
  if (!S_ISREG(st.st_mode)) return *why = "is not a regular file", LibraryKind::Unusable;
  zfiles::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return *why = "cannot be opened: " + zfiles::ErrorText(errno), LibraryKind::Unusable;
  if (::fstat(fd.Get(), &st) != 0) return *why = "cannot be read: " + zfiles::ErrorText(errno), LibraryKind::Unusable;
  if (!S_ISREG(st.st_mode)) return *why = "is not a regular file", LibraryKind::Unusable;
  elf_version(EV_CURRENT);
  ElfHandle elf{elf_begin(fd.Get(), ELF_C_READ, nullptr)};
  GElf_Ehdr header;
  if (!elf.elf || elf_kind(elf.elf) != ELF_K_ELF || !gelf_getehdr(elf.elf, &header) || header.e_type != ET_DYN)
    return *why = "is not a shared library", LibraryKind::NotComponent;
  if (!DefinesSymbol(elf.elf, "DllRegisterServer"))
    return *why = "is not a component library (it has no DllRegisterServer)", LibraryKind::NotComponent;
  return LibraryKind::Component;
}
}  // namespace

std::vector<LibraryFile> LibraryFiles(const fs::path& folder) {
  std::vector<LibraryFile> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (e.path().extension() != ".so") continue;
    LibraryFile file{e.path().filename().string(), e.path().string(), LibraryKind::Unusable, {}};
    file.kind = Classify(e.path(), &file.why);
    std::error_code unreadable;
    if (file.kind == LibraryKind::Component) file.path = fs::canonical(e.path(), unreadable).string();
    if (unreadable) file = {file.name, file.path, LibraryKind::Unusable, "cannot be read: " + unreadable.message()};
    out.push_back(std::move(file));
  }
  std::sort(out.begin(), out.end(), [](const LibraryFile& a, const LibraryFile& b) { return a.name < b.name; });
  return out;
}

}  // namespace zhost
