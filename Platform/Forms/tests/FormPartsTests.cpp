// Finding a form's controls and named objects, and the wait cursor.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Controls/ImageList.h"
#include "Controls/Intrinsic.h"
#include "Controls/Screen.h"
#include "Controls/TreeView.h"
#include "Forms/Form.h"
#include "Forms/WaitCursor.h"

namespace {

using zforms::Ctl;

// A form with a text box at its top level, a button held inside a frame, and a tree view
// registered only as a named object, so the test can tell control lookup apart from named-object
// lookup.
class PartsForm : public zforms::Form {
 public:
  PartsForm() : Form(u"frmParts") {
    tree_ = zcontrols::TreeView::Create();
    AddNamedObject(u"Tree", tree_.Get());
    // Putting Inner inside Box means finding Inner by name shows that the search reaches controls
    // held in a frame, not only the form's own.
    Box.Design().Hold(Inner.Design());
  }
  Ctl<zcontrols::TextBox> Text1{this, u"Text1"};
  Ctl<zcontrols::Frame> Box{this, u"Box"};
  Ctl<zcontrols::CommandButton> Inner{this, u"Inner"};
  zcom::ComPtr<zcontrols::TreeView> tree_;
};

TEST(FormParts, ControlsAreFoundByNameAndTypeInsideFramesAndNamedObjectsByName) {
  auto form = std::make_shared<PartsForm>();
  EXPECT_EQ(form->FindControl<zcontrols::TextBox>(u"Text1"), &form->Text1.Design());
  EXPECT_EQ(form->FindControl<zcontrols::CommandButton>(u"Inner"), &form->Inner.Design());
  EXPECT_EQ(form->FindControl<zcontrols::CommandButton>(u"Text1"), nullptr);  // wrong type
  EXPECT_EQ(form->FindControl(u"Missing"), nullptr);
  EXPECT_NE(form->FindControl(u"Box"), nullptr);
  // NamedObject gives back a general object; TreeView::From turns it back into a tree view so its
  // pointer can be compared with the one registered in the constructor.
  EXPECT_EQ(zcontrols::TreeView::From(form->NamedObject(u"Tree")).Get(), form->tree_.Get());
  EXPECT_EQ(form->NamedObject(u"Other"), nullptr);
  EXPECT_FALSE(form->IsLoaded());  // looking does not load the form
}

TEST(FormParts, WaitCursorPutsBackThePointerItFoundAlsoOnErrors) {
  zcontrols::Screen::SetMousePointer(zcontrols::kArrow);
  {
    zforms::WaitCursor outer;
    EXPECT_EQ(zcontrols::Screen::MousePointer(), zcontrols::kHourglass);
    { zforms::WaitCursor inner; }
    EXPECT_EQ(zcontrols::Screen::MousePointer(), zcontrols::kHourglass);
  }
  EXPECT_EQ(zcontrols::Screen::MousePointer(), zcontrols::kArrow);
  // The exception leaves the block through the cursor's destructor, so the arrow is back even
  // though the guarded code failed.
  EXPECT_THROW(
      {
        zforms::WaitCursor wait;
        throw std::runtime_error("failed");
      },
      std::runtime_error);
  EXPECT_EQ(zcontrols::Screen::MousePointer(), zcontrols::kArrow);

  auto form = std::make_shared<PartsForm>();
  form->Load();
  {
    // Given a form, the wait cursor changes that form's own pointer, so the form's pointer is
    // checked rather than the screen's.
    zforms::WaitCursor wait(*form);
    EXPECT_EQ(form->MousePointer(), zforms::vbHourglass);
  }
  EXPECT_EQ(form->MousePointer(), zforms::vbDefault);
  form->Unload();
  // Puts the screen pointer back to the default so later tests do not start from the arrow set
  // here.
  zcontrols::Screen::SetMousePointer(zcontrols::kDefault);
}

}  // namespace
