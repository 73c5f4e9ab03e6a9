/*
 * Exposes the channel builder to a scripting host as a dispatchable object. A dispatch table maps
 * the host's property and method names to the IActiveChannel methods. A type-library description
 * lists the class and its two enums, and a server module pairs that class with
 * CreateActiveChannel. The property setters write into the shared Library() state and the string
 * catalogue, so MakeChannel and WriteChannelFile read whatever any object last set. MakeChannel
 * checks its arguments, stores the site folder and web root in that state, shows the channel
 * dialog modally and writes the file only when the dialog is confirmed.
 */
#include "ActiveChannel.h"

#include "ChannelFile.h"
#include "ChannelWriter.h"
#include "Com/ComError.h"
#include "Files/FileSystem.h"
#include "FrmChannels.h"
#include "ModCdf.h"
#include "Shared/ModConvert.h"

namespace zelmar::channel {

namespace {

class ActiveChannel final : public zcom::Dispatchable<ActiveChannel, IActiveChannel> {
 public:
  static const zcom::DispatchTable<IActiveChannel>& Table() {
    using I = IActiveChannel;
    // The function-local static builds the table once, on first use. The type library's class
    // entry points at this same table's description, so both always describe the same members.
    static const auto t = zcom::DispatchTable<I>("_ActiveChannel", IID_ActiveChannel, "")
                              .Property("Language", &I::get_Language, &I::put_Language, 0x68030003)
                              .As("LanguageConstants")
                              .Property("FontName", &I::get_FontName, &I::put_FontName, 0x68030002)
                              .Property("SaveFormat", &I::get_SaveFormat, &I::put_SaveFormat, 0x68030001)
                              .As("SaveFormatConstants")
                              .Method("MakeChannel", &I::MakeChannel, {"BaseFolder", "HttpRoot"}, 0x60030004);
    return t;
  }

  zcom::HRESULT get_Language(std::int32_t* out) override {
    if (!out) return zcom::E_POINTER;
    *out = language_;
    return zcom::S_OK;
  }
  // language_ stays per object and only feeds the getter. gLanguage and the catalogue's language
  // change for every object, so another object's setter can leave this getter returning a value
  // the catalogue no longer uses.
  zcom::HRESULT put_Language(std::int32_t value) override {
    language_ = value;
    Library().gLanguage = value;
    Strings().SetLanguage(value);
    return zcom::S_OK;
  }
  zcom::HRESULT get_FontName(zcom::BSTR* out) override {
    if (!out) return zcom::E_POINTER;
    return zcom::AllocInto(Library().gFontName, out);
  }
  zcom::HRESULT put_FontName(zcom::BSTR value) override {
    // Assigning the string can allocate and throw, so the assignment runs inside CallGuarded
    // rather than escaping across the interface.
    return zcom::CallGuarded([&] { Library().gFontName = zcom::BstrView(value); });
  }
  zcom::HRESULT get_SaveFormat(std::int32_t* out) override {
    if (!out) return zcom::E_POINTER;
    *out = Library().gSaveFormat;
    return zcom::S_OK;
  }
  zcom::HRESULT put_SaveFormat(std::int32_t value) override {
    Library().gSaveFormat = value;
    return zcom::S_OK;
  }

  // The result is set to false before any check, so each early return inside the lambda leaves the
  // host with False and shows no message.
  zcom::HRESULT MakeChannel(zcom::BSTR BaseFolder, zcom::BSTR HttpRoot, bool* out) override {
    if (!out) return zcom::E_POINTER;
    *out = false;
    return zcom::CallGuarded([&] {
      std::u16string base(zcom::BstrView(BaseFolder)), root(zcom::BstrView(HttpRoot));
      // A web root or a folder that the system could not take whole (one that holds a NUL) is
      // refused as an empty or missing one is.
      if (root.empty() || base.empty() || !zfiles::IsPathText(root)) return;
      if (!FolderExists(base)) return;
      Hourglass();
      LibraryState& state = Library();
      state.gBaseFolder = base;
      state.gHttpRoot = WebRootUrl(root);
      // The form stays loaded, though hidden once the modal Show returns, until this guard goes
      // out of scope. This keeps its fields readable by WriteChannelFile.
      zforms::UnloadAtExit<FrmChannels> unload(frmChannels());
      FrmChannels& dialog = *frmChannels();
      dialog.Show(zforms::vbModal);
      // A cancelled dialog leaves *out false. Otherwise the result is whatever the write reports.
      if (dialog.HitOk) *out = WriteChannelFile(dialog, dialog.ChannelFile);
    });
  }

 private:
  std::int32_t language_ = cdfEnglish;
};

}  // namespace

// ActiveChannelModule registers classes[0], so ActiveChannel must remain the first class pushed
// here.
const zcom::TypeLibDesc& ActiveChannelTypeLib() {
  static const zcom::TypeLibDesc lib = [] {
    zcom::TypeLibDesc l;
    l.name = "ZelmarCdf";
    l.libid = LIBID_ZelmarCdf;
    l.helpString = "Zelmar Vesk.Channel-IE Library";
    l.classes.push_back(
        {"ActiveChannel", CLSID_ActiveChannel, "", kActiveChannelProgId, &ActiveChannel::Table().Desc()});
    l.enums.push_back(
        {"LanguageConstants", GUID_LanguageConstants, "", {{"cdfFrench", cdfFrench}, {"cdfEnglish", cdfEnglish}}});
    l.enums.push_back({"SaveFormatConstants",
                       GUID_SaveFormatConstants,
                       "",
                       {{"sfDos", shared::sfDos}, {"sfUnix", shared::sfUnix}, {"sfMac", shared::sfMac}}});
    return l;
  }();
  return lib;
}

zcom::HRESULT CreateActiveChannel(zcom::IUnknown** out) {
  // Each setter writes library-wide state, so creating any object resets English, "Arial" and
  // sfDos for every object already alive. The first failing status is returned.
  return zcom::CreateObject<ActiveChannel, IActiveChannel>(out, [](ActiveChannel& channel) {
    zcom::HRESULT hr = channel.put_Language(cdfEnglish);
    if (zcom::Succeeded(hr)) hr = channel.put_FontName(zcom::BStr(u"Arial").Get());
    if (zcom::Succeeded(hr)) hr = channel.put_SaveFormat(shared::sfDos);
    return hr;
  });
}

zcom::ServerModule& ActiveChannelModule() {
  static zcom::ServerModule m(&ActiveChannelTypeLib(), {{&ActiveChannelTypeLib().classes[0], CreateActiveChannel}},
                              ReleaseCommonServices);
  return m;
}

}  // namespace zelmar::channel
