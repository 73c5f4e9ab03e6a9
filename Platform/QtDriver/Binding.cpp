#include "Binding.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <cmath>
#include <unordered_map>

#include "Controls/ImageList.h"
#include "Controls/Intrinsic.h"
#include "Forms/CommonDialog.h"
#include "BindingHost.h"
#include "EntryGuard.h"
#include "Rfc/ZRRfc.h"

namespace zqt {

void MarkFocus(QAbstractItemView& view, const QModelIndex& preferred) {
  QItemSelectionModel* s = view.selectionModel();
  if (!s || !view.model()) return;
  QModelIndex at = preferred;
  if (!at.isValid()) {
    if (s->currentIndex().isValid() || !view.hasFocus()) return;
    at = view.model()->index(0, 0);
  }
  if (!at.isValid() || s->currentIndex() == at) return;
  // The view scrolls to a new current row; the mark must not move what the list shows.
  const bool scroll = view.hasAutoScroll();
  view.setAutoScroll(false);
  s->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
  view.setAutoScroll(scroll);
}

QString Lines(std::u16string_view s) {
  QString q = Q(s);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  q.replace(QChar(u'\r'), QChar(u'\n'));
  return q;
}

QString WithoutAccessKeys(std::u16string_view caption) { return Q(zcontrols::WithoutAccessKeys(caption)); }

namespace {
double Dpi() {
  static const double dpi = [] {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchX() : 96.0;
  }();
  return dpi;
}
}  // namespace

int Px(double twips) { return static_cast<int>(std::lround(twips * Dpi() / 1440.0)); }

float TwipsOf(int px) { return static_cast<float>(px * 1440.0 / Dpi()); }

std::optional<Qt::CursorShape> CursorOf(std::int16_t pointer) {
  // The pointers by number: arrow, cross, I-beam, icon, the four sizing arrows and size-all,
  // up arrow, hourglass, no-drop, arrow and hourglass, arrow and question mark, size-all.
  static constexpr Qt::CursorShape kShapes[] = {
      Qt::ArrowCursor,     Qt::CrossCursor,     Qt::IBeamCursor,     Qt::ArrowCursor,     Qt::SizeAllCursor,
      Qt::SizeBDiagCursor, Qt::SizeVerCursor,   Qt::SizeFDiagCursor, Qt::SizeHorCursor,   Qt::UpArrowCursor,
      Qt::WaitCursor,      Qt::ForbiddenCursor, Qt::BusyCursor,      Qt::WhatsThisCursor, Qt::SizeAllCursor};
  if (pointer < 1 || pointer > 15) return std::nullopt;
  return kShapes[pointer - 1];
}

std::int16_t ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 1;
  }
}

std::int16_t ShiftOf(Qt::KeyboardModifiers m) {
  std::int16_t s = 0;
  if (m & Qt::ShiftModifier) s |= 1;
  if (m & Qt::ControlModifier) s |= 2;
  if (m & Qt::AltModifier) s |= 4;
  return s;
}

namespace {
struct Picture {
  const char16_t* name;
  QStyle::StandardPixmap pixmap;
};
// The pictures the libraries name, drawn with the style's standard icons.
constexpr Picture kPictures[] = {
    {u"Closed", QStyle::SP_DirClosedIcon},
    {u"Ferme", QStyle::SP_DirClosedIcon},
    {u"Open", QStyle::SP_DirOpenIcon},
    {u"Ouvert", QStyle::SP_DirOpenIcon},
    {u"NetHood", QStyle::SP_DriveNetIcon},
    {u"MyComp", QStyle::SP_ComputerIcon},
    {u"Download", QStyle::SP_ArrowDown},
    {u"HtmlFile", QStyle::SP_FileLinkIcon},
    {u"TextFile", QStyle::SP_FileIcon},
    {u"OtherFile", QStyle::SP_FileIcon},
    {u"File", QStyle::SP_FileIcon},
    {u"connect", QStyle::SP_DriveNetIcon},
    {u"disconnect", QStyle::SP_BrowserStop},
    {u"open", QStyle::SP_DialogOpenButton},
    {u"transfer", QStyle::SP_ArrowDown},
    // An upload goes from the local pane on the left to the server's on the right.
    {u"Upload", QStyle::SP_ArrowRight},
    {u"exit", QStyle::SP_DialogCloseButton},
    {u"Transfer", QStyle::SP_ArrowDown},
    {u"Exit", QStyle::SP_DialogCloseButton},
    {u"Connect", QStyle::SP_DriveNetIcon},
    {u"Disconnect", QStyle::SP_BrowserStop},
    {u"ToRemote", QStyle::SP_ArrowRight},
    {u"Script", QStyle::SP_FileDialogDetailedView},
    {u"ScriptObject", QStyle::SP_FileDialogInfoView},
    {u"ScriptProperty", QStyle::SP_FileDialogListView},
    {u"ScriptMethod", QStyle::SP_MediaPlay},
};
}  // namespace

namespace {
// The style builds a standard icon from its image files on every call, and a view asks for each
// row's picture on every paint: the icons are kept, per style, by an object of the application
// (so that they go with it).
class IconCache : public QObject {
 public:
  explicit IconCache(QObject* app) : QObject(app) {}
  QIcon Get(QStyle* style, QStyle::StandardPixmap pixmap) {
    if (style_ != style) {
      icons_.clear();
      style_ = style;
    }
    auto [it, added] = icons_.try_emplace(static_cast<int>(pixmap));
    if (added) it->second = style->standardIcon(pixmap);
    return it->second;
  }

 private:
  QPointer<QStyle> style_;
  std::unordered_map<int, QIcon> icons_;
};
}  // namespace

QIcon PictureIcon(std::u16string_view name) {
  if (name.empty()) return QIcon();
  QStyle::StandardPixmap pixmap = QStyle::SP_FileIcon;
  for (const Picture& p : kPictures) {
    if (zcontrols::KeysEqual(p.name, name)) {
      pixmap = p.pixmap;
      break;
    }
  }
  static QPointer<IconCache> cache;
  if (!cache) cache = new IconCache(QCoreApplication::instance());
  return cache->Get(QApplication::style(), pixmap);
}

std::u16string PictureName(const zcom::Variant& image, zcontrols::ImageList* list) {
  const zcom::Variant& v = image.Deref();
  if (v.Type() == zcom::VarType::Empty || v.Type() == zcom::VarType::Missing) return {};
  if (v.Type() == zcom::VarType::Str) return std::u16string(zcom::BstrView(v.StrVal()));
  std::int32_t i = 0;
  if (list && zcom::Succeeded(v.ToI4(&i)) && list->Has(i)) {
    const zcontrols::ListImage& img = list->Item(i);
    return img.key.empty() ? img.picture : img.key;
  }
  return u"File";
}

// ---- Binding

Binding::~Binding() = default;

void Binding::Refresh() {
  if (detached_) return;
  if (control_ && widget_) {
    widget_->setEnabled(control_->Enabled() && !covered_);
    const bool hidden = !(control_->Visible() && placed_);
    if (hidden != widget_->isHidden()) host_.Restacked();
    widget_->setHidden(hidden);
    widget_->setToolTip(Q(control_->ToolTipText()));
    // ZOrder: brought in front of its siblings or sent behind them (the pages of a tab strip).
    // Changes come one at a time, so raising or lowering each as it comes keeps their order.
    if (control_->ZStamp() != zstamp_) {
      zstamp_ = control_->ZStamp();
      host_.Restacked();
      if (zstamp_ > 0)
        widget_->raise();
      else if (zstamp_ < 0)
        widget_->lower();
    }
  }
  Sync();
}

void Binding::SetCovered(bool covered) {
  if (covered == covered_ || detached_) return;
  covered_ = covered;
  if (control_ && widget_) widget_->setEnabled(control_->Enabled() && !covered_);
}

void Binding::Detach() {
  if (detached_) return;
  detached_ = true;
  OnDetach();
}

QString TypeAhead::TextOf(const QKeyEvent& key) {
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
  const QString t = key.text();
  if (t.isEmpty() || !t.front().isPrint()) return {};
  return t;
}

int TypeAhead::Find(const QString& typed, int current, int count, const std::function<QString(int)>& textAt) {
  if (!last_.isValid() || last_.elapsed() > QApplication::keyboardInputInterval()) prefix_.clear();
  last_.start();
  prefix_ += typed;
  if (count <= 0) return -1;
  const bool repeated = prefix_.count(prefix_.front()) == prefix_.size();
  const QString what = repeated ? prefix_.left(1) : prefix_;
  const int start = repeated ? current + 1 : std::max(current, 0);
  for (int k = 0; k < count; ++k) {
    const int i = (start + k) % count;
    if (textAt(i).startsWith(what, Qt::CaseInsensitive)) return i;
  }
  return -1;
}

bool Binding::eventFilter(QObject* watched, QEvent* event) {
  return !detached_ && Guarded(false, [&] { return Filter(watched, event); });
}

void Binding::Act(const std::function<void()>& gesture) {
  if (detached_) return;
  host_.Act(gesture);
}

bool IsWindowless(const zcontrols::Control& control) {
  return dynamic_cast<const zforms::CommonDialog*>(&control) || dynamic_cast<const zrfc::ZRRfc*>(&control) ||
         dynamic_cast<const zcontrols::Menu*>(&control);
}

std::unique_ptr<Binding> MakeBinding(BindingHost& host, zcontrols::Control& control, QWidget* parent) {
  if (IsWindowless(control)) return nullptr;
  if (auto b = MakeIntrinsicBinding(host, control, parent)) return b;
  return MakeCommonBinding(host, control, parent);
}

}  // namespace zqt
