#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace vk6 {

// The formula selection list of the unit editor: every formula the definitions name, in number
// order, laid out in four columns. The list is filled once, when the dialog is made.
class TForm_Operation : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Operation(const QStringList& formulas, QWidget* parent = nullptr);

    // Selects item `index` (the first item when there is no such item) and gives the list the
    // keyboard.
    void select(int index);
    // The selected item, -1 when none is.
    int selectedIndex() const;
    QListWidget* list() const { return m_list; }

private:
    QListWidget* m_list = nullptr;
};

} // namespace vk6
