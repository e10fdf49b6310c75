#pragma once

#include <QObject>

#include <functional>

namespace vk6 {

class EditorTable;
class UnitEditorModel;

// The terminal grid's table: rows 0..3 are the terminals H1, H2, P1, P2 of the selected unit;
// columns: terminal name and data format (fixed), setting data, fixed data (typed in).
EditorTable* NewTerminalsTable(UnitEditorModel& editor, std::function<void()> edited,
                               QObject* parent);

} // namespace vk6
