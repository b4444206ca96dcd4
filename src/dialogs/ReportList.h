#pragma once
// A list view in report view as the settings dialogs use it: three columns sized to the list,
// rows with a label, sub-item texts and a value, and the selection and focus asked in row
// indices. It borrows the control; the dialog owns it.

#include "platform/user/Window.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class ReportList {
public:
    ReportList() = default;
    explicit ReportList(win::HWND list) : hwnd(list) {}

    win::HWND GetHwnd() const { return hwnd; }

    // Full-row selection and the columns: the first takes 60 per cent of the room a vertical scroll
    // bar leaves, the second 40 pixels at 96 dots per inch, the third the rest.
    void SetUpColumns(const std::array<const char16_t*, 3>& titles);

    int Count() const;
    // Where the row went: the list sorts itself by label.
    int Insert(std::u16string_view label, win::LPARAM value);
    // Setting the label (column 0) moves the row to where it now sorts.
    void SetText(int row, int column, std::u16string_view text);
    std::u16string GetText(int row, int column = 0) const;
    win::LPARAM GetValue(int row) const;
    void SetValue(int row, win::LPARAM value);
    void Delete(int row);
    void DeleteAll();
    // Off while many rows go in, so the list paints once at the end.
    void SetRedraw(bool on);

    std::vector<int> SelectedRows() const;
    // The row with the focus, or -1.
    int FocusedRow() const;
    // The row that has the focus and is selected, or -1.
    int FocusedSelectedRow() const;
    // The row under a point of the screen, or -1.
    int RowAt(win::POINT screen) const;
    // Scrolls the row into view and opens its label for editing.
    void EditLabel(int row);

private:
    win::HWND hwnd = nullptr;
};

} // namespace quillon
