// The robots library's state and its language and folder procedures. The site folder, the font
// and the line-end format belong to the library, one copy per load (the module-state rule of
// Forms/Form.h), and are shared by every Spider object; the CommonServices object is created on
// first use and kept while the library has objects, the text catalogue for the library's life.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "CommonServices/CommonServices.h"
#include "RobotStrings.h"

namespace zelmar::robot {

struct LibraryState {
  std::u16string gBasePath;  // only ever a folder that CheckFolder accepted
  std::u16string gFontName;
  std::int32_t gSaveFormat = 0;
};

// The library state.
LibraryState& Library();

// The library's CommonServices object; throws zcom::ComError when it cannot be created (a later
// call tries again).
zcom::services::ICommonServices& Services();
// Lets go of the library's CommonServices object, as its DllCanUnloadNow does once no object of
// the library is left; the next call that needs one makes another.
void ReleaseCommonServices();
RobotStrings& Strings();
inline const std::u16string& Text(RobotText id) { return Strings().Text(id); }

// Hands the language to CommonServices, then to the catalogue.
void SetLanguage(std::int32_t language);
// A message box with the wizard's title and the exclamation style.
void ShowMessage(RobotText message);
void ShowMessage(const std::u16string& prompt);
// False without a message for an empty path; true when the folder exists; otherwise shows
// MG_ROBOT_FOLDER_NOT_FOUND and answers false.
bool CheckFolder(std::u16string_view path);
// The folder a BasePath value stands for: one trailing "/" dropped from a path longer than "/".
std::u16string BasePathCandidate(std::u16string_view value);

// CommonServices' folder procedures.
bool FolderExists(std::u16string_view path);
// The folder path ending in exactly one "/".
std::u16string AddBackslash(std::u16string_view path);

}  // namespace zelmar::robot
