#include "Forms.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Files/FileSystem.h"
#include "Files/MimeDatabase.h"
#include "Controls/Screen.h"
#include "FolderScan.h"
#include "Forms/Driver.h"
#include "Global.h"
#include "Shared/ModCommonCtrls.h"
#include "Shared/ModFileSystem.h"

namespace zelmar::converter {

namespace zc = zcontrols;

zforms::DefaultInstance<FrmMessage>& frmMessage() {
  static zforms::DefaultInstance<FrmMessage> f;
  return f;
}
zforms::DefaultInstance<FrmMessage2>& frmMessage2() {
  static zforms::DefaultInstance<FrmMessage2> f;
  return f;
}
zforms::DefaultInstance<FrmConvert>& frmConvert() {
  static zforms::DefaultInstance<FrmConvert> f;
  return f;
}

// ---- frmMessage ----

namespace {
// The two message windows: a fixed dialog without a title bar, centred; the label across the top.
void MessageWindowLook(zforms::FormLayout& layout, int height) {
  layout.look = zforms::WindowLook{zforms::BorderStyle::FixedDialog, false, false, false, true, false};
  layout.SetClientSize(4680, height);
}
}  // namespace

FrmMessage::FrmMessage() : Form(u"frmMessage") {
  MessageWindowLook(Layout(), 465);
  Layout().Place(Label1.Design(), 120, 120, 4455, 255);
}

void FrmMessage::Form_Load() {
  ApplyFont(*this);
  firstActivation_ = true;
}

void FrmMessage::Form_Activate() {
  SetMousePointer(zforms::vbHourglass);
  Label1->SetCaption(Text(ConverterText::Verifying));
  if (!firstActivation_) return;
  zforms::DoEvents();
  firstActivation_ = false;
  // Any error stops the scan, ends this window and makes the call fail: a list cut short must
  // never read as "nothing to convert".
  try {
    auto& convert = *frmConvert();
    convert.pmGetLocalDir(Global().gFolder);
    for (zc::Node* node : convert.lvFolders().Nodes().All()) ListFilesToConvert(node->FullPath());
  } catch (const std::exception& e) {
    Global().lastRun.scanFailed = true;
    Global().lastRun.scanError = e.what();
  } catch (...) {
    Global().lastRun.scanFailed = true;
    Global().lastRun.scanError = "unknown error";
  }
  Unload();
}

void FrmMessage::Form_Unload(std::int16_t&) { zc::Screen::SetMousePointer(zc::kDefault); }

// ---- frmMessage2 ----

FrmMessage2::FrmMessage2() : Form(u"frmMessage2") {
  cmdOk.Design().SetCaption(u"&Ok");
  cmdOk.Design().SetDefault(true);
  cmdOk.Design().Click = [this] { Unload(); };
  // The label has room for four lines: the end message may count the files that failed, the
  // folders that could not be read and the files converted without protection.
  MessageWindowLook(Layout(), 1575);
  Layout().Place(Label1.Design(), 120, 120, 4455, 975);
  Layout().Place(cmdOk.Design(), 3600, 1200, 975, 300);
}

void FrmMessage2::Form_Load() { ApplyFont(*this); }
void FrmMessage2::Form_Activate() { zc::Screen::SetMousePointer(zc::kDefault); }

// ---- frmConvert ----

FrmConvert::FrmConvert() : Form(u"frmConvert") {
  Frame1.Design().Hold(Label1.Design());
  Frame1.Design().Hold(CPlatform.Design());
  Frame1.Design().Hold(lvFiles.Design());
  auto& cols = lvFiles.Design().ColumnHeaders();
  cols.Add(-1, u"", u"File");
  cols.Add(-1, u"", u"Type");
  cols.Add(-1, u"", u"Format");
  lvFiles.Design().SetView(3);  // report
  cmdConvert.Design().Click = [this] { ConvertClick(); };
  cmdClose.Design().Click = [this] { Unload(); };
  // A fixed dialog with a title bar and close box, centred; positions in twips, the label, the
  // target box and the list relative to the frame.
  auto& layout = Layout();
  layout.look = zforms::WindowLook{zforms::BorderStyle::FixedDialog, true, false, false, true};
  layout.SetClientSize(8640, 5070);
  layout.Place(Frame1.Design(), 120, 0, 8415, 3855);
  layout.Place(Label1.Design(), 1200, 240, 1935, 255);
  layout.Place(CPlatform.Design(), 1200, 480, 1935, 315);
  layout.Place(lvFiles.Design(), 120, 960, 8175, 2775);
  layout.Place(pgFiles.Design(), 120, 3960, 8415, 255);
  layout.Place(pgText.Design(), 120, 4320, 8415, 255);
  layout.Place(cmdConvert.Design(), 6360, 4680, 1095, 300);
  layout.Place(cmdClose.Design(), 7560, 4680, 975, 300);
}

zc::TreeView& FrmConvert::lvFolders() {
  EnsureLoaded();
  if (!folders_) folders_ = zc::TreeView::Create();
  return *folders_;
}

zc::ImageList& FrmConvert::ImageList1() {
  EnsureLoaded();
  if (!images_) {
    images_ = zc::ImageList::Create();
    images_->Add(u"File");
  }
  return *images_;
}

// Flips the list's column header between push buttons and flat, then has the list redraw its frame.
void ToggleHeaderButtons(zc::ListView& list) {
  list.SetHeaderStyle(list.HeaderStyle() ^ zc::ListView::HDS_BUTTONS);
  list.Refresh();
}

void FrmConvert::Form_Load() {
  SetCaption(u"Zelmar Vesk.Files Converter");
  ApplyFont(*this);
  zelmar::shared::SetListViewExStyle(&*lvFiles, zelmar::shared::LVS_EX_ONECLICKACTIVATE);
  zelmar::shared::SetListViewExStyle(&*lvFiles, zelmar::shared::LVS_EX_TRACKSELECT);
  ToggleHeaderButtons(*lvFiles);
  zelmar::shared::SetListViewHeaderFont(&*lvFiles, headerFont_, true, 0, 0, 0);
  Label1->SetCaption(Text(ConverterText::TargetLabel));
  lvFiles->ColumnHeaders()(1).SetText(Text(ConverterText::FileColumn));
  cmdConvert->SetCaption(Text(ConverterText::ConvertButton));
  cmdClose->SetCaption(Text(ConverterText::CloseButton));
}

void FrmConvert::Form_Activate() { zc::Screen::SetMousePointer(zc::kDefault); }

void FrmConvert::Form_Unload(std::int16_t&) {
  zelmar::shared::DeleteFontHandle(headerFont_);
  known_.clear();
}

void FrmConvert::pmGetLocalDir(const std::u16string& lpLocalFolder) {
  SetMousePointer(zforms::vbHourglass);
  zc::TreeView& tree = lvFolders();
  tree.SetPathSeparator(u"/");
  // Every file listed and rewritten is reached from this folder, never through a symbolic link.
  if (int e = files_.SetRoot(zfiles::NativePath(lpLocalFolder)))
    throw zcom::ComError(zcom::E_FAIL, "cannot open " + zfiles::NativePath(lpLocalFolder) + ": " + ErrorText(e));
  zc::Node& root = tree.Nodes().Add(zcom::Variant::Missing(), zcom::Variant::Missing(), zcom::Variant(u"Root"),
                                    zcom::Variant(std::u16string_view(lpLocalFolder)));
  tree.SetSelectedItem(&root);
  zelmar::shared::AddSubFolders(tree, root, [this](const std::u16string& folder, std::vector<std::u16string>* names) {
    int error = 0;
    names->clear();
    for (const auto& name : SubFolderNames(files_, zfiles::NativePath(folder), &error))
      names->push_back(zfiles::PathText(name));
    return error == 0;
  });
  SetMousePointer(zforms::vbDefault);
}

void ListFilesToConvert(const std::u16string& folder) {
  zc::Screen::SetMousePointer(zc::kHourglass);
  FrmConvert& w = *frmConvert();
  const LineEnd target = Global().gPlatForm;
  w.CPlatform->SetText(FormatName(target));
  w.CPlatform->SetLocked(true);
  w.ImageList1();
  std::string native = zfiles::NativePath(folder);
  ScanCounts& scanned = w.Scanned();
  const std::size_t skippedBefore = scanned.skipped.size(), removedBefore = scanned.removed.size(),
                    keptBefore = scanned.kept.size();
  const int unreadableBefore = scanned.unreadable;
  auto listed = zelmar::converter::ListFilesToConvert(
      native, target,
      [&](const std::string& path) { return zcom::Utf16ToUtf8(w.ZRRfc1->GetContentType(zfiles::PathText(path))); },
      w.Files(), &scanned);
  RunResult& run = Global().lastRun;
  run.unreadable += scanned.unreadable - unreadableBefore;
  const TextLanguage language = Language();
  for (std::size_t i = skippedBefore; i < scanned.skipped.size(); ++i) {
    const SkippedFile& skipped = scanned.skipped[i];
    FileNote note{zfiles::PathText(skipped.path), skipped.Text(language)};
    if (skipped.folder)
      run.unreadFolders.push_back(note);
    else if (skipped.unreadable)
      run.failures.push_back(note);
    run.skipped.push_back(std::move(note));
  }
  for (std::size_t i = removedBefore; i < scanned.removed.size(); ++i)
    run.removed.push_back({zfiles::PathText(scanned.removed[i]), LeftoverRemovedText(language)});
  for (std::size_t i = keptBefore; i < scanned.kept.size(); ++i)
    run.kept.push_back({zfiles::PathText(scanned.kept[i].path), scanned.kept[i].Text(language)});
  for (const auto& f : listed) {
    std::u16string path = zfiles::PathText(f.path);
    zc::ListItem& row = w.lvFiles->ListItems().Add(-1, u"", path, zcom::Variant(), zcom::Variant(u"File"));
    row.SetSubItems(1, TypeName(path, zcom::Utf8ToUtf16(f.contentType)));
    row.SetSubItems(2, FormatName(f.format));
    w.Known().push_back({f.probe.status, f.probe.info});
  }
}

std::u16string TypeName(const std::u16string& path, const std::u16string& contentType) {
  return zfiles::mime::FileTypeName(path, French() ? zfiles::mime::Language::kFrench : zfiles::mime::Language::kEnglish,
                                    zcom::Utf16ToUtf8(contentType));
}

namespace {
// What the conversion window shows of a conversion under way: the file being converted (the list
// brought to its row, the files bar and its tooltip) and how far into it the conversion is (the
// text bar and its percentage). Each showing repaints the window, which costs far more than
// converting a small file: it shows at most every kLeast, and more seldom where a showing takes
// longer (a slow screen), so that showing takes at most a kShare-th of the time; and once more at
// the end. The rows done are dimmed as they are done; they show with the rest.
class ConversionShown {
 public:
  static constexpr std::chrono::milliseconds kLeast{40};
  static constexpr int kShare = 10;
  explicit ConversionShown(FrmConvert& window) : w_(window), processing_(Text(ConverterText::Processing)) {}
  // The conversion of the file of row `n` begins.
  void File(int n) {
    file_ = n;
    if (Due()) Show();
  }
  // `done` of its `total` bytes are converted.
  void Bytes(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return;
    done_ = std::min(done, total);
    total_ = total;
    if (Due()) Show();
  }
  // The end: what was reached last shows.
  void End() { Show(); }

 private:
  using Clock = std::chrono::steady_clock;
  bool Due() const { return Clock::now() >= next_; }
  void Show() {
    if (file_ < 1) return;
    const Clock::time_point start = Clock::now();
    zc::ListItem& row = w_.lvFiles->ListItems()(file_);
    row.EnsureVisible();  // the list follows the conversion
    w_.pgFiles->SetValue(file_);
    w_.pgFiles->SetToolTipText(processing_ + row.Text());
    ShowBytes();
    w_.lvFiles->Refresh();
    const Clock::time_point end = Clock::now();
    next_ = end + std::max<Clock::duration>(kLeast, (end - start) * kShare);
  }
  void ShowBytes() {
    if (total_ == 0) return;
    const int percent =
        static_cast<int>(std::floor(static_cast<double>(done_) * 100.0 / static_cast<double>(total_) + 0.5));
    if (w_.pgText->Max() != static_cast<double>(total_)) {
      w_.pgText->SetValue(0);
      w_.pgText->SetMax(static_cast<double>(total_));
    }
    w_.pgText->SetValue(static_cast<double>(done_));
    w_.pgText->SetToolTipText(zcom::Utf8ToUtf16(std::to_string(percent) + "%"));
  }

  FrmConvert& w_;
  const std::u16string processing_;
  Clock::time_point next_{};  // the first file shows at once
  int file_ = 0;
  std::uint64_t done_ = 0, total_ = 0;  // the text bar's last news, which stays until the next
};
}  // namespace

ConvertCounts FrmConvert::ConvertFiles() {
  zc::Screen::SetMousePointer(zc::kHourglass);
  counts_ = {};
  auto& rows = lvFiles->ListItems();
  pgFiles->SetMax(rows.Count());
  pgFiles->SetValue(0);
  const LineEnd target = Global().gPlatForm;
  ConversionShown shown(*this);
  const FileConverter::Progress progress = [&shown](std::uint64_t done, std::uint64_t total) {
    shown.Bytes(done, total);
  };
  for (int n = 1; n <= rows.Count(); ++n) {
    zc::ListItem& row = rows(n);
    shown.File(n);
    std::string native = zfiles::NativePath(row.Text());
    FileOutcome r;
    if (zfiles::PathText(native) != row.Text()) {
      r.reason = Reason::NotRepresentable;  // not a name this system can have given
    } else {
      const KnownFile* known = static_cast<std::size_t>(n) <= known_.size() ? &known_[n - 1] : nullptr;
      r = files_.Convert(native, target, progress, known);
    }
    RunResult& run = Global().lastRun;
    switch (r.outcome) {
      case Outcome::Converted:
        ++counts_.converted;
        row.SetSubItems(2, CPlatform->Text());
        row.SetGhosted(true);
        if (r.guard != Guard::Lease) run.unprotected.push_back({row.Text(), GuardText(r.guard, Language()), {}});
        break;
      case Outcome::Failed:
        ++counts_.failed;
        run.failures.push_back({row.Text(), ReasonText(r.reason, r.error, Language()),
                                r.keptAs.empty() ? u"" : zfiles::PathText(r.keptAs)});
        break;
      default: ++counts_.unchanged; break;
    }
    run.converted = counts_.converted;
    run.unchanged = counts_.unchanged;
    run.failed = counts_.failed;
  }
  shown.End();
  zc::Screen::SetMousePointer(zc::kDefault);
  return counts_;
}

namespace {
std::u16string WithFailures(ConverterText first, int failed, int unreadFolders, int unprotected = 0) {
  std::u16string text = Text(first);
  auto count = [&](int n, ConverterText one, ConverterText many) {
    if (n > 0) text.append(u" ").append(zcom::Utf8ToUtf16(std::to_string(n))).append(Text(n == 1 ? one : many));
  };
  count(failed, ConverterText::OneFileFailed, ConverterText::FilesFailed);
  count(unreadFolders, ConverterText::OneFolderUnread, ConverterText::FoldersUnread);
  count(unprotected, ConverterText::OneFileUnprotected, ConverterText::FilesUnprotected);
  return text;
}
}  // namespace

std::u16string EndMessage(int failed, int unreadFolders, int unprotected) {
  return WithFailures(ConverterText::EndOfConversion, failed, unreadFolders, unprotected);
}

std::u16string NothingToConvertMessage(int failed, int unreadFolders) {
  return WithFailures(ConverterText::NothingToConvert, failed, unreadFolders);
}

void FrmConvert::ConvertClick() {
  // Busy: neither button takes a press until the end (the window lets no events run meanwhile).
  cmdConvert->SetEnabled(false);
  cmdClose->SetEnabled(false);
  ConvertFiles();
  Hide();
  const RunResult& run = Global().lastRun;
  frmMessage2()->Label1->SetCaption(EndMessage(run.NotConverted(), static_cast<int>(run.unreadFolders.size()),
                                               static_cast<int>(run.unprotected.size())));
  frmMessage2()->Show(zforms::vbModal);
  Unload();
}

}  // namespace zelmar::converter
