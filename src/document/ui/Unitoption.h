#pragma once

#include "model/TypeSetting.h"

#include <QDialog>

#include <optional>

namespace vk6 {

// The type setting dialog: control output and communication interface, preselected from the
// image's Id-01/Id-02 (no item for an unknown value).
class TFormOption : public QDialog {
    Q_OBJECT
public:
    TFormOption(const TypeSelection& current, QWidget* parent = nullptr);
    TypeSelection selection() const;

private:
    struct Private;
    Private* d;
};

// Shows the dialog preselected with `current`; the choice when OK was pressed, nothing when the
// dialog was cancelled.
std::optional<TypeSelection> AskTypeSetting(const TypeSelection& current, QWidget* parent);

} // namespace vk6
