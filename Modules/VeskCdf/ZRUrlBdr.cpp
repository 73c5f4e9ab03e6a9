/*
 * Runs the forms engine's save dialog for ZRUrlBdr in the language of its own catalogue and
 * reports the chosen path through FileSaved.
 */
#include "ZRUrlBdr.h"

#include "Com/ComError.h"
#include "Forms/CommonDialog.h"

namespace zelmar::channel {

void ZRUrlBdr::ShowSaveDialog(std::u16string& startFolder, std::int16_t kind) {
  zforms::CommonDialog dialog(u"cdlSave");
  dialog.SetInitDir(startFolder);
  dialog.SetFlags(zforms::cdlOFNOverwritePrompt | zforms::cdlOFNHideReadOnly | zforms::cdlOFNPathMustExist |
                  zforms::cdlOFNExplorer | zforms::cdlOFNLongNames);
  dialog.SetDialogTitle(strings_.Text(ChannelText::DG_CDF_SAVE_TITLE));
  dialog.SetFilter(
      strings_.Text(kind == kChannelFileKind ? ChannelText::DG_CDF_SAVE_FILTER : ChannelText::DG_CDF_ALL_FILES_FILTER));
  dialog.SetFilterIndex(1);
  try {
    dialog.ShowSave();
  } catch (const zcom::ComError& e) {
    // Cancel arrives as a ComError numbered cdlCancel and returns without raising FileSaved; any
    // other error goes on to the caller.
    if (e.Number() == zforms::cdlCancel) return;
    throw;
  }
  FileSaved(dialog.FileName());
}

}  // namespace zelmar::channel
