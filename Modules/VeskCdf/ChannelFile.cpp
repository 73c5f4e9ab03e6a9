#include "ChannelFile.h"

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "DayCount.h"
#include "Forms/WaitCursor.h"
#include "FrmChannels.h"
#include "ModCdf.h"
#include "ModConvert.h"
#include "Shared/ModFileSystem.h"

namespace zelmar::channel {

namespace zc = zcontrols;

ChannelDescription ReadChannelDialog(FrmChannels& d) {
  ChannelDescription c;
  c.href = d.CChannel->Text();
  c.title = d.CTitle->Text();
  c.logo = d.CLogo->Text();
  c.icon = d.CIcon->Text();
  c.abstract = d.CAbstract->Text();
  c.scheduled = d.chkSchedule->Value() == zc::vbChecked;
  c.everyNDays = (*d.chkSchedDay)[0].Value();
  c.days = d.CDays->Text();
  c.domain = d.CDomain->Text();
  c.method = d.CMethod->Text();
  c.user = d.CUser->Text();
  c.password = d.CPassword->Text();
  auto& rows = d.ItemsView->ListItems();
  for (int i = 1; i <= rows.Count(); ++i) {
    const zc::ListItem& row = rows(i);
    c.items.push_back(ChannelItem{row.Text(), row.SubItems(1), row.SubItems(2), row.SubItems(3), row.SubItems(4),
                                  row.SubItems(5), row.SubItems(6)});
  }
  return c;
}

namespace {

// The folder that will hold the file, with every link resolved, must lie in the site folder.
bool FolderReallyInside(const std::u16string& path, const std::u16string& baseFolder) {
  const std::size_t slash = path.rfind(u'/');
  const std::u16string folder = slash == std::u16string::npos ? u"." : slash == 0 ? u"/" : path.substr(0, slash);
  return zelmar::shared::LiesReallyInside(folder, baseFolder);
}

}  // namespace

bool WriteChannelFile(FrmChannels& dialog, const std::u16string& path) {
  zforms::BusyPointer busy;
  try {
    const LibraryState& state = Library();
    auto base = LocalPathToUrl(path, state.gBaseFolder, state.gHttpRoot);
    if (!base || !FolderReallyInside(path, state.gBaseFolder))
      throw zcom::ComError(75, "the channel file is not inside the site folder");
    ChannelDescription channel = ReadChannelDialog(dialog);
    if (channel.scheduled && channel.everyNDays && !IsValidDayCount(channel.days))
      throw zcom::ComError(380, "the day count is not a whole number from 1 to 365");
    for (const auto& item : channel.items)
      if (!item.days.empty() && !IsValidDayCount(item.days))
        throw zcom::ComError(380, "an item's day count is not a whole number from 1 to 365");
    std::u16string text = BuildChannelText(channel, *base, [](const std::u16string& v) { return QuoteValue(v); });
    if (state.gSaveFormat != sfDos) text = ConvertLineEnds(text, state.gSaveFormat);
    dialog.TextToSave->SetText(std::move(text));
    dialog.TextToSave->SaveFile(path, zc::rtfText);
    ShowMessage(Text(ChannelText::MG_CDF_CHANNEL_WRITTEN));
    return true;
  } catch (const zc::ScriptAbort&) {
    throw;
  } catch (...) {
    ShowMessage(Text(ChannelText::MG_CDF_WRITE_ERROR));
    return false;
  }
}

}  // namespace zelmar::channel
