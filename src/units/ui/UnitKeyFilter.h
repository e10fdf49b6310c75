#pragma once

#include <QObject>

#include <functional>

namespace vk6 {

// Discards the typed characters a cell of the unit dialog refuses before they reach the grid or
// the cell editor: `accepts` is asked for each printable character ('\0' for one outside ASCII).
// Keys that type nothing printable (Backspace, Enter, Tab, Escape, cursor movement, shortcuts)
// are left alone.
class UnitKeyFilter : public QObject {
public:
    UnitKeyFilter(QObject* parent, std::function<bool(char)> accepts);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(char)> m_accepts;
};

} // namespace vk6
