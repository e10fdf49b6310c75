#pragma once

#include <QAbstractTableModel>

#include <functional>

namespace vk6 {

class UnitEditorModel;

// A grid's table of the unit dialog over the editor's working copy: `edited` runs after each
// typed change. UnitsTable and TerminalsTable are the two.
class EditorTable : public QAbstractTableModel {
public:
    EditorTable(UnitEditorModel& editor, std::function<void()> edited, QObject* parent);

    // Every cell shown again from the working copy.
    void refresh();
    // No more follow-ups once the dialog is going away.
    void detach();

protected:
    // A row's text is red for a unit or terminal in error, else black.
    static QVariant RowColour(bool red);
    // A cell that can be changed has the window's background, one that cannot the buttons'.
    static QVariant CellBackground(bool active);

    UnitEditorModel& m_editor;
    std::function<void()> m_edited;
};

} // namespace vk6
