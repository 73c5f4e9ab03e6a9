/*
 * Runs the channel dialog. The constructor builds three pages as frames stacked on a tab strip,
 * places them in twips and wires every handler as a lambda. Form_Load resets the result fields,
 * sets the captions from the text table and fills the login method list. A tab click brings its
 * page's frame to the front by ZOrder. ChannelFile is cleared in Form_Load and written only by
 * ZRUrlBdr1's FileSaved handler, so cmdCreate_Click reads a still-empty ChannelFile after the save
 * dialog as no path chosen.
 */
#include "FrmChannels.h"

#include "DayCount.h"
#include "FrmSelectFile.h"
#include "ModCdf.h"
#include "Shared/ModCommonCtrls.h"

namespace zelmar::channel {

namespace zc = zcontrols;

// A function-local static, so the default instance is built on the first call and shared by every
// caller after that.
zforms::DefaultInstance<FrmChannels>& frmChannels() {
  static zforms::DefaultInstance<FrmChannels> f;
  return f;
}

FrmChannels::FrmChannels() : HideOnCloseForm(u"frmChannels") {
  // Item rows take their 16x16 icon by the key "Item". ImageList1 hands the list out only after
  // EnsureLoaded.
  images_ = zc::ImageList::Create();
  images_->SetImageSize(16, 16);
  images_->Add(u"Item", u"Item");

  // The tabs get indices 1, 2 and 3 in the order they are added, and TabStrip1_Click maps those
  // indices to the three page frames.
  auto& tabs = TabStrip1.Design();
  tabs.AddTab(u"", u"Channel");
  tabs.AddTab(u"", u"Items");
  tabs.AddTab(u"", u"Login");
  tabs.Click = [this] { TabStrip1_Click(); };

  // Page 1: the channel. The three addresses are filled only through their picture buttons.
  auto& channel = PicChannel.Design();
  // Hold makes each control a child of the page frame, so the whole page comes forward with its
  // frame, and PlaceControls positions are relative to the frame.
  for (zc::Control* c : std::initializer_list<zc::Control*>{
           &lblChannel.Design(), &CChannel.Design(), &cmdChannel.Design(), &lblLogo.Design(), &CLogo.Design(),
           &cmdLogo.Design(), &lblIcon.Design(), &CIcon.Design(), &cmdIcon.Design(), &lblTitle.Design(),
           &CTitle.Design(), &lblAbstract.Design(), &CAbstract.Design()})
    channel.Hold(*c);
  // Locked, so the user cannot type into them; the picture buttons fill them through PickSiteFile.
  for (zc::TextBox* address : {&CChannel.Design(), &CLogo.Design(), &CIcon.Design()}) address->SetLocked(true);
  CAbstract.Design().SetMultiLine(true);

  // Page 2: the items.
  auto& items = picItems.Design();
  for (zc::Control* c : std::initializer_list<zc::Control*>{&ItemsView.Design(), &cmdNewItem.Design(),
                                                            &cmdEditItem.Design(), &cmdRemoveItem.Design()})
    items.Hold(*c);
  auto& list = ItemsView.Design();
  list.SetView(zc::lvwSmallIcon);
  // Each visible column is 1440 twips wide (one inch). The extra "Days" column gets width 0, so it
  // holds a value per row without showing.
  for (const char16_t* header : {u"Url", u"Title", u"Logo", u"Icon", u"Abstract", u"Usage"})
    list.ColumnHeaders().Add(-1, u"", header, 1440);
  list.ColumnHeaders().Add(-1, u"", u"Days", 0);
  // Edit and Remove start disabled. The list handlers below call RefreshItemButtons to follow the
  // selection.
  cmdEditItem.Design().SetEnabled(false);
  cmdRemoveItem.Design().SetEnabled(false);

  // Page 3: the login and the schedule.
  auto& page3 = picScheduleLogin.Design();
  // The login frame and the schedule controls share page 3. The login fields are held by picLogin,
  // so their positions are relative to it rather than to the page.
  page3.Hold(picLogin.Design());
  page3.Hold(chkSchedule.Design());
  page3.Hold(picSchedule.Design());
  for (zc::Control* c : std::initializer_list<zc::Control*>{&lblDomain.Design(), &CDomain.Design(), &lblMethod.Design(),
                                                            &CMethod.Design(), &lblUser.Design(), &CUser.Design(),
                                                            &lblPassword.Design(), &CPassword.Design()})
    picLogin.Design().Hold(*c);
  // The dropdown-list style allows only the six entries added in Form_Load; nothing can be typed.
  CMethod.Design().SetStyle(zc::vbComboDropdownList);
  CPassword.Design().SetPasswordChar(u"*");
  auto& schedule = picSchedule.Design();
  // The frame stays disabled until chkSchedule is checked (see the Click handler below).
  schedule.SetEnabled(false);
  // The item dialog uses the same four interval controls and the same helpers (BuildInterval here,
  // PlaceInterval at layout time).
  BuildInterval(schedule, {chkSchedDay.Design(), CDays.Design(), UpDown1.Design(), lblDays.Design()});

  // The CChannel Change handler enables Create once the address text is not empty.
  cmdCreate.Design().SetEnabled(false);
  // Brings page 1 to the front so the first view matches tab 1.
  PicChannel.Design().ZOrder(0);
  PlaceControls();
  TextToSave.Design().SetVisible(false);

  CChannel.Design().Change = [this] { cmdCreate->SetEnabled(!CChannel->Text().empty()); };
  chkSchedule.Design().Click = [this] { picSchedule->SetEnabled(chkSchedule->Value() == zc::vbChecked); };
  // The true argument makes PickSiteFile show the hourglass before the picker opens; the item
  // dialog passes false.
  cmdChannel.Design().Click = [this] { PickSiteFile(kPickPages, *CChannel, true); };
  cmdLogo.Design().Click = [this] { PickSiteFile(kPickPictures, *CLogo, true); };
  cmdIcon.Design().Click = [this] { PickSiteFile(kPickIcons, *CIcon, true); };
  cmdCreate.Design().Click = [this] { cmdCreate_Click(); };
  cmdCancel.Design().Click = [this] { Hide(); };
  ZRUrlBdr1.Design().FileSaved = [this](const std::u16string& Path) { ChannelFile = Path; };

  cmdNewItem.Design().Click = [this] { cmdNewItem_Click(); };
  cmdEditItem.Design().Click = [this] { cmdEditItem_Click(); };
  cmdRemoveItem.Design().Click = [this] { cmdRemoveItem_Click(); };
  list.Click = [this] { RefreshItemButtons(); };
  list.ItemClick = [this](zc::ListItem&) { RefreshItemButtons(); };
  list.MouseDown = [this](std::int16_t, std::int16_t, float, float) { RefreshItemButtons(); };
  // Edit and Remove follow the selection however it is made (keys, type-ahead, the resting pointer).
  list.SelectionChanged = [this] { RefreshItemButtons(); };
}

// Positions in twips. The three pages lie one upon another on the tab strip, the one in front
// seen; the controls of a page or a frame are placed relative to it.
void FrmChannels::PlaceControls() {
  auto& layout = Layout();
  layout.look = zforms::WindowLook{zforms::BorderStyle::FixedDialog, true, false, false, true};
  // The pages sit 120 twips inside the tab strip on the right and at the bottom. The strip ends at
  // 120+5895=6015 and 120+3495=3615, while a page ends at 240+5655=5895 and 480+3015=3495. The
  // buttons at y=3720 sit just below the strip.
  layout.SetClientSize(6135, 4095);
  layout.Place(TabStrip1.Design(), 120, 120, 5895, 3495);
  for (zc::Frame* page : {&PicChannel.Design(), &picItems.Design(), &picScheduleLogin.Design()})
    layout.Place(*page, 240, 480, 5655, 3015);

  // Rows are 400 twips apart: 240, 640, 1040, 1440 and 1840. The abstract row passes no button.
  PlaceRow(layout, 240, lblChannel.Design(), CChannel.Design(), &cmdChannel.Design());
  PlaceRow(layout, 640, lblLogo.Design(), CLogo.Design(), &cmdLogo.Design());
  PlaceRow(layout, 1040, lblIcon.Design(), CIcon.Design(), &cmdIcon.Design());
  PlaceRow(layout, 1440, lblTitle.Design(), CTitle.Design());
  PlaceRow(layout, 1840, lblAbstract.Design(), CAbstract.Design(), nullptr, 975);

  layout.Place(ItemsView.Design(), 120, 240, 5415, 2175);
  layout.Place(cmdNewItem.Design(), 2160, 2520, 975, 315);
  layout.Place(cmdEditItem.Design(), 3240, 2520, 975, 315);
  layout.Place(cmdRemoveItem.Design(), 4320, 2520, 1215, 315);

  // The login: domain and method on the first line, user and password on the second, each
  // label just left of its field.
  layout.Place(picLogin.Design(), 120, 240, 5415, 1095);
  // Each label sits 45 twips lower than its field (345 against 300) so the text lines up. The
  // second line starts 390 twips below the first.
  layout.Place(lblDomain.Design(), 120, 345, 900, 270);
  layout.Place(CDomain.Design(), 1080, 300, 1935, 315);
  layout.Place(lblMethod.Design(), 3120, 345, 1035, 270);
  layout.Place(CMethod.Design(), 4200, 300, 1095, 315);
  layout.Place(lblUser.Design(), 120, 735, 900, 270);
  layout.Place(CUser.Design(), 1080, 690, 1455, 315);
  layout.Place(lblPassword.Design(), 2640, 735, 1275, 270);
  layout.Place(CPassword.Design(), 3960, 690, 1335, 315);
  // The check box and the schedule frame start below the login frame, which ends at 240+1095=1335.
  layout.Place(chkSchedule.Design(), 120, 1440, 5415, 315);
  layout.Place(picSchedule.Design(), 120, 1800, 5415, 1095);
  PlaceInterval(layout, {chkSchedDay.Design(), CDays.Design(), UpDown1.Design(), lblDays.Design()});

  layout.Place(cmdCreate.Design(), 3960, 3720, 975, 315);
  layout.Place(cmdCancel.Design(), 5040, 3720, 975, 315);
}

zc::ImageList& FrmChannels::ImageList1() {
  EnsureLoaded();
  return *images_;
}

void FrmChannels::Form_Initialize() { ZRUrlBdr1.Design().SetLanguage(Library().gLanguage); }

void FrmChannels::Form_Load() {
  // Reset on every load; the caller sets CanUnload before it unloads the dialog.
  CanUnload = false;
  // Cleared on every load, so Cancel or closing the dialog leaves HitOk false; only
  // cmdCreate_Click sets it.
  HitOk = false;
  ApplyLibraryFont(*this);
  SetCaption(std::u16string(kWizardTitle));
  zelmar::shared::SetListViewExStyle(&*ItemsView, zelmar::shared::LVS_EX_ONECLICKACTIVATE);
  zelmar::shared::SetListViewExStyle(&*ItemsView, zelmar::shared::LVS_EX_TRACKSELECT);
  // Cleared so that a path saved during an earlier load cannot satisfy the check in
  // cmdCreate_Click.
  ChannelFile.clear();
  // The channel address starts from the site root.
  CChannel->SetText(Library().gHttpRoot);

  TabStrip1->Tabs(1).SetCaption(Text(ChannelText::ID_CDF_TAB_CHANNEL));
  TabStrip1->Tabs(2).SetCaption(Text(ChannelText::ID_CDF_TAB_ITEMS));
  TabStrip1->Tabs(3).SetCaption(Text(ChannelText::ID_CDF_TAB_LOGIN));
  lblChannel->SetCaption(Text(ChannelText::ID_CDF_LBL_CHANNEL));
  lblLogo->SetCaption(Text(ChannelText::ID_CDF_LBL_LOGO));
  lblIcon->SetCaption(Text(ChannelText::ID_CDF_LBL_ICON));
  lblTitle->SetCaption(Text(ChannelText::ID_CDF_LBL_TITLE));
  lblAbstract->SetCaption(Text(ChannelText::ID_CDF_LBL_ABSTRACT));
  cmdNewItem->SetCaption(Text(ChannelText::ID_CDF_BTN_ADD));
  cmdEditItem->SetCaption(Text(ChannelText::ID_CDF_BTN_EDIT));
  cmdRemoveItem->SetCaption(Text(ChannelText::ID_CDF_BTN_REMOVE));
  picLogin->SetCaption(Text(ChannelText::ID_CDF_LOGIN));
  lblDomain->SetCaption(Text(ChannelText::ID_CDF_LBL_DOMAIN));
  lblMethod->SetCaption(Text(ChannelText::ID_CDF_LBL_METHOD));
  lblUser->SetCaption(Text(ChannelText::ID_CDF_LBL_USER));
  lblPassword->SetCaption(Text(ChannelText::ID_CDF_LBL_PASSWORD));
  picSchedule->SetCaption(Text(ChannelText::ID_CDF_SCHEDULE));
  chkSchedule->SetCaption(Text(ChannelText::ID_CDF_CHK_SCHEDULE));
  (*chkSchedDay)[0].SetCaption(Text(ChannelText::ID_CDF_OPT_EVERY));
  lblDays->SetCaption(Text(ChannelText::ID_CDF_LBL_DAYS));
  (*chkSchedDay)[1].SetCaption(Text(ChannelText::ID_CDF_OPT_DAILY));
  cmdCreate->SetCaption(Text(ChannelText::ID_CDF_BTN_CREATE));
  cmdCancel->SetCaption(Text(ChannelText::ID_CDF_BTN_CANCEL));

  auto& method = *CMethod;
  method.Clear();
  // The first entry is empty, and ListIndex 0 selects it, meaning no login method.
  for (const char16_t* m : {u"", u"BASIC", u"DPA", u"MSN", u"NTLM", u"RPA"}) method.AddItem(m);
  method.SetListIndex(0);
}

void FrmChannels::Form_Activate() { DefaultPointer(); }

void FrmChannels::TabStrip1_Click() {
  // SelectedItem may be null when no tab is selected. Index is 1-based, following the AddTab
  // order.
  zc::Tab* tab = TabStrip1->SelectedItem();
  if (!tab) return;
  switch (tab->Index()) {
    case 1: PicChannel->ZOrder(0); break;
    case 2: picItems->ZOrder(0); break;
    case 3: picScheduleLogin->ZOrder(0); break;
    default: break;
  }
}

void FrmChannels::cmdCreate_Click() {
  // The day count is checked only when scheduling is on and option 0 ("every ... days") is chosen.
  // When CheckDayCount returns false, the dialog stays open without saving.
  if (chkSchedule->Value() == zc::vbChecked && (*chkSchedDay)[0].Value() && !CheckDayCount(CDays->Text())) return;
  std::u16string start = Library().gBaseFolder;
  // The save dialog starts in the base folder; its FileSaved handler fills ChannelFile.
  ZRUrlBdr1->ShowSaveDialog(start, kChannelFileKind);
  // Still empty after the dialog means no file was saved, so the dialog stays open and HitOk stays
  // false.
  if (ChannelFile.empty()) return;
  HitOk = true;
  Hide();
}

}  // namespace zelmar::channel
