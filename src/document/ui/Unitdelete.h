#pragma once

#include <QDialog>

namespace vk6 {

// The initialize dialog of the New command: data sheet (1), design sheet (2) or both (3).
class TFormUnitDelete : public QDialog {
    Q_OBJECT
public:
    explicit TFormUnitDelete(QWidget* parent = nullptr);
    // Each showing starts with the first item selected and OK focused.
    int choice() const; // 1..3
    void setChoice(int choice);
    int exec() override;

private:
    struct Private;
    Private* d;
};

} // namespace vk6
