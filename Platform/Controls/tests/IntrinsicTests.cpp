/*
 * Drives the controls through code setters and through the User* methods that stand in for user
 * gestures, then checks the resulting text, values and the order and count of the events raised. A
 * User* call returns false when the control takes no input, for example when it or a frame holding
 * it is disabled, or when a box is locked. Several setters throw zcom::ComError on values outside
 * what they accept. Table-driven tests build a fresh control for each case, so no state carries
 * from one case to the next.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Com/ComError.h"
#include "Controls/Intrinsic.h"
#include "Controls/ProgressBar.h"
#include "Controls/UpDown.h"

using namespace zcontrols;

namespace {

// A caption without its access-key marks: "&&" is one "&", a lone "&" goes.
TEST(IntrinsicTest, ACaptionWithoutAccessKeys) {
  EXPECT_EQ(WithoutAccessKeys(u"&Supprimer le dossier..."), u"Supprimer le dossier...");
  EXPECT_EQ(WithoutAccessKeys(u"Cr&eate"), u"Create");
  // "&&" becomes one "&", and the "&" before C goes, giving "Save & Close".
  EXPECT_EQ(WithoutAccessKeys(u"Save && &Close"), u"Save & Close");
  // The first pair gives "&", the third "&" marks b and goes, and the trailing lone "&" goes too.
  EXPECT_EQ(WithoutAccessKeys(u"a&&&b&"), u"a&b");
  EXPECT_EQ(WithoutAccessKeys(u""), u"");
}

TEST(IntrinsicTest, DisablingAFrameDisablesWhatItHoldsWithoutChangingTheirOwnState) {
  Frame outer(u"outer"), inner(u"inner");
  CommandButton button(u"cmd");
  TextBox box(u"txt");
  outer.Hold(inner);
  inner.Hold(button);
  outer.Hold(box);
  int clicks = 0;
  button.Click = [&] { ++clicks; };

  // The disable reaches button through two frame levels; Enabled keeps reporting the control's own
  // flag, while InputEnabled also takes the frames into account.
  outer.SetEnabled(false);
  EXPECT_TRUE(button.Enabled());
  EXPECT_TRUE(box.Enabled());
  EXPECT_FALSE(button.InputEnabled());
  EXPECT_FALSE(button.UserClick());
  EXPECT_FALSE(box.UserType(u"x"));
  EXPECT_EQ(clicks, 0);

  outer.SetEnabled(true);
  EXPECT_TRUE(button.UserClick());
  EXPECT_EQ(clicks, 1);

  // A control disabled on its own stays disabled when its frame is enabled again.
  button.SetEnabled(false);
  inner.SetEnabled(false);
  inner.SetEnabled(true);
  EXPECT_FALSE(button.InputEnabled());
}

TEST(IntrinsicTest, TypingRaisesKeyPressThenChangeAndAZeroKeyIsDiscarded) {
  TextBox box(u"CDays");
  std::string events;
  box.KeyPress = [&](std::int16_t& key) {
    events += 'K';
    if (key < u'0' || key > u'9') key = 0;  // digits only
  };
  box.Change = [&] { events += 'C'; };
  // '1' and '2' each raise KeyPress then Change, while 'a', zeroed by the handler, raises only
  // KeyPress, which gives "KCKKC".
  EXPECT_TRUE(box.UserType(u"1a2"));
  EXPECT_EQ(box.Text(), u"12");
  EXPECT_EQ(events, "KCKKC");
  // Backspace (8) is filtered out by this handler too; with a plain handler it deletes.
  box.KeyPress = [&](std::int16_t&) {};
  box.UserKey(8);
  EXPECT_EQ(box.Text(), u"1");
}

TEST(IntrinsicTest, TypedLineEndsAndEditsInTheMiddle) {
  struct Case {
    bool multiLine;
    std::u16string start;
    std::int32_t selStart, selLength;
    std::u16string typed;
    std::u16string text;
    int changes;
  };
  // changes counts Change events, one for each character or line end that lands: "a\r\nb" gives a,
  // a line end and b, so 3. "a\n\rb" is two Enters because LF then CR is no pair. Three backspaces
  // at caret 4 in two emoji change twice, since the third finds the caret at 0.
  const Case cases[] = {
      // A typed CR LF, CR or LF is one Enter: one line end in a multi-line box, nothing in a
      // single-line one.
      {true, u"", 0, 0, u"a\r\nb", u"a\r\nb", 3},
      {true, u"", 0, 0, u"a\r\n\r\nb", u"a\r\n\r\nb", 4},
      {true, u"", 0, 0, u"a\rb", u"a\r\nb", 3},
      {true, u"", 0, 0, u"a\nb", u"a\r\nb", 3},
      {true, u"", 0, 0, u"a\n\rb", u"a\r\n\r\nb", 4},
      {false, u"", 0, 0, u"a\r\nb", u"ab", 2},
      {false, u"", 0, 0, u"a\rb", u"ab", 2},
      {false, u"", 0, 0, u"a\nb", u"ab", 2},
      {false, u"", 0, 0, u"\n\r\r\na\n", u"a", 1},
      {false, u"abc", 1, 1, u"\n", u"abc", 0},  // Enter does not type over the selection
      // Typing over a selection with the same character changes nothing; in the middle it inserts.
      {false, u"abc", 1, 1, u"b", u"abc", 0},
      {false, u"abc", 1, 0, u"xy", u"axybc", 2},
      {false, u"abc", 0, 3, u"z", u"z", 1},
      // Backspace takes the whole character before the caret: a line end, a character of two
      // UTF-16 units.
      {true, u"a\r\nb", 3, 0, u"\b", u"ab", 1},
      {true, u"a\r\n\r\nb", 5, 0, u"\b\b", u"ab", 2},
      {false, u"a\U0001F600b", 3, 0, u"\b", u"ab", 1},
      {false, u"\U0001F600\U0001F601", 4, 0, u"\b\b\b", u"", 2},
      {false, u"ab", 1, 0, u"\b", u"b", 1},
  };
  for (const Case& c : cases) {
    TextBox box(u"CAbstract");
    box.SetMultiLine(c.multiLine);
    box.SetText(c.start);
    box.SetSelStart(c.selStart);
    box.SetSelLength(c.selLength);
    int changes = 0;
    // Hooked after the setup, so SetText and the selection setters add nothing to the count.
    box.Change = [&] { ++changes; };
    // UserType returns true even when nothing changes, as with Enter over a selection.
    EXPECT_TRUE(box.UserType(c.typed));
    EXPECT_EQ(box.Text(), c.text) << c.multiLine;
    EXPECT_EQ(changes, c.changes);
  }
}

TEST(IntrinsicTest, TextBoxSelectionAndLocking) {
  TextBox box(u"t");
  int changes = 0;
  box.Change = [&] { ++changes; };
  box.SetText(u"hello world");
  EXPECT_EQ(changes, 1);
  box.SetText(u"hello world");
  EXPECT_EQ(changes, 1) << "the same text is no change";
  box.SetSelStart(6);
  // From start 6 in the 11-character text, a length of 100 is cut to the 5 characters that are
  // left.
  box.SetSelLength(100);
  EXPECT_EQ(box.SelLength(), 5);
  EXPECT_EQ(box.SelText(), u"world");
  box.SetSelText(u"there");
  EXPECT_EQ(box.Text(), u"hello there");
  // After SetSelText the caret sits after the inserted text: 6 + 5 = 11.
  EXPECT_EQ(box.SelStart(), 11);
  EXPECT_EQ(changes, 2);

  box.SetLocked(true);
  EXPECT_FALSE(box.UserType(u"!"));
  EXPECT_FALSE(box.UserClear());
  EXPECT_EQ(box.Text(), u"hello there");
  box.SetText(u"code may still write");  // a locked box is read-only for the user only
  EXPECT_EQ(changes, 3);

  box.SetLocked(false);
  EXPECT_TRUE(box.UserClear());
  EXPECT_EQ(box.Text(), u"");

  // DisplayText repeats the mask once for each character, so "secret" shows six.
  box.SetPasswordChar(u"*");
  box.SetText(u"secret");
  EXPECT_EQ(box.DisplayText(), u"******");
}

// A box with a MaxLength never holds more: what goes past it is cut off, whole characters only,
// however the text comes; with none it holds what it is given.
TEST(IntrinsicTest, MaxLengthCutsWhatGoesPastItFromCodeAsFromTheUser) {
  struct Case {
    const char* what;
    std::int32_t limit;
    bool multiLine;
    std::function<void(TextBox&)> gesture;  // on a box holding "abc", the caret at its end
    std::u16string text;
  };
  const Case cases[] = {
      {"a paste keeps what fits", 5, false, [](TextBox& b) { b.UserType(u"defgh"); }, u"abcde"},
      {"a key into a full box types nothing", 3, false, [](TextBox& b) { b.UserKey(u'd'); }, u"abc"},
      {"a paste over a selection", 4, false,
       [](TextBox& b) {
         b.SetSelStart(1);
         b.SetSelLength(1);
         b.UserType(u"xyz");
       },
       u"axyc"},
      {"a longer text set by code", 4, false, [](TextBox& b) { b.SetText(u"0123456789"); }, u"0123"},
      {"a smaller limit", 0, false, [](TextBox& b) { b.SetMaxLength(2); }, u"ab"},
      {"no half of a character of two units", 4, false, [](TextBox& b) { b.UserType(u"\U0001F600"); }, u"abc"},
      {"no half of a line end", 4, true, [](TextBox& b) { b.UserKey(13); }, u"abc"},
      {"no limit", 0, false, [](TextBox& b) { b.UserType(std::u16string(70000, u'x')); },
       u"abc" + std::u16string(70000, u'x')},
  };
  // Each case starts from "abc" with the caret at 3, and the limit is set before the gesture. In
  // "a smaller limit" the limit is 0, meaning none, and the gesture's SetMaxLength(2) then cuts
  // the text to "ab".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextBox box(u"t");
    box.SetMultiLine(c.multiLine);
    box.SetText(u"abc");
    box.SetMaxLength(c.limit);
    box.SetSelStart(3);
    c.gesture(box);
    EXPECT_EQ(box.Text(), c.text);
    // However the text was cut, the selection never reaches past its end.
    EXPECT_LE(box.SelStart() + box.SelLength(), static_cast<std::int32_t>(box.Text().size()));
  }
  TextBox box(u"t");
  // A negative limit is refused, while 0 stands for no limit.
  EXPECT_THROW(box.SetMaxLength(-1), zcom::ComError);
}

TEST(IntrinsicTest, CheckBoxClickFiresAlsoWhenSetFromCode) {
  CheckBox c(u"CAuto");
  int clicks = 0;
  c.Click = [&] { ++clicks; };
  c.SetValue(vbChecked);
  // The same value a second time is no change, so Click stays at 1.
  c.SetValue(vbChecked);
  EXPECT_EQ(clicks, 1);
  // A user click on the checked box unchecks it and raises Click again.
  EXPECT_TRUE(c.UserClick());
  EXPECT_EQ(c.Value(), vbUnchecked);
  EXPECT_EQ(clicks, 2);
  // A value of 3 is rejected with ComError.
  EXPECT_THROW(c.SetValue(3), zcom::ComError);
}

TEST(IntrinsicTest, OptionButtonsOfOneContainerFormAGroup) {
  Frame page(u"page"), other(u"other");
  ControlArray<OptionButton> chkSchedDay(u"chkSchedDay");
  // Both array members sit in page and form one group; elsewhere sits in another Frame, so
  // selecting it leaves item 0 on.
  chkSchedDay.PlaceIn(page);
  chkSchedDay.Add(0).SetValue(true);
  chkSchedDay.Add(1);
  OptionButton elsewhere(u"elsewhere");
  other.Hold(elsewhere);
  elsewhere.SetValue(true);

  std::vector<int> clicked;
  chkSchedDay.Click = [&](std::int16_t index) { clicked.push_back(index); };
  EXPECT_TRUE(chkSchedDay[1].UserClick());
  EXPECT_FALSE(chkSchedDay[0].Value());
  EXPECT_TRUE(chkSchedDay[1].Value());
  EXPECT_TRUE(elsewhere.Value()) << "another container is another group";
  chkSchedDay[0].SetValue(true);
  // Click carries the index of each option turned on, whether by the user (1) or by code (0).
  EXPECT_EQ(clicked, (std::vector<int>{1, 0}));
  // Only indexes 0 and 1 were added, so 2 throws.
  EXPECT_THROW(chkSchedDay[2], zcom::ComError);
}

TEST(IntrinsicTest, ComboBoxSortedItemDataAndListIndex) {
  ComboBox c(u"CMethod");
  c.SetSorted(true);
  // With sorting on, NewIndex gives where each item landed, so each item's ItemData holds its own
  // text length: "POST" ends at 2 with 4.
  for (auto t : {u"POST", u"get", u"Delete"}) {
    c.AddItem(t);
    c.SetItemData(c.NewIndex(), static_cast<std::int32_t>(c.List(c.NewIndex()).size()));
  }
  ASSERT_EQ(c.ListCount(), 3);
  EXPECT_EQ(c.List(0), u"Delete");
  EXPECT_EQ(c.List(1), u"get");
  EXPECT_EQ(c.List(2), u"POST");
  EXPECT_EQ(c.ItemData(2), 4);
  int clicks = 0;
  c.Click = [&] { ++clicks; };
  // Setting ListIndex from code fills Text and raises Click.
  c.SetListIndex(1);
  EXPECT_EQ(c.Text(), u"get");
  EXPECT_EQ(clicks, 1);
  EXPECT_THROW(c.SetListIndex(3), zcom::ComError);
  // After Clear nothing is selected: ListIndex is -1 and Text is empty.
  c.Clear();
  EXPECT_EQ(c.ListIndex(), -1);
  EXPECT_EQ(c.Text(), u"");
}

TEST(IntrinsicTest, MenuItemsAreCutOffByADisabledTitleAndSeparatorsTakeNoClick) {
  Menu mnuFile(u"mnuFile");
  ControlArray<Menu> items(u"mnuFileItem");
  items.PlaceIn(mnuFile);
  // Item 1 gets the caption "-", a separator, and items 0 and 2 get "&Item".
  for (std::int16_t i = 0; i < 3; ++i) items.Add(i).SetCaption(i == 1 ? u"-" : u"&Item");
  std::vector<int> clicked;
  items.Click = [&](std::int16_t i) { clicked.push_back(i); };
  EXPECT_TRUE(items[2].UserClick());
  // The separator refuses the click and adds nothing to clicked.
  EXPECT_FALSE(items[1].UserClick());
  // Disabling the title cuts off its items, so only the click on item 2 is recorded.
  mnuFile.SetEnabled(false);
  EXPECT_FALSE(items[0].UserClick());
  EXPECT_EQ(clicked, std::vector<int>{2});
}

TEST(IntrinsicTest, ProgressBarNeverHoldsAnInvalidRange) {
  ProgressBar bar(u"pgFiles");
  bar.SetMax(3);
  bar.SetValue(3);
  // Each rejected setter throws and leaves the range as it was, as the check of Max afterwards
  // shows.
  EXPECT_THROW(bar.SetValue(4), zcom::ComError);
  EXPECT_THROW(bar.SetMax(0), zcom::ComError);
  EXPECT_THROW(bar.SetMin(3), zcom::ComError);
  EXPECT_EQ(bar.Max(), 3);
  // Shrinking Max below Value pulls Value down to 2 instead of throwing.
  bar.SetMax(2);
  EXPECT_EQ(bar.Value(), 2) << "a shrinking range takes the value with it";
  bar.SetMin(1);
  EXPECT_GE(bar.Value(), bar.Min());
  EXPECT_LE(bar.Value(), bar.Max());
}

TEST(UpDownTest, AStepWritesTheBuddyWhichRaisesItsChange) {
  TextBox CDays(u"CDays");
  UpDown spin(u"UpDown1");
  spin.SetRange(1, 365);
  spin.SetBuddy(&CDays);
  int changes = 0;
  CDays.Change = [&] { ++changes; };
  CDays.SetText(u"7");
  // Reset because the buddy's own SetText raised Change, so only the step from 7 to 8 is counted.
  changes = 0;
  EXPECT_TRUE(spin.UserUp());
  EXPECT_EQ(CDays.Text(), u"8");
  EXPECT_EQ(changes, 1);
  // The user's own typing counts: the next step starts from the number in the box.
  CDays.SetText(u"364");
  // From 364 the first step gives 365, and the second would give 366, which is held at 365 since
  // wrap is off.
  spin.UserUp();
  spin.UserUp();
  EXPECT_EQ(CDays.Text(), u"365") << "the count stays within the range";
  CDays.SetText(u"1");
  // At the bottom of the range a step down from 1 stays at 1.
  spin.UserDown();
  EXPECT_EQ(CDays.Text(), u"1");
  CDays.SetText(u"abc");
  spin.UserUp();
  EXPECT_EQ(CDays.Text(), u"2") << "an unreadable text steps from the last value";
  // A disabled spin refuses the step and returns false.
  spin.SetEnabled(false);
  EXPECT_FALSE(spin.UserUp());
}

}  // namespace
