#pragma once

#include <QDialog>

#include <memory>

namespace vk6 {

class TCore;
class TForm_Operation;
class TForm_ShowPlace;
class UnitEditorModel;

// The unit register/edit dialog: the units grid (formula and display position of units 1..50),
// the terminal grid of the selected unit (data format, setting data, fixed data of H1, H2, P1,
// P2) with its signal and fixed-data menus, the unit commands, undo and redo, OK, Cancel and
// Apply, and two status panels describing the selected cell. It is a view of a UnitEditorModel,
// which holds the working copy and decides everything; OK and Apply hand the working copy to the
// core, whose change signal brings every other window up to date.
class TFormRegistration : public QDialog {
    Q_OBJECT
public:
    explicit TFormRegistration(TCore& core, QWidget* parent = nullptr);
    ~TFormRegistration() override;

    // Loads the working copy from the configuration and selects the unit at display position
    // `position` (0: the first unit; a free position goes to the first unit without a formula),
    // with the units grid taking the keyboard.
    void loadForPosition(int position);
    // loadForPosition(), then the dialog shown modally. Returns the dialog's result.
    int showForPosition(int position);

    const UnitEditorModel& editor() const;
    TForm_Operation* formulaDialog() const;
    TForm_ShowPlace* positionDialog() const;

public slots:
    // Cancel, Escape and the close box: asks first when there are unapplied edits.
    void reject() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vk6
