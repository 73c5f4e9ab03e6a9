// ZRUrlBdr, the URL-builder control of the channel dialog: it asks the user, in the save dialog
// of the forms engine, where the channel file goes.
//
//   ZRUrlBdr1.FileSaved = [this](const std::u16string& Path) { ChannelFile = Path; };
//   ZRUrlBdr1.ShowSaveDialog(gBaseFolder, 10);   // FileSaved has run when this returns
//
// ShowSaveDialog opens the save dialog in the start folder (a relative answer is taken there;
// an existing file is a Yes/No question; a folder that does not exist is refused) and, when the
// user chooses a path, raises FileSaved with the full path before it returns. Kind 10 offers
// channel files (*.cdf); any other kind all files. A cancelled dialog raises nothing.
#pragma once
#include <cstdint>
#include <string>

#include "ChannelStrings.h"
#include "Controls/Control.h"

namespace zelmar::channel {

inline constexpr std::int16_t kChannelFileKind = 10;

class ZRUrlBdr : public zcontrols::Control {
 public:
  // Invisible at run time: the control shows only its save dialog.
  explicit ZRUrlBdr(std::u16string name = u"") : Control(std::move(name)) { SetVisible(false); }
  // 1 French, 2 English (any other value English): the language of the save dialog.
  std::int32_t Language() const { return strings_.Language(); }
  void SetLanguage(std::int32_t language) { strings_.SetLanguage(language); }

  void ShowSaveDialog(std::u16string& startFolder, std::int16_t kind);

  zcontrols::Event<const std::u16string&> FileSaved;

 private:
  ChannelStrings strings_;
};

}  // namespace zelmar::channel
