// The save dialog of the common dialog control. The user (the driver) types or picks a path;
// the dialog checks it the way the platform's does before it closes.
#pragma once
#include <cstdint>
#include <string>

#include "Controls/Control.h"

namespace zforms {

inline constexpr std::int32_t cdlOFNOverwritePrompt = 0x2;
inline constexpr std::int32_t cdlOFNHideReadOnly = 0x4;
inline constexpr std::int32_t cdlOFNPathMustExist = 0x800;
inline constexpr std::int32_t cdlOFNExplorer = 0x80000;
inline constexpr std::int32_t cdlOFNLongNames = 0x200000;
// The error a cancelled dialog raises.
inline constexpr std::int32_t cdlCancel = 32755;

class CommonDialog : public zcontrols::Control {
 public:
  using Control::Control;
  const std::u16string& InitDir() const { return initDir_; }
  void SetInitDir(std::u16string d) { initDir_ = std::move(d); }
  std::int32_t Flags() const { return flags_; }
  void SetFlags(std::int32_t f) { flags_ = f; }
  const std::u16string& DialogTitle() const { return title_; }
  void SetDialogTitle(std::u16string t) { title_ = std::move(t); }
  const std::u16string& Filter() const { return filter_; }
  void SetFilter(std::u16string f) { filter_ = std::move(f); }
  std::int16_t FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(std::int16_t i) { filterIndex_ = i; }
  const std::u16string& FileName() const { return fileName_; }
  void SetFileName(std::u16string f) { fileName_ = std::move(f); }

  // Shows the Save As dialog. A relative answer is taken in InitDir. With cdlOFNPathMustExist a
  // path whose folder does not exist is refused with a message and the dialog asks again; with
  // cdlOFNOverwritePrompt a name already taken (by a file, a pipe or a symbolic link, also one that
  // leads nowhere; not by a folder) is a Yes/No question, No asking again. On OK,
  // FileName holds the full path; Cancel raises zcom::ComError(cdlCancel).
  void ShowSave();

 private:
  std::u16string initDir_, title_, filter_, fileName_;
  std::int32_t flags_ = 0;
  std::int16_t filterIndex_ = 0;
};

}  // namespace zforms
