/*
 * A test component library: one dispatchable class implements ISample through a dispatch table,
 * and a static type library describes two classes that share that interface, plus one enum. The
 * server module pairs each class description with a factory. The first factory makes a Sample
 * directly. The second asks the registry for the first class by class id, so the registry is
 * re-entered while that object is being made. The export macro hands the module to the host.
 */
#include "SampleComponent.h"

#include "Com/ClassFactory.h"
#include "Com/Registry.h"

namespace zcom::sample {

namespace {
class Sample final : public Dispatchable<Sample, ISample> {
 public:
  static const DispatchTable<ISample>& Table() {
    static const auto t = DispatchTable<ISample>("_Sample", IID_ISample, "Sample component")
                              .Property("Language", &ISample::get_Language, &ISample::put_Language)
                              .Default()
                              .Property("Name", &ISample::get_Name, &ISample::put_Name)
                              .Method("Greeting", &ISample::Greeting)
                              .Method("Add", &ISample::Add, {"a", "b"})
                              .Method("Describe", &ISample::Describe, {"text", "opt"})
                              .Sub("Forget", &ISample::Forget, {"obj"})
                              .Method("Clean", &ISample::Clean, {"text"});
    return t;
  }
  HRESULT get_Language(std::int32_t* out) override {
    *out = language_;
    return S_OK;
  }
  HRESULT put_Language(std::int32_t v) override {
    // Any value but 1 becomes 2, so language_ is only ever 1 or 2; for example, put_Language(7)
    // stores 2 and Greeting then answers "Hello".
    language_ = v == 1 ? 1 : 2;
    return S_OK;
  }
  HRESULT get_Name(BSTR* out) override { return AllocInto(name_, out); }
  HRESULT put_Name(BSTR v) override {
    name_ = BstrView(v);
    return S_OK;
  }
  HRESULT Greeting(BSTR* out) override {
    *out = nullptr;
    return AllocInto(language_ == 1 ? u"Bonjour" : u"Hello", out);
  }
  HRESULT Add(std::int16_t a, std::int16_t b, std::int16_t* out) override {
    *out = static_cast<std::int16_t>(a + b);
    return S_OK;
  }
  HRESULT Describe(BSTR text, const Variant& opt, BSTR* out) override {
    std::u16string s(BstrView(text));
    // For example, Describe("x", missing) yields "x/missing".
    s += opt.IsMissing() ? u"/missing" : u"/" + opt.ToText();
    return AllocInto(s, out);
  }
  HRESULT Forget(IUnknown** obj) override {
    // The pointer is cleared after its release, so the caller does not release the same object
    // again.
    if (*obj) (*obj)->Release();
    *obj = nullptr;
    return S_OK;
  }
  // out reports whether the incoming text was non-empty; the string is then freed and replaced,
  // and a failed allocation leaves *text null and returns E_OUTOFMEMORY.
  HRESULT Clean(BSTR* text, bool* out) override {
    std::u16string s(BstrView(*text));
    *out = !s.empty();
    SysFreeString(*text);
    *text = SysAllocString(u"clean");
    return *text ? S_OK : E_OUTOFMEMORY;
  }

 protected:
  bool Supports(const IID& iid) const override { return iid == IID_IDispatch || iid == IID_ISample; }

 private:
  std::int32_t language_ = 2;
  std::u16string name_;
};
}  // namespace

const TypeLibDesc& SampleTypeLib() {
  static const TypeLibDesc lib = [] {
    TypeLibDesc l;
    l.name = "ZelmarSample";
    l.helpString = "Sample library";
    l.classes.push_back({"Sample", CLSID_Sample, "Sample class", "ZelmarSample.Sample", &Sample::Table().Desc()});
    l.classes.push_back(
        {"Nested", CLSID_Nested, "Class that makes a Sample", "ZelmarSample.Nested", &Sample::Table().Desc()});
    // The values 1 and 2 match the two states put_Language keeps.
    l.enums.push_back({"LanguageConstants", Guid{}, "Sample", {{"smFrench", 1}, {"smEnglish", 2}}});
    return l;
  }();
  return lib;
}

ServerModule& SampleModule() {
  // Class descriptions are taken by address from the static type library, which lives as long as
  // the module.
  static ServerModule m(&SampleTypeLib(), {{&SampleTypeLib().classes[0],
                                            [](IUnknown** out) {
                                              *out = static_cast<ISample*>(new Sample);
                                              return S_OK;
                                            }},
                                           {&SampleTypeLib().classes[1], [](IUnknown** out) {
                                              // The inner object is created while the outer one is being made.
                                              return registry::CreateInstance(CLSID_Sample, IID_ISample,
                                                                              reinterpret_cast<void**>(out));
                                            }}});
  return m;
}

}  // namespace zcom::sample

ZCOM_EXPORT_SERVER(zcom::sample::SampleModule())
