/* A host written in C, which links neither the platform library nor the C++ runtime: it reaches
   the component libraries through dlopen and their C entry points alone, as a script's foreign
   function interface does.

     plain_c_host REGISTRY LIBRARY [OTHER...]        exit 0 when every check holds

   Each OTHER library (the services library that LIBRARY's objects use), then LIBRARY, is loaded
   alone and registered into the registry file REGISTRY by its DllRegisterServer; freed, nothing
   of the library folder stays mapped. Then, twice in a row for each class of LIBRARY (read back
   from the registry file), a new load answers DllCanUnloadNow with yes and makes two objects, one
   after the other. Each object is used as a host uses it, so that a library that has a
   CommonServices object makes it (by a member called by name through the object's IDispatch,
   where making the object does not already): DllCanUnloadNow answers no while the object lives,
   yes once it is released, and by then the services library has gone. After dlclose nothing of
   the library folder stays mapped: neither the library, nor the services library that the
   platform's registry loaded for its CommonServices object, nor the platform library. The second
   object of a load shows that a library that let go of its CommonServices object on answering
   yes makes another when the host goes on instead of unloading it; the second round, that a
   library loaded again starts afresh, with no object counted. A library whose member takes a
   folder is then loaded, used with a folder holding a page to convert (so that it shows its
   dialog, which fails at once without a forms driver) and freed again and again: the loads keep
   no memory (what the platform made for the first goes when it is unloaded).

   The objects are C++ objects of the platform's component model: their first word points to a
   table of functions in the C++ compiler's layout, the three IUnknown functions, the two entries
   of its virtual destructor, then the interface's own (IClassFactory's CreateInstance and
   LockServer, IDispatch's GetIDsOfNames and Invoke). Their arguments are the platform's types as
   the C++ runtime lays them out: a text view is its length then its characters, a span its first
   element then its length, a Variant a type byte then an 8-byte value, and a text (BSTR) points to
   UTF-16 characters that follow their length in bytes and end with a NUL. */
#include <dlfcn.h>
#include <libgen.h>
#include <limits.h>
#include <malloc.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

typedef int32_t HRESULT;
typedef struct {
  unsigned char bytes[16];
} GUID;

enum { S_OK = 0, S_FALSE = 1 };

/* A text of the platform (BSTR): the pointer passed is `text`. */
typedef struct {
  uint32_t bytes;
  uint16_t text[PATH_MAX + 1];
} Text;
typedef struct {
  size_t length;
  const uint16_t* text;
} TextView;
typedef struct {
  uint8_t type;
  union {
    int32_t i4;
    uint16_t* text;
    void* pointer;
  } value;
} Variant;
_Static_assert(sizeof(Variant) == 16 && offsetof(Variant, value) == 8, "a Variant is a type byte and 8 bytes");
enum { kVariantText = 6 };
/* What a failed call says (zcom::ExcepInfo): its status, then two texts, each null or ours. */
typedef struct {
  HRESULT scode;
  uint16_t* source;
  uint16_t* description;
} ExcepInfo;
typedef struct {
  Variant* first;
  size_t count;
} VariantSpan;
enum { kInvokeMethod = 1 };

/* The first entries of every table: the IUnknown functions and the virtual destructor's. */
#define UNKNOWN_FUNCTIONS(Self)                                        \
  HRESULT (*QueryInterface)(Self * self, const GUID* iid, void** out); \
  uint32_t (*AddRef)(Self * self);                                     \
  uint32_t (*Release)(Self * self);                                    \
  void (*Destructor)(Self * self);                                     \
  void (*DeletingDestructor)(Self * self);

typedef struct Factory Factory;
typedef struct Object Object;
typedef struct {
  UNKNOWN_FUNCTIONS(Factory)
  HRESULT (*CreateInstance)(Factory* self, Object* outer, const GUID* iid, void** out);
  HRESULT (*LockServer)(Factory* self, bool lock);
} FactoryFunctions;
struct Factory {
  const FactoryFunctions* functions;
};
typedef struct {
  UNKNOWN_FUNCTIONS(Object)
  HRESULT (*GetIDsOfNames)(Object* self, TextView name, int32_t* id);
  HRESULT (*Invoke)(Object* self, int32_t id, uint8_t kind, VariantSpan args, Variant* result, ExcepInfo* excepInfo);
} DispatchFunctions;
struct Object {
  const DispatchFunctions* functions;
};

typedef HRESULT (*GetClassObjectFn)(const GUID* clsid, const GUID* iid, void** out);
typedef HRESULT (*EntryFn)(void);

/* What a host does with an object of each library so that the library makes its CommonServices
   object: calls a member with no argument, or with a folder that does not exist and `second` (the
   member looks for the folder through CommonServices, finds none, and goes no further); nothing
   where making the object does it already. `services`: then the services library is mapped (the
   library holds a CommonServices object, or is the services library). */
typedef struct {
  const char* library; /* the end of the library's path */
  const char* member;
  bool folderFirst;
  const char* second;
  bool services;
} Use;
static const char kServices[] = "/libZelmarServices.so";
static const Use kUses[] = {
    {kServices, NULL, false, NULL, true},
    {"/libEditActions.so", NULL, false, NULL, false},
    {"/libVarnel3x.so", "TXT_CREATED_BY", false, NULL, true},
    {"/libZRVeskFtp.so", NULL, false, NULL, true},
    {"/libZRVeskRobot.so", NULL, false, NULL, true},
    {"/libZRActiveChannel.so", "MakeChannel", true, "www.example.org", true}, /* BaseFolder, HttpRoot */
    {"/libZRFilesConverter.so", "VerifyFormat", true, "2", true},             /* Folder, PlatForm */
};

static int failures = 0;
static char folder[PATH_MAX];  /* the library folder: the platform and every component library */
static char missing[PATH_MAX]; /* a folder that cannot exist: beneath the registry file */
static char site[PATH_MAX];    /* a folder that holds a web page: beside the registry file */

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

/* The text of an ASCII string (each byte one character). */
static uint16_t* MakeText(Text* out, const char* ascii) {
  size_t n = 0;
  for (; ascii[n] && n < PATH_MAX; ++n) out->text[n] = (unsigned char)ascii[n];
  out->text[n] = 0;
  out->bytes = (uint32_t)(2 * n);
  return out->text;
}

/* Whether a file whose path holds `name` is mapped into the process; the first such line goes
   into `line`. */
static bool Mapped(const char* name, char* line, size_t size) {
  FILE* maps = fopen("/proc/self/maps", "r");
  snprintf(line, size, "/proc/self/maps cannot be read");
  if (!maps) return true;
  bool found = false;
  while (!found && fgets(line, (int)size, maps)) found = strstr(line, name) != NULL;
  fclose(maps);
  return found;
}

/* Frees the library and checks that nothing of the library folder stays mapped. */
static void Free(const char* library, void* handle) {
  if (dlclose(handle) != 0) Fail(library, dlerror());
  char line[PATH_MAX + 128];
  if (Mapped(folder, line, sizeof line)) {
    char what[sizeof line + 128];
    line[strcspn(line, "\n")] = '\0';
    snprintf(what, sizeof what, "still mapped after dlclose (LD_DEBUG=bindings shows what binds to it): %s", line);
    Fail(library, what);
  }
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

/* Frees a text that the platform made: one block of the C library's allocator that begins with
   the text's length, 4 bytes before the characters. */
static void FreeText(uint16_t* text) {
  if (text) free((char*)text - sizeof(uint32_t));
}

/* Calls the member by name, with the arguments `use` gives it and `first` for its folder; frees
   the texts that come back (a text result, what a failure says). */
static HRESULT CallMember(Object* object, const Use* use, const char* first) {
  Text name;
  const TextView member = {strlen(use->member), MakeText(&name, use->member)};
  int32_t id = -1;
  HRESULT hr = object->functions->GetIDsOfNames(object, member, &id);
  if (hr != S_OK) return hr;
  Text texts[2];
  Variant args[2];
  size_t count = 0;
  if (use->folderFirst) args[count++] = (Variant){kVariantText, {.text = MakeText(&texts[0], first)}};
  if (use->second) args[count++] = (Variant){kVariantText, {.text = MakeText(&texts[1], use->second)}};
  Variant result = {0, {0}};
  ExcepInfo info = {0, NULL, NULL};
  hr = object->functions->Invoke(object, id, kInvokeMethod, (VariantSpan){args, count}, &result, &info);
  if (result.type == kVariantText) FreeText(result.value.text);
  FreeText(info.source);
  FreeText(info.description);
  return hr;
}

/* One object of the class, made by the factory, used and released. With `dialog`, a member that
   takes a folder is given one that exists, so that it goes on to show its dialog, which fails at
   once (this host sets up no forms driver): the status is not checked. */
static void UseOneObject(const char* library, const Use* use, Factory* factory, EntryFn canUnload, bool dialog) {
  static const GUID kIDispatch = {{0, 2, 4, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  Object* object = NULL;
  if (factory->functions->CreateInstance(factory, NULL, &kIDispatch, (void**)&object) != S_OK || !object) {
    Fail(library, "CreateInstance");
    return;
  }
  if (use->member && CallMember(object, use, dialog ? site : missing) != S_OK && !dialog) Fail(library, use->member);
  char line[PATH_MAX + 128];
  if (Mapped(kServices, line, sizeof line) != use->services)
    Fail(library, use->services ? "the services library is not mapped" : "the services library is mapped");
  if (canUnload() != S_FALSE) Fail(library, "DllCanUnloadNow says yes while an object lives");
  object->functions->Release(object);
}

/* One load of the library: two objects of the class made, used and released one after the other,
   then the library freed. */
static void LoadUseAndFree(const char* library, const Use* use, const GUID* clsid, bool dialog) {
  static const GUID kIClassFactory = {{0, 0, 0, 1, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  void* handle = Load(library);
  if (!handle) return;
  GetClassObjectFn getClassObject = (GetClassObjectFn)Entry(library, handle, "DllGetClassObject");
  EntryFn canUnload = (EntryFn)Entry(library, handle, "DllCanUnloadNow");
  if (getClassObject && canUnload) {
    if (canUnload() != S_OK) Fail(library, "DllCanUnloadNow of a new load says no");
    for (int i = 0; i < 2; ++i) {
      Factory* factory = NULL;
      if (getClassObject(clsid, &kIClassFactory, (void**)&factory) != S_OK || !factory) {
        Fail(library, "DllGetClassObject");
        break;
      }
      UseOneObject(library, use, factory, canUnload, dialog);
      factory->functions->Release(factory);
      if (canUnload() != S_OK) Fail(library, "DllCanUnloadNow says no after the last object");
      char line[PATH_MAX + 128];
      if (use->library != kServices && Mapped(kServices, line, sizeof line))
        Fail(library, "the services library is still mapped once DllCanUnloadNow says yes");
    }
  }
  Free(library, handle);
}

/* The bytes allocated now, in the heap and in blocks of their own. */
static size_t InUse(void) {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

/* Loads that show a dialog keep no memory once the library is freed: what the platform made for
   the first (its tables, its stand-in forms driver) goes with it. A few kilobytes per load are
   the system's own. */
static void CheckNothingKeptAcrossLoads(const char* library, const Use* use, const GUID* clsid) {
  enum { kWarmUp = 2, kLoads = 6, kAllowedPerLoad = 16 * 1024 };
  if (!use->folderFirst) return;
  for (int i = 0; i < kWarmUp; ++i) LoadUseAndFree(library, use, clsid, true);
  const size_t before = InUse();
  for (int i = 0; i < kLoads; ++i) LoadUseAndFree(library, use, clsid, true);
  const size_t after = InUse();
  if (after > before + (size_t)kLoads * kAllowedPerLoad) {
    char what[160];
    snprintf(what, sizeof what, "%zu bytes kept across %d loads that showed a dialog", after - before, (int)kLoads);
    Fail(library, what);
  }
}

static const Use* UseOf(const char* library) {
  const size_t length = strlen(library);
  for (size_t i = 0; i < sizeof kUses / sizeof kUses[0]; ++i) {
    const size_t tail = strlen(kUses[i].library);
    if (length >= tail && strcmp(library + length - tail, kUses[i].library) == 0) return &kUses[i];
  }
  return NULL;
}

/* Each class of the library in the registry file, in two loads. */
static void UseEachClassInTwoLoads(const char* registry, const char* library) {
  const Use* use = UseOf(library);
  if (!use) {
    Fail(library, "not a library this host knows how to use");
    return;
  }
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
    for (int round = 0; round < 2; ++round) LoadUseAndFree(library, use, &clsid, false);
    CheckNothingKeptAcrossLoads(library, use, &clsid);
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
  snprintf(missing, sizeof missing, "%s/folder", registry);
  snprintf(site, sizeof site, "%s.site", registry);
  char page[PATH_MAX + 16];
  snprintf(page, sizeof page, "%s/page.htm", site);
  mkdir(site, 0700);
  FILE* pageFile = fopen(page, "w");
  if (!pageFile) {
    Fail(page, "cannot be written");
    return 1;
  }
  fputs("<html>\r\n<body>page</body>\r\n</html>\r\n", pageFile);
  fclose(pageFile);
  char library[PATH_MAX];
  for (int i = argc - 1; i >= 2; --i) {
    if (!realpath(argv[i], library)) {
      Fail(argv[i], "no such library");
      return 1;
    }
    char path[PATH_MAX];
    snprintf(path, sizeof path, "%s", library);
    snprintf(folder, sizeof folder, "%s/", dirname(path));
    if (!Register(library)) return 1;
  }
  UseEachClassInTwoLoads(registry, library);
  if (failures == 0) printf("nothing stays mapped after the last object, twice\n");
  return failures == 0 ? 0 : 1;
}
