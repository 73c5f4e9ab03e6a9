// The channel's item list: the second page of the channel dialog. Add and Edit go through the
// item dialog and copy its fields into a row; Remove deletes the selected row.
#include "FrmChannels.h"
#include "FrmItems.h"
#include "ModCdf.h"

namespace zelmar::channel {

namespace zc = zcontrols;

// Enables Edit and Remove exactly when some row is selected. The loop stops at the first selected
// row, so with rows 1 to 3 and row 2 selected it reads rows 1 and 2 only. An empty list leaves
// both buttons disabled.
void FrmChannels::RefreshItemButtons() {
  bool found = false;
  auto& rows = ItemsView->ListItems();
  for (int i = 1; i <= rows.Count() && !found; ++i) found = rows(i).Selected();
  cmdEditItem->SetEnabled(found);
  cmdRemoveItem->SetEnabled(found);
}

// Copies the item dialog into a row: the address as the row text, then title, logo, icon,
// abstract, usage and day count as subitems 1 to 6. cmdEditItem_Click reads them back in the same
// order.
void FrmChannels::FillRowFromItemDialog(zc::ListItem& row) {
  FrmItems& item = *frmItems();
  row.SetText(item.CItem->Text());
  row.SetSubItems(1, item.CTitle->Text());
  row.SetSubItems(2, item.CLogo->Text());
  row.SetSubItems(3, item.CIcon->Text());
  row.SetSubItems(4, item.CAbstract->Text());
  row.SetSubItems(5, item.SelectedUsage());
  std::u16string days;
  // The day column is empty without a schedule, "1" for the daily choice (option 1), and the typed
  // count for option 0. For example, option 0 with CDays "30" gives "30".
  if (item.chkSchedule->Value() == zc::vbChecked) days = (*item.chkSchedDay)[0].Value() ? item.CDays->Text() : u"1";
  row.SetSubItems(6, days);
}

void FrmChannels::cmdNewItem_Click() {
  Hourglass();
  {
    // Unloads the item dialog when the block ends, so each Add or Edit starts from a freshly
    // loaded dialog.
    zforms::UnloadAtExit<FrmItems> unload(frmItems());
    frmItems()->Show(zforms::vbModal);
    if (frmItems()->HitOk) {
      // A row is added only on OK; a cancelled dialog leaves the list as it was.
      zc::ListItem& row = ItemsView->ListItems().Add(-1, u"", u"", zcom::Variant(), zcom::Variant(u"Item"));
      FillRowFromItemDialog(row);
    }
  }
  RefreshItemButtons();
}

void FrmChannels::cmdEditItem_Click() {
  zc::ListItem* row = ItemsView->SelectedItem();
  // SelectedItem can name a row whose selection was cleared by code. Such a row is not edited, and
  // the buttons are set again from the real selection.
  if (!row || !row->Selected()) {
    RefreshItemButtons();
    return;
  }
  Hourglass();
  {
    zforms::UnloadAtExit<FrmItems> unload(frmItems());
    FrmItems& item = *frmItems();
    item.CItem->SetText(row->Text());
    item.CTitle->SetText(row->SubItems(1));
    item.CLogo->SetText(row->SubItems(2));
    item.CIcon->SetText(row->SubItems(3));
    item.CAbstract->SetText(row->SubItems(4));
    item.SelectUsage(row->SubItems(5));
    std::u16string days = row->SubItems(6);
    // Maps the day column back the way FillRowFromItemDialog wrote it: empty means no schedule,
    // "1" the daily option, any other text option 0 with that count. So a count of 1 under option
    // 0 comes back as the daily choice.
    if (days.empty()) {
      item.chkSchedule->SetValue(zc::vbUnchecked);
    } else {
      item.chkSchedule->SetValue(zc::vbChecked);
      if (days == u"1") {
        (*item.chkSchedDay)[1].SetValue(true);
      } else {
        (*item.chkSchedDay)[0].SetValue(true);
        item.CDays->SetText(days);
      }
    }
    item.Show(zforms::vbModal);
    // On Cancel the row keeps its old values; the dialog's fields are read back only on OK.
    if (item.HitOk) FillRowFromItemDialog(*row);
  }
  RefreshItemButtons();
}

void FrmChannels::cmdRemoveItem_Click() {
  zc::ListItem* row = ItemsView->SelectedItem();
  if (row && row->Selected()) ItemsView->ListItems().Remove(row->Index());
  // Both buttons end disabled even when no row was removed.
  cmdRemoveItem->SetEnabled(false);
  cmdEditItem->SetEnabled(false);
}

}  // namespace zelmar::channel
