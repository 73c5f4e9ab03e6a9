// The item dialog: the URL of one item's page, its title, logo, icon, abstract, usage and an
// optional refresh interval. A hide-on-close dialog: the channel's item list loads it, fills it
// when an item is edited, shows it modally, reads HitOk and the fields, sets CanUnload and
// unloads it. Setting the fields from code runs the same rules as the user's input.
#pragma once
#include <cstdint>
#include <string>

#include "Controls/Intrinsic.h"
#include "Controls/Toolbar.h"
#include "Controls/UpDown.h"
#include "Forms/HideOnClose.h"

namespace zelmar::channel {

// Usage codes of the usage list and the keywords the channel file carries for them.
inline constexpr std::int32_t kUsageNone = 1;
inline constexpr std::int32_t kUsageChannel = 2;
inline constexpr std::int32_t kUsageEmail = 3;
inline constexpr std::int32_t kUsageDesktopComponent = 4;
inline constexpr std::int32_t kUsageScreenSaver = 5;
// The keyword of a code; "" for 1 and for any code outside 1 to 5.
std::u16string UsageKeyword(std::int32_t code);

class FrmItems : public zforms::HideOnCloseForm {
 public:
  FrmItems();

  bool HitOk = false;

  zforms::Ctl<zcontrols::TabStrip> TabStrip1{this, u"TabStrip1"};
  zforms::Ctl<zcontrols::Frame> PicChannel{this, u"PicChannel"};
  zforms::Ctl<zcontrols::Label> lblItem{this, u"lblItem"};
  zforms::Ctl<zcontrols::TextBox> CItem{this, u"CItem"};
  zforms::Ctl<zcontrols::CommandButton> cmdItem{this, u"cmdItem"};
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
  zforms::Ctl<zcontrols::Label> lblUsage{this, u"lblUsage"};
  zforms::Ctl<zcontrols::ComboBox> CUsage{this, u"CUsage"};
  zforms::Ctl<zcontrols::Frame> picSchedule{this, u"picSchedule"};
  zforms::Ctl<zcontrols::CheckBox> chkSchedule{this, u"chkSchedule"};
  zforms::Ctl<zcontrols::Frame> fmSchedule{this, u"fmSchedule"};
  zforms::Ctl<zcontrols::ControlArray<zcontrols::OptionButton>> chkSchedDay{this, u"chkSchedDay"};
  zforms::Ctl<zcontrols::TextBox> CDays{this, u"CDays"};
  zforms::Ctl<zcontrols::UpDown> UpDown1{this, u"UpDown1"};
  zforms::Ctl<zcontrols::Label> lblDays{this, u"lblDays"};
  zforms::Ctl<zcontrols::CommandButton> cmdCreate{this, u"cmdCreate"};
  zforms::Ctl<zcontrols::CommandButton> cmdCancel{this, u"cmdCancel"};

  // The usage keyword of the selected CUsage entry.
  std::u16string SelectedUsage();
  // Selects the entry whose keyword is `keyword`; false (selection unchanged) when none is.
  bool SelectUsage(const std::u16string& keyword);

 protected:
  void Form_Load() override;
  void Form_Activate() override;

 private:
  void PlaceControls();
  void TabStrip1_Click();
  void CItem_Change();
  void cmdCreate_Click();
};

zforms::DefaultInstance<FrmItems>& frmItems();

}  // namespace zelmar::channel
