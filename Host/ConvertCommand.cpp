// zhost convert FOLDER --to dos|unix|mac [--set Language=N] [--set FontName=NAME] [--verbose]
// Calls ZelmarFiles.Converter's VerifyFormat with a built-in user that prints what each window
// shows, presses Convert when there is something to convert, then closes; then prints each file
// that could not be converted and each folder that could not be read with the reason, from the
// conversion's LastResult, each file converted without protection against other programs (where
// no lease could see every program that writes it), and each temporary of an interrupted
// conversion that the scan removed (and, with --verbose, each file the scan left out). Exit status 1 when a
// file could not be converted or read, a folder could not be read, the folder is missing, or the
// call failed; 2 for bad arguments.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Arguments.h"
#include "BuiltInUser.h"
#include "Command.h"
#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "FormWalk.h"
#include "Forms/Form.h"
#include "Gui.h"
#include "Options.h"

namespace zhost {
namespace {

using namespace zcom;
namespace zc = zcontrols;

// The line ends a conversion writes, by name.
const NumericOption kTarget{"--to", {{1, "dos", "CR LF"}, {2, "unix", "LF"}, {3, "mac", "CR"}}};

// A field of the converter's LastResult back to its text: the converter writes "\\", TAB, LF and
// CR of a path as "\\\\", "\\t", "\\n" and "\\r", so that a name cannot break a line into others.
std::u16string ResultField(std::u16string_view field) {
  std::u16string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != u'\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    switch (field[++i]) {
      case u't': out += u'\t'; break;
      case u'n': out += u'\n'; break;
      case u'r': out += u'\r'; break;
      default: out += field[i]; break;
    }
  }
  return out;
}

class ConvertUser : public BuiltInUser {
 public:
  ConvertUser() : BuiltInUser("convert") {}
  void RunModal(zforms::Form& form) override {
    auto hold = form.weak_from_this().lock();
    std::printf("[%s]\n", Escape(form.Name()).c_str());
    if (auto* label = FindControl<zc::Label>(form, u"Label1"); label && !label->Caption().empty())
      std::printf("  %s\n", Escape(label->Caption()).c_str());
    if (form.Name() == u"frmMessage2") {
      if (auto* ok = FindControl<zc::CommandButton>(form, u"cmdOk")) ok->UserClick();
    } else if (form.Name() == u"frmConvert") {
      if (auto* target = FindControl<zc::TextBox>(form, u"CPlatform"))
        std::printf("  target: %s\n", Escape(target->Text()).c_str());
      auto* list = FindControl<zc::ListView>(form, u"lvFiles");
      int rows = list ? list->ListItems().Count() : 0;
      for (int i = 1; i <= rows; ++i) {
        auto& row = list->ListItems()(i);
        std::printf("  %s\t%s\t%s\n", Escape(row.Text()).c_str(), Escape(row.SubItems(1)).c_str(),
                    Escape(row.SubItems(2)).c_str());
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
};

int RunConvert(const std::vector<std::string>& args) {
  std::optional<std::string> folder, to;
  bool verbose = false;
  std::vector<PropertySet> sets;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--verbose") {
      verbose = true;
    } else if (args[i] == "--to") {
      if (!TakeValue("convert", args, &i, &to)) return 2;
    } else if (args[i] == "--set") {
      std::string pair;
      if (!TakeValue("convert", args, &i, &pair, nullptr, true) || !AddPropertySet("convert", pair, &sets)) return 2;
    } else if (!folder && args[i].rfind("--", 0) != 0) {
      if (args[i].empty()) return Refuse("convert", "FOLDER is empty");
      if (!CheckValue("convert", "FOLDER", args[i])) return 2;
      folder = args[i];
    } else {
      return UnexpectedArgument("convert", args[i]);
    }
  }
  std::vector<std::string> missing;
  if (!folder) missing.push_back("FOLDER");
  if (!to) missing.push_back("--to");
  if (!missing.empty()) return RefuseMissing("convert", missing);
  std::string error;
  auto platform = ParseOption(kTarget, *to, &error);
  if (!platform) {
    std::fprintf(stderr, "zhost convert: %s\n", error.c_str());
    return 2;
  }
  // The library stays silent on a folder that is not there; the user must hear of it.
  if (!FolderOrExplain("convert", *folder)) return 1;
  auto conv = CreateOrExplain("convert", "ZelmarFiles.Converter");
  if (!conv) return 1;
  if (!ApplyOrExplain("convert", conv.Get(), sets)) return 2;
  ConvertUser user;
  DriverScope driver(user);
  std::vector<Variant> callArgs{Variant(std::u16string_view(PathArgument(*folder))), Variant(*platform)};
  Variant result;
  HRESULT hr = CallMethod(conv.Get(), u"VerifyFormat", callArgs, &result);
  // The outcome comes from the conversion's own result, never from the wording of a message.
  Variant last;
  HRESULT lastHr = GetProperty(conv.Get(), u"LastResult", &last);
  conv.Reset();
  int notConverted = 0, unreadFolders = 0;
  bool counted = false, foldersCounted = false;  // the counts come from the first "failed N" and "unread N" only
  bool scanError = false;
  if (Succeeded(lastHr)) {
    std::u16string text = last.ToText();
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find(u'\n', start);
      if (end == std::u16string::npos) end = text.size();
      std::u16string_view line(text.data() + start, end - start);
      start = end + 1;
      std::vector<std::u16string_view> fields;
      for (std::size_t f = 0;;) {
        std::size_t tab = line.find(u'\t', f);
        fields.push_back(line.substr(f, tab == std::u16string_view::npos ? std::u16string_view::npos : tab - f));
        if (tab == std::u16string_view::npos) break;
        f = tab + 1;
      }
      if (fields.size() == 2 && fields[0] == u"failed" && !counted) {
        notConverted = std::atoi(Utf16ToUtf8(fields[1]).c_str());
        counted = true;
      } else if (fields.size() == 3 && fields[0] == u"failed") {
        std::printf("not converted: %s: %s\n", Escape(ResultField(fields[1])).c_str(),
                    Escape(ResultField(fields[2])).c_str());
      } else if (fields.size() == 2 && fields[0] == u"unread" && !foldersCounted) {
        unreadFolders = std::atoi(Utf16ToUtf8(fields[1]).c_str());
        foldersCounted = true;
      } else if (fields.size() == 3 && fields[0] == u"unread") {
        std::printf("not read: %s: %s\n", Escape(ResultField(fields[1])).c_str(),
                    Escape(ResultField(fields[2])).c_str());
      } else if (fields.size() == 3 && fields[0] == u"skipped" && verbose) {
        std::printf("skipped: %s: %s\n", Escape(ResultField(fields[1])).c_str(),
                    Escape(ResultField(fields[2])).c_str());
      } else if (fields.size() == 3 && fields[0] == u"unprotected") {
        std::printf("unprotected: %s: %s\n", Escape(ResultField(fields[1])).c_str(),
                    Escape(ResultField(fields[2])).c_str());
      } else if (fields.size() == 3 && (fields[0] == u"removed" || fields[0] == u"kept")) {
        std::printf("%s: %s: %s\n", Escape(fields[0]).c_str(), Escape(ResultField(fields[1])).c_str(),
                    Escape(ResultField(fields[2])).c_str());
      } else if (fields.size() == 2 && fields[0] == u"error") {
        scanError = true;
      }
    }
  }
  if (Failed(hr)) {
    std::fprintf(stderr, "zhost convert: VerifyFormat failed (%s)\n", StatusLine(hr).c_str());
    return 1;
  }
  if (Failed(lastHr)) {
    std::fprintf(stderr, "zhost convert: cannot read the result (%s)\n", StatusLine(lastHr).c_str());
    return 1;
  }
  // In real windows the person may close the list unconverted (a conversion ends with its message
  // window): not a failure, but said.
  if (driver.Gui() && driver.Showed(u"frmConvert") && !driver.Showed(u"frmMessage2"))
    std::fprintf(stderr, "zhost convert: the conversion window was closed without converting; no file was changed\n");
  return notConverted > 0 || unreadFolders > 0 || scanError ? 1 : 0;
}

}  // namespace

ZHOST_GUI_COMMAND("convert", "convert FOLDER --to dos|unix|mac [--set Language=N] [--verbose]",
                  "Converts the line ends of a folder's text files with ZelmarFiles.Converter", RunConvert)

}  // namespace zhost
