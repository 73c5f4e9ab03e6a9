#include "Binding.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <cmath>

#include "Controls/ImageList.h"
#include "Controls/Intrinsic.h"
#include "Forms/CommonDialog.h"
#include "QtDriver.h"
#include "Rfc/ZRRfc.h"

namespace zqt {

QString Lines(std::u16string_view s) {
  QString q = Q(s);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  q.replace(QChar(u'\r'), QChar(u'\n'));
  return q;
}

QString WithoutAccessKeys(std::u16string_view caption) {
  QString out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      if (i + 1 < caption.size() && caption[i + 1] == u'&') {
        out += QChar(u'&');
        ++i;
      }
      continue;
    }
    out += QChar(caption[i]);
  }
  return out;
}

int Px(double twips) {
  static const double dpi = [] {
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchX() : 96.0;
  }();
  return static_cast<int>(std::lround(twips * dpi / 1440.0));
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
// The pictures the libraries name. The Parts leave the pictures themselves open: the style's
// standard icons stand for them.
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

QIcon PictureIcon(std::u16string_view name) {
  QStyle* style = QApplication::style();
  for (const Picture& p : kPictures) {
    if (zcontrols::KeysEqual(p.name, name)) return style->standardIcon(p.pixmap);
  }
  return name.empty() ? QIcon() : style->standardIcon(QStyle::SP_FileIcon);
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
    widget_->setEnabled(control_->Enabled());
    widget_->setHidden(!(control_->Visible() && placed_));
    widget_->setToolTip(Q(control_->ToolTipText()));
  }
  Sync();
}

void Binding::Detach() {
  if (detached_) return;
  detached_ = true;
  OnDetach();
}

void Binding::Act(const std::function<void()>& gesture) {
  if (detached_) return;
  driver_.Act(gesture);
}

bool IsWindowless(const zcontrols::Control& control) {
  return dynamic_cast<const zforms::CommonDialog*>(&control) || dynamic_cast<const zrfc::ZRRfc*>(&control) ||
         dynamic_cast<const zcontrols::Menu*>(&control);
}

std::unique_ptr<Binding> MakeBinding(QtDriver& driver, zcontrols::Control& control, QWidget* parent) {
  if (IsWindowless(control)) return nullptr;
  if (auto b = MakeIntrinsicBinding(driver, control, parent)) return b;
  return MakeCommonBinding(driver, control, parent);
}

}  // namespace zqt
