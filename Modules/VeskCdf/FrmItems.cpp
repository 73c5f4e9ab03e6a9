/*
 * Runs the item dialog and maps usage codes to file keywords. The constructor builds two pages on
 * a tab strip (item and schedule), places them and wires the handlers. Form_Load fills the sorted
 * usage list, storing each entry's code as ItemData. SelectedUsage and SelectUsage therefore go
 * through codes and UsageKeyword, not list positions or shown text. Create checks the day count,
 * then sets HitOk and hides.
 */
#include "FrmItems.h"

#include "FrmSelectFile.h"
#include "ModCdf.h"

namespace zelmar::channel {

namespace zc = zcontrols;

namespace {

// One usage: its code, the keyword written for it, and the French and English text shown in the
// list.
struct UsageEntry {
  std::int32_t code;
  const char16_t* keyword;
  const char16_t* french;
  const char16_t* english;
};

// Order here does not fix the shown order, because CUsage is sorted. kUsageNone has no entry, so
// its keyword is "".
constexpr UsageEntry kUsages[] = {
    {kUsageChannel, u"Channel", u"Canal", u"Channel"},
    {kUsageEmail, u"Email", u"Email", u"Email"},
    {kUsageDesktopComponent, u"DesktopComponent", u"Composant du Bureau", u"DesktopComponent"},
    {kUsageScreenSaver, u"ScreenSaver", u"Ecran de Veille", u"ScreenSaver"},
};

}  // namespace

// A linear search. For example, UsageKeyword(4) returns "DesktopComponent"; 1 or any unknown code
// falls through to "".
std::u16string UsageKeyword(std::int32_t code) {
  for (const auto& u : kUsages)
    if (u.code == code) return u.keyword;
  return u"";
}

zforms::DefaultInstance<FrmItems>& frmItems() {
  static zforms::DefaultInstance<FrmItems> f;
  return f;
}

FrmItems::FrmItems() : HideOnCloseForm(u"frmItems") {
  auto& tabs = TabStrip1.Design();
  tabs.AddTab(u"", u"Item");
  tabs.AddTab(u"", u"Schedule");
  tabs.Click = [this] { TabStrip1_Click(); };

  auto& page = PicChannel.Design();
  for (zc::Control* c : std::initializer_list<zc::Control*>{
           &lblItem.Design(), &CItem.Design(), &cmdItem.Design(), &lblLogo.Design(), &CLogo.Design(), &cmdLogo.Design(),
           &lblIcon.Design(), &CIcon.Design(), &cmdIcon.Design(), &lblTitle.Design(), &CTitle.Design(),
           &lblAbstract.Design(), &CAbstract.Design(), &lblUsage.Design(), &CUsage.Design()})
    page.Hold(*c);
  CAbstract.Design().SetMultiLine(true);
  // With a dropdown-list style and sorting, entries appear in alphabetical order of their shown
  // text, not in kUsages order.
  CUsage.Design().SetStyle(zc::vbComboDropdownList);
  CUsage.Design().SetSorted(true);
  PicChannel.Design().ZOrder(0);

  auto& schedule = picSchedule.Design();
  // Two layers: the whole schedule page waits for an item URL (CItem_Change), and the interval
  // frame inside it also waits for chkSchedule.
  schedule.SetEnabled(false);
  schedule.Hold(chkSchedule.Design());
  schedule.Hold(fmSchedule.Design());
  auto& frame = fmSchedule.Design();
  frame.SetCaption(u"Schedule");
  frame.SetEnabled(false);
  BuildInterval(frame, {chkSchedDay.Design(), CDays.Design(), UpDown1.Design(), lblDays.Design()});

  // CItem_Change enables Create once the URL is not empty.
  cmdCreate.Design().SetEnabled(false);
  PlaceControls();

  CItem.Design().Change = [this] { CItem_Change(); };
  chkSchedule.Design().Click = [this] { fmSchedule->SetEnabled(chkSchedule->Value() == zc::vbChecked); };
  cmdCreate.Design().Click = [this] { cmdCreate_Click(); };
  cmdCancel.Design().Click = [this] { Hide(); };
  // The false argument shows no hourglass, unlike the channel dialog's buttons.
  cmdItem.Design().Click = [this] { PickSiteFile(kPickPages, *CItem, false); };
  cmdLogo.Design().Click = [this] { PickSiteFile(kPickPictures, *CLogo, false); };
  cmdIcon.Design().Click = [this] { PickSiteFile(kPickIcons, *CIcon, false); };
}

// Positions in twips. The two pages lie one upon another on the tab strip, the one in front
// seen; the controls of a page or a frame are placed relative to it.
void FrmItems::PlaceControls() {
  auto& layout = Layout();
  layout.look = zforms::WindowLook{zforms::BorderStyle::FixedDialog, true, false, false, true};
  // The dialog is 600 twips taller than the channel dialog. That room holds the taller abstract
  // (1215 high) and the usage row at 3160.
  layout.SetClientSize(6135, 4695);
  layout.Place(TabStrip1.Design(), 120, 120, 5895, 4095);
  for (zc::Frame* page : {&PicChannel.Design(), &picSchedule.Design()}) layout.Place(*page, 240, 480, 5655, 3615);

  PlaceRow(layout, 240, lblItem.Design(), CItem.Design(), &cmdItem.Design());
  PlaceRow(layout, 640, lblLogo.Design(), CLogo.Design(), &cmdLogo.Design());
  PlaceRow(layout, 1040, lblIcon.Design(), CIcon.Design(), &cmdIcon.Design());
  PlaceRow(layout, 1440, lblTitle.Design(), CTitle.Design());
  PlaceRow(layout, 1840, lblAbstract.Design(), CAbstract.Design(), nullptr, 1215);
  PlaceRow(layout, 3160, lblUsage.Design(), CUsage.Design());

  // These positions are relative to picSchedule, so the check box heads the schedule page.
  layout.Place(chkSchedule.Design(), 120, 240, 5415, 315);
  layout.Place(fmSchedule.Design(), 120, 600, 5415, 1095);
  PlaceInterval(layout, {chkSchedDay.Design(), CDays.Design(), UpDown1.Design(), lblDays.Design()});

  layout.Place(cmdCreate.Design(), 3960, 4320, 975, 315);
  layout.Place(cmdCancel.Design(), 5040, 4320, 975, 315);
}

void FrmItems::Form_Load() {
  ApplyLibraryFont(*this);
  CanUnload = false;
  HitOk = false;
  TabStrip1->Tabs(1).SetCaption(Text(ChannelText::ID_CDF_TAB_ITEM));
  TabStrip1->Tabs(2).SetCaption(Text(ChannelText::ID_CDF_TAB_SCHEDULE));
  lblItem->SetCaption(Text(ChannelText::ID_CDF_LBL_ITEM));
  lblLogo->SetCaption(Text(ChannelText::ID_CDF_LBL_LOGO));
  lblIcon->SetCaption(Text(ChannelText::ID_CDF_LBL_ICON));
  lblTitle->SetCaption(Text(ChannelText::ID_CDF_LBL_TITLE));
  lblAbstract->SetCaption(Text(ChannelText::ID_CDF_LBL_ABSTRACT));
  lblUsage->SetCaption(Text(ChannelText::ID_CDF_LBL_USAGE));
  picSchedule->SetCaption(Text(ChannelText::ID_CDF_SCHEDULE));
  chkSchedule->SetCaption(Text(ChannelText::ID_CDF_CHK_SCHEDULE));
  (*chkSchedDay)[0].SetCaption(Text(ChannelText::ID_CDF_OPT_EVERY));
  lblDays->SetCaption(Text(ChannelText::ID_CDF_LBL_DAYS));
  (*chkSchedDay)[1].SetCaption(Text(ChannelText::ID_CDF_OPT_DAILY));
  cmdCreate->SetCaption(Text(ChannelText::ID_CDF_BTN_CREATE));
  cmdCancel->SetCaption(Text(ChannelText::ID_CDF_BTN_CANCEL));
  SetCaption(Text(ChannelText::ID_CDF_ITEM_CAPTION));
  const std::int32_t language = Library().gLanguage;

  auto& usage = *CUsage;
  usage.Clear();
  usage.AddItem(u"");
  // NewIndex rather than ListCount-1, because in a sorted list a new entry's position depends on
  // its text.
  usage.SetItemData(usage.NewIndex(), kUsageNone);
  // In any other language, the list holds only the empty entry.
  if (language == cdfFrench || language == cdfEnglish) {
    for (const auto& u : kUsages) {
      usage.AddItem(language == cdfFrench ? u.french : u.english);
      usage.SetItemData(usage.NewIndex(), u.code);
    }
  }
  // The empty entry sorts before every other text, so index 0 selects it (no usage).
  usage.SetListIndex(0);
}

void FrmItems::Form_Activate() { DefaultPointer(); }

void FrmItems::TabStrip1_Click() {
  zc::Tab* tab = TabStrip1->SelectedItem();
  if (!tab) return;
  if (tab->Index() == 1)
    PicChannel->ZOrder(0);
  else if (tab->Index() == 2)
    picSchedule->ZOrder(0);
}

void FrmItems::CItem_Change() {
  // The same test runs when code sets CItem, so a filled-in edit enables Create and the schedule
  // page just as typing does.
  bool filled = !CItem->Text().empty();
  cmdCreate->SetEnabled(filled);
  picSchedule->SetEnabled(filled);
}

void FrmItems::cmdCreate_Click() {
  // The same day-count check as the channel dialog. A false CheckDayCount keeps the dialog open
  // with HitOk false.
  if (chkSchedule->Value() == zc::vbChecked && (*chkSchedDay)[0].Value() && !CheckDayCount(CDays->Text())) return;
  HitOk = true;
  Hide();
}

std::u16string FrmItems::SelectedUsage() {
  int index = CUsage->ListIndex();
  // ListIndex is -1 when nothing is selected.
  if (index < 0) return u"";
  return UsageKeyword(CUsage->ItemData(index));
}

bool FrmItems::SelectUsage(const std::u16string& keyword) {
  auto& usage = *CUsage;
  // The first entry whose code maps to the keyword wins. "" matches the empty entry, since
  // kUsageNone maps to "".
  for (int i = 0; i < usage.ListCount(); ++i) {
    if (UsageKeyword(usage.ItemData(i)) == keyword) {
      usage.SetListIndex(i);
      return true;
    }
  }
  return false;
}

}  // namespace zelmar::channel
