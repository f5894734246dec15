// The tools list (lvs): a virtual report list view over the ToolList model, with its rows'
// small icons from the system image list, their colours, the column sort with the header's
// arrow, several rows selectable, and its menu. The junk files fill it on the computer-cleaning
// page; the startup entries, services, drivers and add-ons will fill the same view.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "app/ToolList.h"
#include "gui/ViewHost.h"

namespace kestrover::gui {

// Whether the window's view fills the tools list (rather than the result list).
bool ShowsToolList(ActiveView view);

// The system image list of small icons, which the rows' icon indices point into. It belongs to
// the system: nothing destroys it.
HIMAGELIST SystemSmallIcons();

class ToolListView {
public:
    explicit ToolListView(ViewHost& host) : host_(host) {}

    // The list, hidden, as a child of parent.
    void Create(HWND parent);
    void ApplyFonts();
    void Move(int x, int y, int width, int height);
    void Show(bool visible);
    bool Visible() const;

    // Everything again from the model: the number of rows, the column captions, the
    // selection and the sort arrow.
    void RefillList();
    // Only the number of rows, while a command adds or removes them.
    void AppendNewRows();
    // The model's selection into the list, after the select buttons changed it.
    void PushSelection();

    bool OnNotify(const NMHDR& header, LRESULT& result);
    bool OnContextMenu(HWND control, POINT screen);
    bool OnCommand(int id);

    HWND List() const { return list_; }

    // What the view on show does with its rows: the column sort (the model's sort by default)
    // and the menu's and the Delete key's deletion.
    std::function<void(const ListColumnSort&)> sortRows;
    std::function<void()> deleteSelected;

private:
    void ReadSelection();
    void ShowSortArrow();
    void SetColumns();
    std::optional<std::size_t> FocusedRow() const;
    void OpenFocusedInExplorer();

    ViewHost& host_;
    HWND list_ = nullptr;
    std::array<std::string, kToolColumnCount> shownColumns_;
    bool columnsSizedByUser_ = false;
    int sharedWidth_ = 0;  // the width the columns were last shared out of
    bool sorted_ = false;   // a column was clicked: its header shows the direction
    bool syncing_ = false;  // the view itself changes the selection: no notification counts
};

}  // namespace kestrover::gui
