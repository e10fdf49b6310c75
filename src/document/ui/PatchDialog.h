#pragma once

#include "document/ConfigurationPatch.h"
#include "model/ConfigImage.h"

#include <QDialog>
#include <QString>

#include <string>

class QLabel;
class QPushButton;
class QTableView;

namespace vk6 {

class PatchLinesModel;
class TCore;

// Edit > "Apply changes from file...": the lines of a patch (document/ConfigurationPatch.h) against
// the configuration, one row a line with its number, its text and what becomes of it. The lines
// that hold are ticked; lines that were refused or could not be read are unticked, cannot be
// ticked and say why. Unticking a line (a click, or Space on the selected rows) works the preview
// out again from the ticked lines alone, as ApplyPatch gives it, so a line that only held with
// another one then says why it does not. Apply (Alt+A) takes the ticked lines that hold into the
// configuration as one step of the history and closes; it is disabled while none does. Cancel
// changes nothing.
class PatchDialog : public QDialog {
    Q_OBJECT
public:
    // The columns of the list: the tick and the line's number, its text, what becomes of it.
    enum Column { LineColumn, TextColumn, StatusColumn, ColumnCount };

    // `patch`: the file's contents; `fileName`: its name, for the title and the history step.
    PatchDialog(TCore& core, const std::string& patch, const QString& fileName, QWidget* parent);
    ~PatchDialog() override;

    QTableView* table() const { return m_table; }
    QLabel* summary() const { return m_summary; }
    // The current line's status, whole ("Line 8: refused: ...").
    QLabel* detail() const { return m_detail; }
    QPushButton* applyButton() const { return m_apply; }
    // What Apply takes into the configuration: the start with the ticked lines that hold.
    const ConfigImage& preview() const { return m_preview; }
    // The name of the step Apply adds to the history.
    QString stepName() const { return m_step; }

    // Takes the preview into the configuration as one step (nothing when it changes nothing) and
    // closes the dialog as accepted; does nothing while no ticked line holds.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ApplyPatch again over the ticked lines, the rows' statuses, the summary and Apply.
    void recompute();
    // Space: the selected rows (the current one at least) ticked or unticked together, as the
    // current row is not.
    void toggleSelected();
    void fitToContents();
    // The current row's status in full under the list.
    void showDetail();

    TCore& m_core;
    ConfigImage m_start;
    ConfigImage m_preview;
    QString m_step;
    PatchLinesModel* m_model;
    QTableView* m_table;
    QLabel* m_detail;
    QLabel* m_summary;
    QPushButton* m_apply;
    bool m_anythingToApply = false;
};

} // namespace vk6
