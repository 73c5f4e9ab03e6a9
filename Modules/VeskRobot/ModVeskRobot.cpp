/*
 * Holds the library state and the text catalogue as function-local statics built on first call,
 * and wraps the shared CommonServices object. Each wrapper reaches that object through Services()
 * and turns a failing HRESULT into a zcom::ComError through Check, so callers see exceptions
 * rather than status codes.
 */
#include "ModVeskRobot.h"

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Com/Variant.h"
#include "RobotFile.h"

namespace zelmar::robot {

namespace {

zcom::services::ServicesRef g_services;

void Check(zcom::HRESULT hr, const char* what) {
  if (zcom::Failed(hr)) throw zcom::ComError(hr, what);
}

}  // namespace

LibraryState& Library() {
  static LibraryState state;
  return state;
}

zcom::services::ICommonServices& Services() { return g_services.Require(); }

void ReleaseCommonServices() { g_services.Reset(); }

RobotStrings& Strings() {
  static RobotStrings strings;
  return strings;
}

void SetLanguage(std::int32_t language) {
  // CommonServices is told first: when it fails, Check throws before the catalogue changes, so the
  // texts keep their old language.
  Check(Services().put_Language(language), "CommonServices.Language failed");
  Strings().SetLanguage(language);
}

void ShowMessage(RobotText message) { ShowMessage(Text(message)); }

void ShowMessage(const std::u16string& text) {
  zcom::BStr title(kWizardTitle), prompt(text);
  Check(Services().ShowMessage(title.Get(), prompt.Get(), zcom::Variant(zcom::services::kStyleExclamation)),
        "ShowMessage failed");
}

bool FolderExists(std::u16string_view path) {
  zcom::BStr p(path);
  bool exists = false;
  Check(Services().FolderExists(p.Get(), &exists), "CommonServices.FolderExists failed");
  return exists;
}

std::u16string AddBackslash(std::u16string_view path) {
  zcom::BStr p(path), out;
  Check(Services().AddBackslash(p.Get(), out.Out()), "CommonServices.AddBackslash failed");
  return std::u16string(zcom::BstrView(out.Get()));
}

bool CheckFolder(std::u16string_view path) {
  // An empty path returns before FolderExists, so it makes no CommonServices call and shows no
  // message.
  if (path.empty()) return false;
  if (FolderExists(path)) return true;
  ShowMessage(RobotText::MG_ROBOT_FOLDER_NOT_FOUND);
  return false;
}

std::u16string BasePathCandidate(std::u16string_view value) {
  // Example: "/srv/site/" gives "/srv/site", while "/" stays "/" because its size is 1.
  if (value.size() > 1 && value.back() == u'/') value.remove_suffix(1);
  return std::u16string(value);
}

}  // namespace zelmar::robot
