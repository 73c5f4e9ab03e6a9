/*
 * Turns the confirmed channel dialog into the file on disk. ReadChannelDialog copies the dialog's
 * fields and list rows into a ChannelDescription. WriteChannelFile first checks the target path
 * against the site folder and web root stored in Library(), then runs CheckWritable. It builds the
 * text with BuildChannelText, converts the line ends for the chosen SaveFormat and saves through
 * the dialog's TextToSave. Every refusal is thrown as a Refusal carrying a reason in the user's
 * language. WriteChannelFile catches it like other exceptions and shows one write-error message,
 * so the caller sees only true or false; script aborts pass through.
 */
#include "ChannelFile.h"

#include <cstdio>
#include <string>
#include <utility>

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "DayCount.h"
#include "Forms/WaitCursor.h"
#include "FrmChannels.h"
#include "ModCdf.h"
#include "Shared/ModConvert.h"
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
  // Only element 0 of the chkSchedDay array is read. Its Value, converted to bool, chooses between
  // the typed day count and a daily schedule.
  c.everyNDays = (*d.chkSchedDay)[0].Value();
  c.days = d.CDays->Text();
  c.domain = d.CDomain->Text();
  c.method = d.CMethod->Text();
  c.user = d.CUser->Text();
  c.password = d.CPassword->Text();
  auto& rows = d.ItemsView->ListItems();
  // The list's rows are indexed from 1 to Count. SubItems 1 to 6 fill title, logo, icon, abstract,
  // usage and days, in ChannelItem's field order.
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
  // Examples: "/site/a/x.cdf" gives "/site/a", "/x.cdf" gives "/", and "x.cdf" with no slash gives
  // ".".
  const std::u16string folder = slash == std::u16string::npos ? u"." : slash == 0 ? u"/" : path.substr(0, slash);
  return zelmar::shared::LiesReallyInside(folder, baseFolder);
}

// Why the file cannot be written, in the user's language; thrown to the failure path.
struct Refusal {
  std::u16string reason;
};

std::u16string Replace(std::u16string text, std::u16string_view mark, const std::u16string& with) {
  // Only the first occurrence of the mark is replaced, so each placeholder is expected once per
  // text.
  if (auto at = text.find(mark); at != std::u16string::npos) text.replace(at, mark.size(), with);
  return text;
}

// A field's name: the caption of its label, without the access-key marker and the colon.
std::u16string LabelName(ChannelText label) {
  std::u16string name;
  for (char16_t c : Text(label))
    if (c != u'&') name += c;
  while (!name.empty() && (name.back() == u' ' || name.back() == u':')) name.pop_back();
  return name;
}

std::u16string FieldName(ChannelField field, int item) {
  using F = ChannelField;
  using T = ChannelText;
  static const std::pair<F, T> kLabels[] = {{F::Channel, T::ID_CDF_LBL_CHANNEL},
                                            {F::Title, T::ID_CDF_LBL_TITLE},
                                            {F::Logo, T::ID_CDF_LBL_LOGO},
                                            {F::Icon, T::ID_CDF_LBL_ICON},
                                            {F::Abstract, T::ID_CDF_LBL_ABSTRACT},
                                            {F::Days, T::ID_CDF_LBL_DAYS},
                                            {F::Domain, T::ID_CDF_LBL_DOMAIN},
                                            {F::Method, T::ID_CDF_LBL_METHOD},
                                            {F::User, T::ID_CDF_LBL_USER},
                                            {F::Password, T::ID_CDF_LBL_PASSWORD},
                                            {F::ItemHref, T::ID_CDF_LBL_ITEM},
                                            {F::ItemTitle, T::ID_CDF_LBL_TITLE},
                                            {F::ItemLogo, T::ID_CDF_LBL_LOGO},
                                            {F::ItemIcon, T::ID_CDF_LBL_ICON},
                                            {F::ItemAbstract, T::ID_CDF_LBL_ABSTRACT},
                                            {F::ItemUsage, T::ID_CDF_LBL_USAGE},
                                            {F::ItemDays, T::ID_CDF_LBL_DAYS}};
  // The web-root text is the fallback because WebRoot has no label in the table. Item fields reuse
  // the channel's labels.
  std::u16string name = Text(T::ID_CDF_FIELD_WEB_ROOT);
  for (auto [f, label] : kLabels)
    if (f == field) name = LabelName(label);
  if (item == 0) return name;
  // Example: ItemTitle of item 3 puts the title label in place of "%1" and "3" in place of "%2" in
  // the item template.
  return Replace(Replace(Text(T::ID_CDF_FIELD_OF_ITEM), u"%1", name), u"%2", zcom::Utf8ToUtf16(std::to_string(item)));
}

std::u16string CodeText(char32_t code) {
  char buf[16];
  // At least four upper-case hex digits: 0x1F gives "U+001F".
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(code));
  return zcom::Utf8ToUtf16(buf);
}

// The checks of what the dialog describes before anything is built: day counts, and fields that
// XML can carry.
void CheckWritable(const ChannelDescription& channel, const std::u16string& baseUrl) {
  // The day count is checked only when it will be written, that is when scheduled with
  // every-N-days chosen. Item days are checked only when non-empty, matching BuildChannelText.
  if (channel.scheduled && channel.everyNDays && !IsValidDayCount(channel.days))
    throw Refusal{Text(ChannelText::MG_CDF_INVALID_DAYS)};
  for (const auto& item : channel.items)
    if (!item.days.empty() && !IsValidDayCount(item.days)) throw Refusal{Text(ChannelText::MG_CDF_INVALID_DAYS)};
  if (auto bad = FindUncarriedCharacter(channel, baseUrl))
    throw Refusal{Replace(Replace(Text(ChannelText::MG_CDF_BAD_CHARACTER), u"%1", FieldName(bad->field, bad->item)),
                          u"%2", CodeText(bad->code))};
}

}  // namespace

bool WriteChannelFile(FrmChannels& dialog, const std::u16string& path) {
  // The busy pointer lasts for the whole call and is restored on every exit, thrown or returned.
  zforms::BusyPointer busy;
  std::u16string reason;
  try {
    const LibraryState& state = Library();
    // Refused are an empty path, a trailing slash, text that cannot be a path, and a path naming
    // an existing folder.
    if (path.empty() || path.back() == u'/' || !zfiles::IsPathText(path) || FolderExists(path))
      throw Refusal{Text(ChannelText::MG_CDF_NO_FILE_NAME)};
    auto base = LocalPathToUrl(path, state.gBaseFolder, state.gHttpRoot);
    // Both tests must pass. LocalPathToUrl compares the paths part by part as text, while
    // FolderReallyInside checks the folder with links resolved.
    if (!base || !FolderReallyInside(path, state.gBaseFolder)) throw Refusal{Text(ChannelText::MG_CDF_OUTSIDE_SITE)};
    ChannelDescription channel = ReadChannelDialog(dialog);
    CheckWritable(channel, *base);
    std::u16string text = BuildChannelText(channel, *base, [](const std::u16string& v) { return QuoteValue(v); });
    // sfDos needs no conversion because BuildChannelText already ends lines with CR LF.
    if (state.gSaveFormat != shared::sfDos) text = shared::ConvertLineEnds(text, state.gSaveFormat);
    dialog.TextToSave->SetText(std::move(text));
    dialog.TextToSave->SaveFile(path, zc::rtfText);
    ShowMessage(Text(ChannelText::MG_CDF_CHANNEL_WRITTEN));
    return true;
  } catch (const zc::ScriptAbort&) {
    throw;
  } catch (const Refusal& r) {
    reason = r.reason;
  } catch (const std::exception& e) {
    reason = zcom::Utf8ToUtf16Lossless(e.what());  // the system's own words (strerror)
  } catch (...) {
  }
  std::u16string message = Text(ChannelText::MG_CDF_WRITE_ERROR);
  if (!reason.empty()) message += u" " + reason;
  ShowMessage(message);
  return false;
}

}  // namespace zelmar::channel
