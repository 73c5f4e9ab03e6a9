// A host of its own: names an editor command in French through the EditActions library, which it
// reaches by ProgID through the class registry.
//
//   example_host [COMMAND]        COMMAND: an editor command number (default 7, "Coller")
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Com/Dispatch.h"
#include "Com/Registry.h"

using namespace zcom;

int Fail(const char* what, HRESULT hr) {
  std::fprintf(stderr, "example_host: %s: %s\n", what, StatusText(hr));
  return 1;
}

int main(int argc, char** argv) {
  const std::int32_t command = argc > 1 ? std::atoi(argv[1]) : 7;

  // Registered once (zhost register does it for every library of a build): the registry file
  // ($ZELMAR_REGISTRY, else ~/.config/zelmar/registry.tsv) then names the class's library.
  if (!registry::FindByProgId("ZelmarHtmlCtls.EditActions")) {
    const HRESULT hr = registry::RegisterLibrary(ZELMAR_COMPONENT_DIR "/libEditActions.so");
    if (Failed(hr)) return Fail("cannot register EditActions", hr);
  }

  // Created by its ProgID: the registry loads its library.
  HRESULT hr = S_OK;
  ComPtr<IDispatch> actions = registry::CreateDispatch("ZelmarHtmlCtls.EditActions", &hr);
  if (!actions) return Fail("cannot create ZelmarHtmlCtls.EditActions", hr);

  // Members by name, with variants: set a property, read it back, call methods.
  if (Failed(hr = PutProperty(actions.Get(), u"Language", Variant(std::int32_t{1})))) return Fail("Language", hr);
  Variant language;
  if (Failed(hr = GetProperty(actions.Get(), u"Language", &language))) return Fail("Language", hr);
  std::vector<Variant> args{Variant(command)};
  Variant nothing, name;
  if (Failed(hr = CallMethod(actions.Get(), u"SetCommandValue", args, &nothing))) return Fail("SetCommandValue", hr);
  if (Failed(hr = CallMethod(actions.Get(), u"GetCmdString", {}, &name))) return Fail("GetCmdString", hr);
  std::printf("Language %s, command %d: %s\n", Utf16ToUtf8(language.ToText()).c_str(), static_cast<int>(command),
              Utf16ToUtf8(name.ToText()).c_str());

  // Released, the library is unloaded by the next FreeUnusedLibraries.
  actions.Reset();
  registry::FreeUnusedLibraries();
  return 0;
}
