/* A host written in C, which links neither the platform library nor the C++ runtime: it reaches
   the component libraries through dlopen and their C entry points alone, as a script's foreign
   function interface does.

     plain_c_host REGISTRY LIBRARY [OTHER...]        exit 0 when every check holds

   Each OTHER library (the services library that LIBRARY's objects use), then LIBRARY, is loaded
   alone and registered into the registry file REGISTRY by its DllRegisterServer; freed, it is gone
   from the process, and so is the platform library it brought. Then, twice in a row for each class
   of LIBRARY (read back from the registry file), a new load answers DllCanUnloadNow with yes,
   makes the class factory and an object, answers no while the object lives, yes once both are
   released, and is gone from the process after dlclose. The second round shows that a library
   loaded again starts afresh, with no object counted.

   The objects are C++ objects of the platform's component model: their first word points to a
   table of functions in the C++ compiler's layout, the three IUnknown functions, the two entries
   of its virtual destructor, then IClassFactory's CreateInstance and LockServer. */
#include <dlfcn.h>
#include <limits.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int32_t HRESULT;
typedef struct {
  unsigned char bytes[16];
} GUID;

enum { S_OK = 0, S_FALSE = 1 };

typedef struct Unknown Unknown;
typedef struct {
  HRESULT (*QueryInterface)(Unknown* self, const GUID* iid, void** out);
  uint32_t (*AddRef)(Unknown* self);
  uint32_t (*Release)(Unknown* self);
  void (*Destructor)(Unknown* self);
  void (*DeletingDestructor)(Unknown* self);
  HRESULT (*CreateInstance)(Unknown* self, Unknown* outer, const GUID* iid, void** out);
  HRESULT (*LockServer)(Unknown* self, bool lock);
} FactoryFunctions;
struct Unknown {
  const FactoryFunctions* functions;
};

typedef HRESULT (*GetClassObjectFn)(const GUID* clsid, const GUID* iid, void** out);
typedef HRESULT (*EntryFn)(void);

static int failures = 0;

static void Fail(const char* library, const char* what) {
  fprintf(stderr, "FAILED %s: %s\n", library, what);
  ++failures;
}

/* "{00000001-0000-0000-C000-000000000046}" and the like: the bytes in the order written. */
static bool ParseGuid(const char* text, GUID* out) {
  if (strlen(text) < 38 || text[0] != '{' || text[37] != '}') return false;
  int n = 0;
  for (int i = 1; i < 37; ++i) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != '-') return false;
      continue;
    }
    unsigned value = 0;
    if (sscanf(text + i, "%2x", &value) != 1) return false;
    out->bytes[n++] = (unsigned char)value;
    ++i;
  }
  return n == 16;
}

/* Whether a file whose path holds `name` is mapped into the process. */
static bool Mapped(const char* name) {
  FILE* maps = fopen("/proc/self/maps", "r");
  if (!maps) return true;
  char line[PATH_MAX + 128];
  bool found = false;
  while (!found && fgets(line, sizeof line, maps)) found = strstr(line, name) != NULL;
  fclose(maps);
  return found;
}

/* Frees the library and checks that neither it nor the platform library stays mapped. The
   platform stays only with the services library that its registry loaded for an object's
   CommonServices object: a host frees that one with the platform's FreeUnusedLibraries, which a
   host of ours does not have. */
static void Free(const char* library, void* handle) {
  if (dlclose(handle) != 0) Fail(library, dlerror());
  if (Mapped(library)) Fail(library, "still mapped after dlclose (LD_DEBUG=bindings shows what binds to it)");
  if (Mapped("/libzplatform.so") && !Mapped("/libZelmarServices.so"))
    Fail(library, "the platform library is still mapped after dlclose");
}

static void* Load(const char* library) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) Fail(library, dlerror());
  return handle;
}

static void* Entry(const char* library, void* handle, const char* name) {
  void* entry = dlsym(handle, name);
  if (!entry) Fail(library, name);
  return entry;
}

static bool Register(const char* library) {
  void* handle = Load(library);
  if (!handle) return false;
  EntryFn reg = (EntryFn)Entry(library, handle, "DllRegisterServer");
  EntryFn canUnload = (EntryFn)Entry(library, handle, "DllCanUnloadNow");
  const bool ok = reg && canUnload && reg() == S_OK;
  if (!ok) Fail(library, "DllRegisterServer");
  if (canUnload && canUnload() != S_OK) Fail(library, "DllCanUnloadNow after DllRegisterServer");
  Free(library, handle);
  return ok;
}

/* One load of the library: one object of the class made and released, then the library freed. */
static void CreateAndRelease(const char* library, const GUID* clsid) {
  static const GUID kIUnknown = {{0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  static const GUID kIClassFactory = {{0, 0, 0, 1, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  void* handle = Load(library);
  if (!handle) return;
  GetClassObjectFn getClassObject = (GetClassObjectFn)Entry(library, handle, "DllGetClassObject");
  EntryFn canUnload = (EntryFn)Entry(library, handle, "DllCanUnloadNow");
  if (getClassObject && canUnload) {
    if (canUnload() != S_OK) Fail(library, "DllCanUnloadNow of a new load says no");
    Unknown* factory = NULL;
    Unknown* object = NULL;
    if (getClassObject(clsid, &kIClassFactory, (void**)&factory) != S_OK || !factory) {
      Fail(library, "DllGetClassObject");
    } else {
      if (factory->functions->CreateInstance(factory, NULL, &kIUnknown, (void**)&object) != S_OK || !object)
        Fail(library, "CreateInstance");
      if (canUnload() != S_FALSE) Fail(library, "DllCanUnloadNow says yes while an object lives");
      if (object) object->functions->Release(object);
      factory->functions->Release(factory);
      if (canUnload() != S_OK) Fail(library, "DllCanUnloadNow says no after the last object");
    }
  }
  Free(library, handle);
}

/* Each class of the library in the registry file, twice. */
static void CreateEachClassTwice(const char* registry, const char* library) {
  FILE* file = fopen(registry, "r");
  if (!file) {
    Fail(library, "no registry file after DllRegisterServer");
    return;
  }
  /* One line per class: "PROGID\tCLSID\tLIBRARY". */
  char line[PATH_MAX + 256];
  int classes = 0;
  while (fgets(line, sizeof line, file)) {
    line[strcspn(line, "\n")] = '\0';
    char* clsidText = strchr(line, '\t');
    char* path = clsidText ? strchr(clsidText + 1, '\t') : NULL;
    GUID clsid;
    if (!path || strcmp(path + 1, library) != 0) continue;
    *path = '\0';
    if (!ParseGuid(clsidText + 1, &clsid)) {
      Fail(library, "a class id of the registry file cannot be read");
      continue;
    }
    ++classes;
    printf("%s %s\n", line, library);
    for (int round = 0; round < 2; ++round) CreateAndRelease(library, &clsid);
  }
  fclose(file);
  if (classes == 0) Fail(library, "registered no class");
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: plain_c_host REGISTRY LIBRARY [OTHER...]\n");
    return 2;
  }
  const char* registry = argv[1];
  remove(registry);
  setenv("ZELMAR_REGISTRY", registry, 1);
  char library[PATH_MAX];
  for (int i = argc - 1; i >= 2; --i) {
    if (!realpath(argv[i], library)) {
      Fail(argv[i], "no such library");
      return 1;
    }
    if (!Register(library)) return 1;
  }
  CreateEachClassTwice(registry, library);
  if (failures == 0) printf("unloaded after its last object, twice\n");
  return failures == 0 ? 0 : 1;
}
