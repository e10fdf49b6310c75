#pragma once

#include "units/UnitDiff.h"

#include <QDialog>

#include <vector>

class QTableWidget;

namespace vk6 {

// What a write would change, as a table with headings: the code, the name, the value on the PC
// and the value in the instrument; a line above says what is compared.
class DifferencesDialog : public QDialog {
    Q_OBJECT
public:
    DifferencesDialog(const QString& heading, const std::vector<DifferenceRow>& rows,
                      QWidget* parent);
    // With other headings for the two value columns (what was written, what was read back).
    DifferencesDialog(const QString& heading, const std::vector<DifferenceRow>& rows,
                      const QString& oursHeading, const QString& theirsHeading, QWidget* parent);

    QTableWidget* table() const { return m_table; }

private:
    QTableWidget* m_table;
};

} // namespace vk6
