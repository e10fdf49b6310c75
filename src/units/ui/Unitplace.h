#pragma once

#include <QDialog>
#include <QList>

class QListWidget;

namespace vk6 {

// The display position list of the unit editor: the positions a unit may take, in five columns.
// The list is filled anew every time it is shown.
class TForm_ShowPlace : public QDialog {
    Q_OBJECT
public:
    explicit TForm_ShowPlace(QWidget* parent = nullptr);

    // Lists `positions` in this order, selects the first and gives the list the keyboard.
    void setPositions(const QList<int>& positions);
    // The selected position, 0 when none is.
    int chosenPosition() const;
    QListWidget* list() const { return m_list; }

private:
    QListWidget* m_list = nullptr;
};

} // namespace vk6
