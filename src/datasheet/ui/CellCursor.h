#pragma once

namespace vk6 {

// The data sheet's cursor as the sheet's helpers (the search field, the comparison) move it: the
// cell it is on, and going to a cell, which the sheet scrolls to and frames.
class CellCursor {
public:
    virtual ~CellCursor() = default;
    // The cell of the current index; false when it is on no parameter.
    virtual bool currentCell(int& category, int& instance, int& item) const = 0;
    virtual void goToCell(int category, int instance, int item) = 0;
};

} // namespace vk6
