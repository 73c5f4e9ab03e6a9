/*
 * Implements the helpers the channel library shares. It keeps the library state and text catalogue
 * as function-local statics. One CommonServices object is held lazily behind thin wrappers that
 * turn each failing HRESULT into a ComError. It also holds the interval and layout builders that
 * the channel and item dialogs both use. BuildInterval wires the day count's change, key and
 * option handlers, PlaceInterval and PlaceRow give positions in twips, and CheckDayCount gates
 * writing a count.
 */
#include "ModCdf.h"

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Controls/Screen.h"
#include "Controls/UpDown.h"
#include "DayCount.h"

namespace zelmar::channel {

namespace {

// Holds the CommonServices object between calls; Services fills it on demand and
// ReleaseCommonServices empties it.
zcom::services::ServicesRef g_services;

// Turns a failed call into a ComError whose text names the method, e.g.
// "CommonServices.FolderExists failed".
void Check(zcom::HRESULT hr, const char* what) {
  if (zcom::Failed(hr)) throw zcom::ComError(hr, std::string("CommonServices.") + what + " failed");
}

}  // namespace

LibraryState& Library() {
  // Created on the first call and shared by every later caller.
  static LibraryState state;
  return state;
}

ChannelStrings& Strings() {
  static ChannelStrings strings;
  return strings;
}

zcom::services::ICommonServices& Services() {
  // A failure and a null result both throw, so callers may use the returned reference without
  // checking it.
  zcom::services::ICommonServices* s = nullptr;
  zcom::HRESULT hr = g_services.Get(&s);
  if (zcom::Failed(hr) || !s) throw zcom::ComError(hr, "CommonServices cannot be created");
  return *s;
}

void ReleaseCommonServices() { g_services.Reset(); }

bool FolderExists(const std::u16string& path) {
  zcom::BStr p(path);
  bool exists = false;
  Check(Services().FolderExists(p.Get(), &exists), "FolderExists");
  return exists;
}

std::u16string QuoteValue(const std::u16string& text) {
  zcom::BStr in(text), out;
  Check(Services().QuoteValue(in.Get(), out.Out()), "QuoteValue");
  return out.Str();
}

std::u16string FileExtension(const std::u16string& name) {
  zcom::BStr in(name), out;
  Check(Services().FileExtension(in.Get(), out.Out()), "FileExtension");
  return out.Str();
}

std::u16string AddBackslash(const std::u16string& path) {
  zcom::BStr in(path), out;
  Check(Services().AddBackslash(in.Get(), out.Out()), "AddBackslash");
  return out.Str();
}

std::u16string FilterDigitKey(std::int16_t keyCode) {
  zcom::BStr out;
  Check(Services().FilterDigitKey(keyCode, out.Out()), "FilterDigitKey");
  return out.Str();
}

void ShowMessage(const std::u16string& prompt) {
  zcom::BStr title{std::u16string(kWizardTitle)}, text(prompt);
  Check(Services().ShowMessage(title.Get(), text.Get(), zcom::Variant(zcom::services::kStyleExclamation)),
        "ShowMessage");
}

void ApplyLibraryFont(zforms::Form& form) {
  // Any language but cdfFrench, including 0 before ActiveChannel sets one, gives English text.
  form.SetTextLanguage(Library().gLanguage == cdfFrench ? zforms::Language::kFrench : zforms::Language::kEnglish);
  zcom::IUnknown* target = form.FontTarget();
  zcom::BStr name(Library().gFontName);
  // ApplyFont is handed the address of the form's font target, along with the library's font name.
  Check(Services().ApplyFont(&target, name.Get()), "ApplyFont");
}

void Hourglass() { zcontrols::Screen::SetMousePointer(zcontrols::kHourglass); }
void DefaultPointer() { zcontrols::Screen::SetMousePointer(zcontrols::kDefault); }

namespace {

void DayCountChanged(zcontrols::TextBox& days) {
  // CorrectedDayCount yields a value only when the text needs a correction, so a count that is
  // already acceptable is left untouched.
  if (auto corrected = CorrectedDayCount(days.Text())) days.SetText(*corrected);
}

void DayCountKeyPress(zcontrols::TextBox& days, std::int16_t& keyAscii) {
  // The typed key is always consumed (set to 0) and replaced by what CommonServices lets through,
  // put in at the caret.
  std::u16string insert = FilterDigitKey(keyAscii);
  keyAscii = 0;
  // A backspace deletes the selection or, with none, the character left of the caret by selecting
  // it first. For example, with the caret at 3 in "123", the "3" is selected and removed; at the
  // start with no selection nothing changes.
  if (insert == u"\b") {
    // Backspace: what the key itself would have done.
    if (days.SelLength() == 0 && days.SelStart() > 0) {
      std::int32_t at = days.SelStart() - 1;
      days.SetSelStart(at);
      days.SetSelLength(1);
    }
    days.SetSelText(u"");
    return;
  }
  days.SetSelText(insert);
}

}  // namespace

void BuildInterval(zcontrols::Frame& frame, const IntervalControls& c) {
  // In keyboard order: option 0, the count, its spin control and label, then option 1.
  c.chkSchedDay.PlaceIn(frame);
  // Option 0 is created chosen, so a new interval means "every N days" with the count at "1".
  c.chkSchedDay.Add(0).SetValue(true);
  for (zcontrols::Control* x : std::initializer_list<zcontrols::Control*>{&c.CDays, &c.UpDown1, &c.lblDays})
    frame.Hold(*x);
  c.chkSchedDay.Add(1);
  c.CDays.SetText(u"1");
  c.UpDown1.SetRange(1, 365);
  c.UpDown1.SetValue(1);
  // The spin control's range 1 to 365 matches the range CheckDayCount accepts.
  c.UpDown1.SetBuddy(&c.CDays);
  // The handlers hold references to the controls, so those controls must live as long as their
  // events can fire.
  c.CDays.Change = [&days = c.CDays] { DayCountChanged(days); };
  c.CDays.KeyPress = [&days = c.CDays](std::int16_t& key) { DayCountKeyPress(days, key); };
  // Copies the four references into the handler, because the IntervalControls argument itself may
  // not outlive BuildInterval.
  c.chkSchedDay.Click = [c](std::int16_t) {
    bool everyN = c.chkSchedDay[0].Value();
    c.CDays.SetEnabled(everyN);
    c.UpDown1.SetEnabled(everyN);
    c.lblDays.SetEnabled(everyN);
  };
}

// A label stands a little lower than the top of its field, so that their texts line up.
constexpr int kLabelDrop = 45;

void PlaceInterval(zforms::FormLayout& layout, const IntervalControls& c) {
  // The label of the count sits at 300 + 45 = 345, level with the text of its field.
  layout.Place(c.chkSchedDay[0], 120, 300, 1215, 315);
  layout.Place(c.CDays, 1440, 300, 495, 315);
  layout.Place(c.UpDown1, 1920, 300, 240, 315);
  layout.Place(c.lblDays, 2280, 300 + kLabelDrop, 1215, 270);
  layout.Place(c.chkSchedDay[1], 120, 690, 2895, 315);
}

void PlaceRow(zforms::FormLayout& layout, int top, zcontrols::Label& label, zcontrols::Control& field,
              zcontrols::CommandButton* button, int height) {
  layout.Place(label, 120, top + kLabelDrop, 855, 270);
  layout.Place(field, 960, top, 3855, height);
  // Rows without a picture button end after the field.
  if (!button) return;
  layout.Place(*button, 4920, top, 615, 315);
  button->SetPicture(u"Open");
}

bool CheckDayCount(const std::u16string& days) {
  if (IsValidDayCount(days)) return true;
  // The message comes from the catalogue, so it follows the language last set.
  ShowMessage(Text(ChannelText::MG_CDF_INVALID_DAYS));
  return false;
}

}  // namespace zelmar::channel
