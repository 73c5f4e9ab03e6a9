// What the whole channel library shares: the library state that ActiveChannel sets and the
// dialogs and the writer read (one copy per load: Forms/Form.h), the text catalogue, the
// CommonServices object and the small procedures the dialogs have in common.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ChannelStrings.h"
#include "CommonServices/CommonServices.h"
#include "Controls/Intrinsic.h"
#include "Controls/UpDown.h"
#include "Forms/Form.h"

namespace zelmar::channel {

// Title of the channel dialog and of the library's message boxes, in every language.
inline constexpr std::u16string_view kWizardTitle = u"Zelmar Vesk.Channel-IE Wizard";

inline constexpr std::int32_t cdfFrench = 1;
inline constexpr std::int32_t cdfEnglish = 2;

struct LibraryState {
  std::int32_t gLanguage = 0;
  std::u16string gFontName;
  std::u16string gHttpRoot;    // MakeChannel's HttpRoot as an address (WebRootUrl)
  std::u16string gBaseFolder;  // MakeChannel's BaseFolder, unchanged
  std::int32_t gSaveFormat = 0;
};

// The library state.
LibraryState& Library();

// The library's catalogue; its language is the one ActiveChannel.Language last set.
ChannelStrings& Strings();
inline const std::u16string& Text(ChannelText id) { return Strings().Text(id); }

// The library's CommonServices object, created on first use and kept while the library has
// objects; throws zcom::ComError when it cannot be created (a later call tries again). The
// wrappers throw on a failing call.
zcom::services::ICommonServices& Services();
// Lets go of the library's CommonServices object, as its DllCanUnloadNow does once no object of
// the library is left; the next call that needs one makes another.
void ReleaseCommonServices();
bool FolderExists(const std::u16string& path);
std::u16string QuoteValue(const std::u16string& text);
std::u16string FileExtension(const std::u16string& name);
std::u16string AddBackslash(const std::u16string& path);
std::u16string FilterDigitKey(std::int16_t keyCode);
// A message box with the wizard's title and the exclamation style.
void ShowMessage(const std::u16string& prompt);
// Gives the form the library's font and language.
void ApplyLibraryFont(zforms::Form& form);

void Hourglass();
void DefaultPointer();

// The interval choice of the channel and item dialogs, inside their schedule frame: option 0
// "every N days" with the day count, its spin control (1 to 365) and its label; option 1 daily.
struct IntervalControls {
  zcontrols::ControlArray<zcontrols::OptionButton>& chkSchedDay;
  zcontrols::TextBox& CDays;
  zcontrols::UpDown& UpDown1;
  zcontrols::Label& lblDays;
};
// At design time: places the controls in the frame, chooses option 0, sets the count to "1"
// and wires the rules: every change of the count corrects it (0 or no number gives "1", more
// than 365 gives "365"); a typed key is replaced by what CommonServices lets through, put in at
// the caret; the count, its spin control and label are enabled exactly while option 0 is chosen.
void BuildInterval(zcontrols::Frame& frame, const IntervalControls& c);
// The places of those controls in their frame, in twips: option 0, the count, its spin control
// and its label on the first line, option 1 on the second.
void PlaceInterval(zforms::FormLayout& layout, const IntervalControls& c);

// Places a row of the channel and item pages, in twips: the label at the left, 855 wide, its
// field from 960, 3855 wide (`height` high), and the picture button, when there is one, at 4920,
// 615 x 315, showing the open-folder picture.
void PlaceRow(zforms::FormLayout& layout, int top, zcontrols::Label& label, zcontrols::Control& field,
              zcontrols::CommandButton* button = nullptr, int height = 315);

// True when the day count may be written; otherwise tells the user and returns false.
bool CheckDayCount(const std::u16string& days);

}  // namespace zelmar::channel
