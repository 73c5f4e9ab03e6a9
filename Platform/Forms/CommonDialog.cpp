#include "CommonDialog.h"

#include "Com/ComError.h"
#include "Files/FileSystem.h"
#include "Driver.h"
#include "Form.h"

namespace zforms {

namespace {
// POSIX paths: "/" is the only separator; "\\" is a character of a name.
bool IsSeparator(char16_t c) { return c == u'/'; }

std::u16string LastPart(const std::u16string& p) {
  auto pos = p.rfind(u'/');
  return pos == std::u16string::npos ? p : p.substr(pos + 1);
}

std::u16string FolderOf(const std::u16string& p) {
  auto pos = p.rfind(u'/');
  if (pos == std::u16string::npos) return u".";
  return pos == 0 ? p.substr(0, 1) : p.substr(0, pos);
}

// The language of the form that holds `control` (through its frames): the dialog speaks it. A
// dialog no form holds (made where it is used) speaks that of the active form, which it opens over.
Language LanguageOf(const zcontrols::Control& control) {
  for (zcontrols::ControlContainer* box = control.Container(); box;) {
    if (const auto* form = dynamic_cast<const Form*>(box)) return form->TextLanguage();
    const auto* holder = dynamic_cast<const zcontrols::Control*>(box);
    box = holder ? holder->Container() : nullptr;
  }
  if (const Form* active = ActiveForm()) return active->TextLanguage();
  return Language::kEnglish;
}

std::u16string PathMissingText(Language language, const std::u16string& path) {
  return language == Language::kFrench
             ? path + u"\r\nLe chemin d'accès n'existe pas.\r\nVérifiez le chemin d'accès et réessayez."
             : path + u"\r\nPath does not exist.\r\nCheck the path and try again.";
}

std::u16string ReplaceText(Language language, const std::u16string& name) {
  return language == Language::kFrench ? name + u" existe déjà.\r\nVoulez-vous le remplacer ?"
                                       : name + u" already exists.\r\nDo you want to replace it?";
}
}  // namespace

void CommonDialog::ShowSave() {
  for (;;) {
    SaveRequest request{title_, initDir_, filter_, filterIndex_, LastPart(fileName_)};
    auto answer = detail::TheDriver().ShowSave(request);
    if (!answer) throw zcom::ComError(cdlCancel, "Cancel was selected.");
    std::u16string path = *answer;
    if (path.empty()) continue;
    if (!IsSeparator(path[0]) && !initDir_.empty()) {
      path = initDir_ + (IsSeparator(initDir_.back()) ? u"" : u"/") + path;
    }
    if (flags_ & cdlOFNPathMustExist) {
      std::uint32_t a = zfiles::GetFileAttributes(FolderOf(path));
      if (a == zfiles::kAttrInvalid || !(a & zfiles::kAttrDirectory)) {
        MsgBox(PathMissingText(LanguageOf(*this), path), vbExclamation, title_);
        continue;
      }
    }
    if (flags_ & cdlOFNOverwritePrompt) {
      // Whatever has the name is asked about, a symbolic link whether it leads somewhere or
      // nowhere; only a folder (or a link to one) is no file to replace, and the caller that gets
      // it says so.
      const std::uint32_t a = zfiles::GetFileAttributes(path);
      const bool folder = a != zfiles::kAttrInvalid && (a & zfiles::kAttrDirectory);
      if (!folder && zfiles::NameTaken(path)) {
        if (MsgBox(ReplaceText(LanguageOf(*this), LastPart(path)), vbYesNo + vbExclamation, title_) != vbYes) {
          continue;
        }
      }
    }
    fileName_ = path;
    return;
  }
}

}  // namespace zforms
