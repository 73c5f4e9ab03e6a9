// zhost convert FOLDER --to dos|unix|mac [--set Language=N] [--set FontName=NAME]
// Calls ZelmarFiles.Converter's VerifyFormat with a built-in user that prints what each window
// shows, presses Convert when there is something to convert, then closes. Exit status 1 when a
// file could not be converted (or the call failed), 2 for bad arguments.
#include <cstdio>
#include <string>
#include <vector>

#include "Com/Registry.h"
#include "Command.h"
#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "FormWalk.h"
#include "Forms/Driver.h"
#include "Forms/Form.h"
#include "Gui.h"

namespace zhost {
namespace {

using namespace zcom;
namespace zc = zcontrols;

std::string U8(const std::u16string& s) { return Escape(s); }

class ConvertUser : public zforms::Driver {
 public:
  std::u16string lastMessage;

  void RunModal(zforms::Form& form) override {
    auto hold = form.weak_from_this().lock();
    std::printf("[%s]\n", U8(form.Name()).c_str());
    if (auto* label = FindControl<zc::Label>(form, u"Label1"); label && !label->Caption().empty())
      std::printf("  %s\n", U8(label->Caption()).c_str());
    if (form.Name() == u"frmMessage2") {
      if (auto* label = FindControl<zc::Label>(form, u"Label1")) lastMessage = label->Caption();
      if (auto* ok = FindControl<zc::CommandButton>(form, u"cmdOk")) ok->UserClick();
    } else if (form.Name() == u"frmConvert") {
      if (auto* target = FindControl<zc::TextBox>(form, u"CPlatform")) std::printf("  target: %s\n", U8(target->Text()).c_str());
      auto* list = FindControl<zc::ListView>(form, u"lvFiles");
      int rows = list ? list->ListItems().Count() : 0;
      for (int i = 1; i <= rows; ++i) {
        auto& row = list->ListItems()(i);
        std::printf("  %s\t%s\t%s\n", U8(row.Text()).c_str(), U8(row.SubItems(1)).c_str(), U8(row.SubItems(2)).c_str());
      }
      auto* convert = FindControl<zc::CommandButton>(form, u"cmdConvert");
      if (rows > 0 && convert) convert->UserClick();
      if (form.IsLoaded() && form.Visible())
        if (auto* close = FindControl<zc::CommandButton>(form, u"cmdClose")) close->UserClick();
    }
    // Whatever is still shown is closed, so that the call always ends.
    if (form.IsLoaded() && form.Visible()) form.RequestClose();
    if (form.IsLoaded() && form.Visible()) form.Unload();
  }
  std::int32_t MessageBox(const std::u16string& prompt, std::int32_t, const std::u16string& title) override {
    std::printf("[message] %s: %s\n", U8(title).c_str(), U8(prompt).c_str());
    return zforms::vbOK;
  }
  std::optional<std::u16string> InputBox(const std::u16string&, const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }
  std::optional<std::u16string> ShowSave(const zforms::SaveRequest&) override { return std::nullopt; }
  void PopupMenu(zforms::Form&, zc::Menu&) override {}
  void DoEvents() override {}
  void Beep() override {}
};

int RunConvert(const std::vector<std::string>& args) {
  std::string folder, to;
  std::vector<std::pair<std::string, std::string>> sets;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--to" && i + 1 < args.size()) {
      to = args[++i];
    } else if (args[i] == "--set" && i + 1 < args.size()) {
      std::string name, value;
      if (!SplitPair(args[++i], &name, &value)) {
        std::fprintf(stderr, "zhost convert: --set wants PROP=VALUE\n");
        return 2;
      }
      sets.emplace_back(name, value);
    } else if (folder.empty() && args[i].rfind("--", 0) != 0) {
      folder = args[i];
    } else {
      std::fprintf(stderr, "zhost convert: unexpected argument '%s'\n", args[i].c_str());
      return 2;
    }
  }
  std::int32_t platform = to == "dos" ? 1 : to == "unix" ? 2 : to == "mac" ? 3 : 0;
  if (folder.empty() || platform == 0) {
    std::fprintf(stderr, "usage: zhost convert FOLDER --to dos|unix|mac [--set Language=N]\n");
    return 2;
  }
  HRESULT hr = S_OK;
  auto conv = registry::CreateDispatch("ZelmarFiles.Converter", &hr);
  if (!conv) {
    std::fprintf(stderr, "zhost convert: cannot create ZelmarFiles.Converter (status 0x%08X: %s); run 'zhost register'\n",
                 static_cast<unsigned>(hr), StatusText(hr));
    return 1;
  }
  for (const auto& [name, value] : sets) {
    Variant v = name == "Language" ? Variant(static_cast<std::int32_t>(std::atoi(value.c_str())))
                                   : Variant(std::u16string_view(Utf8ToUtf16(value)));
    hr = PutProperty(conv.Get(), Utf8ToUtf16(name), v);
    if (Failed(hr)) {
      std::fprintf(stderr, "zhost convert: cannot set %s (status 0x%08X: %s)\n", name.c_str(), static_cast<unsigned>(hr),
                   StatusText(hr));
      return 2;
    }
  }
  ConvertUser user;
  std::vector<Variant> callArgs{Variant(std::u16string_view(Utf8ToUtf16(folder))), Variant(platform)};
  Variant result;
  {
    DriverScope driver(user);
    hr = CallMethod(conv.Get(), u"VerifyFormat", callArgs, &result);
  }
  conv.Reset();
  if (Failed(hr)) {
    std::fprintf(stderr, "zhost convert: VerifyFormat failed (status 0x%08X: %s)\n", static_cast<unsigned>(hr), StatusText(hr));
    return 1;
  }
  // The end message names the files that failed after its first sentence.
  bool failed = !user.lastMessage.empty() && user.lastMessage != u"End of Convertion." &&
                user.lastMessage != u"Convertion des Fichiers Terminée." && user.lastMessage != u"No Files To Convert." &&
                user.lastMessage != u"Aucun Fichiers à Convertir.";
  return failed ? 1 : 0;
}

}  // namespace

ZHOST_GUI_COMMAND("convert", "convert FOLDER --to dos|unix|mac [--set Language=N]",
                  "Converts the line ends of a folder's text files with ZelmarFiles.Converter", RunConvert)

}  // namespace zhost
