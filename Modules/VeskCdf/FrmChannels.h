// The channel dialog: the channel's address, title, logo, icon and abstract (page 1), its items
// (page 2, ItemList.cpp), its schedule and login (page 3). Create asks the URL builder where the
// channel file goes; with a path chosen, ChannelFile holds it, HitOk is True and the dialog hides.
// A hide-on-close dialog: MakeChannel shows it modally, has the writer read it, sets CanUnload
// and unloads it.
#pragma once
#include <cstdint>
#include <string>

#include "Com/Unknown.h"
#include "Controls/ImageList.h"
#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "Controls/RichTextBox.h"
#include "Controls/Toolbar.h"
#include "Controls/UpDown.h"
#include "Forms/HideOnClose.h"
#include "ZRUrlBdr.h"

namespace zelmar::channel {

class FrmChannels : public zforms::HideOnCloseForm {
 public:
  FrmChannels();

  bool HitOk = false;
  std::u16string ChannelFile;

  zforms::Ctl<zcontrols::TabStrip> TabStrip1{this, u"TabStrip1"};
  zforms::Ctl<zcontrols::Frame> PicChannel{this, u"PicChannel"};
  zforms::Ctl<zcontrols::Label> lblChannel{this, u"lblChannel"};
  zforms::Ctl<zcontrols::TextBox> CChannel{this, u"CChannel"};
  zforms::Ctl<zcontrols::CommandButton> cmdChannel{this, u"cmdChannel"};
  zforms::Ctl<zcontrols::Label> lblLogo{this, u"lblLogo"};
  zforms::Ctl<zcontrols::TextBox> CLogo{this, u"CLogo"};
  zforms::Ctl<zcontrols::CommandButton> cmdLogo{this, u"cmdLogo"};
  zforms::Ctl<zcontrols::Label> lblIcon{this, u"lblIcon"};
  zforms::Ctl<zcontrols::TextBox> CIcon{this, u"CIcon"};
  zforms::Ctl<zcontrols::CommandButton> cmdIcon{this, u"cmdIcon"};
  zforms::Ctl<zcontrols::Label> lblTitle{this, u"lblTitle"};
  zforms::Ctl<zcontrols::TextBox> CTitle{this, u"CTitle"};
  zforms::Ctl<zcontrols::Label> lblAbstract{this, u"lblAbstract"};
  zforms::Ctl<zcontrols::TextBox> CAbstract{this, u"CAbstract"};

  zforms::Ctl<zcontrols::Frame> picItems{this, u"picItems"};
  zforms::Ctl<zcontrols::ListView> ItemsView{this, u"ItemsView"};
  zforms::Ctl<zcontrols::CommandButton> cmdNewItem{this, u"cmdNewItem"};
  zforms::Ctl<zcontrols::CommandButton> cmdEditItem{this, u"cmdEditItem"};
  zforms::Ctl<zcontrols::CommandButton> cmdRemoveItem{this, u"cmdRemoveItem"};

  zforms::Ctl<zcontrols::Frame> picScheduleLogin{this, u"picScheduleLogin"};
  zforms::Ctl<zcontrols::Frame> picLogin{this, u"picLogin"};
  zforms::Ctl<zcontrols::Label> lblDomain{this, u"lblDomain"};
  zforms::Ctl<zcontrols::TextBox> CDomain{this, u"CDomain"};
  zforms::Ctl<zcontrols::Label> lblMethod{this, u"lblMethod"};
  zforms::Ctl<zcontrols::ComboBox> CMethod{this, u"CMethod"};
  zforms::Ctl<zcontrols::Label> lblUser{this, u"lblUser"};
  zforms::Ctl<zcontrols::TextBox> CUser{this, u"CUser"};
  zforms::Ctl<zcontrols::Label> lblPassword{this, u"lblPassword"};
  zforms::Ctl<zcontrols::TextBox> CPassword{this, u"CPassword"};
  zforms::Ctl<zcontrols::CheckBox> chkSchedule{this, u"chkSchedule"};
  zforms::Ctl<zcontrols::Frame> picSchedule{this, u"picSchedule"};
  zforms::Ctl<zcontrols::ControlArray<zcontrols::OptionButton>> chkSchedDay{this, u"chkSchedDay"};
  zforms::Ctl<zcontrols::TextBox> CDays{this, u"CDays"};
  zforms::Ctl<zcontrols::UpDown> UpDown1{this, u"UpDown1"};
  zforms::Ctl<zcontrols::Label> lblDays{this, u"lblDays"};

  zforms::Ctl<zcontrols::CommandButton> cmdCreate{this, u"cmdCreate"};
  zforms::Ctl<zcontrols::CommandButton> cmdCancel{this, u"cmdCancel"};
  zforms::Ctl<ZRUrlBdr> ZRUrlBdr1{this, u"ZRUrlBdr1"};
  zforms::Ctl<zcontrols::RichTextBox> TextToSave{this, u"TextToSave"};

  // The image list of the item rows (one image, "Item").
  zcontrols::ImageList& ImageList1();

 protected:
  void Form_Initialize() override;
  void Form_Load() override;
  void Form_Activate() override;

 private:
  void PlaceControls();
  void TabStrip1_Click();
  void cmdCreate_Click();
  // The item list (ItemList.cpp).
  void cmdNewItem_Click();
  void cmdEditItem_Click();
  void cmdRemoveItem_Click();
  void RefreshItemButtons();
  void FillRowFromItemDialog(zcontrols::ListItem& row);

  zcom::ComPtr<zcontrols::ImageList> images_;
};

zforms::DefaultInstance<FrmChannels>& frmChannels();

}  // namespace zelmar::channel
