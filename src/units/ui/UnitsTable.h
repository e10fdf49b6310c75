#pragma once

#include <QObject>

#include <functional>

namespace vk6 {

class EditorTable;
class UnitEditorModel;

// The units grid's table: rows 0..49 are units 1..50; columns: unit number (fixed), formula,
// display position (typed in).
EditorTable* NewUnitsTable(UnitEditorModel& editor, std::function<void()> edited, QObject* parent);

} // namespace vk6
