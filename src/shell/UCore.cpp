/*
 * Implements TCore, which routes every edit, load, save, export and transfer through one
 * configuration image, together with its computation definitions, port settings and modified flag.
 * An accepted edit that SetFromText reports as StoredSource runs deriveUnitProgram(true). That
 * recomputes the derived unit data, routes all connections again and then calls
 * onUnitConnectionsChanged. Value menus are built for one cell and remembered in m_menu, so
 * chooseMenuValue always writes to the cell of the menu built last.
 */
#include "shell/UCore.h"

#include "datasheet/DataSheetExport.h"
#include "designsheet/DefinitionFile.h"
#include "designsheet/Routing.h"
#include "model/Initialization.h"
#include "model/Messages.h"
#include "model/NumberText.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/ParameterValues.h"
#include "model/ProjectFile.h"
#include "shell/DisplayLanguage.h"
#include "units/ComputationBudget.h"
#include "units/UnitDerivation.h"
#include "units/UnitProgramClear.h"

namespace vk6 {

void MakeStartupImage(ConfigImage& image)
{
    image.clear();
    image.setBypassCount(kStartupBypassCount);
    ApplyStartupDefaults(image);
}

TCore::TCore() : m_definitions(BuiltInDefinitions())
{
    m_portNumber = 1;
    m_lineSetting = 1;
    Index(); // builds the catalogue lookup index
    m_modified = false;
    MakeStartupImage(m_image);
    // The caption is taken in the language current at construction, so the display language must
    // be decided before a TCore is built, or the name stays English.
    m_fileName = kUntitledText.in(DisplayLanguage());
}

bool TCore::load(const std::string& path)
{
    // The modified flag is cleared only after a successful load; on failure it keeps its value.
    if (!LoadProject(m_image, path))
        return false;
    m_modified = false;
    return true;
}

bool TCore::save(const std::string& path)
{
    if (!SaveProject(m_image, path))
        return false;
    m_modified = false;
    return true;
}

bool TCore::setFromText(int category, int instance, int item, std::string_view text)
{
    const EditResult result = SetFromText(m_image, category, instance, item, text);
    if (result == EditResult::Rejected)
        return false;
    m_modified = true;
    // Only a StoredSource edit rebuilds the unit program, with the derived data and layout reset
    // first; other accepted edits only set the modified flag.
    if (result == EditResult::StoredSource)
        recomputeUnitConnections();
    return true;
}

const ValueMenu& TCore::buildValueMenu(int category, int instance, int item)
{
    ValueMenu menu =
        BuildValueMenu(m_image, category, instance, item, DisplayLanguage(), unitMenuInfos());
    // A cell without a menu keeps the previous target; its empty menu offers nothing to click.
    if (menu.items.empty()) {
        m_menu.items.clear();
        return m_menu;
    }
    m_menu = std::move(menu);
    return m_menu;
}

bool TCore::chooseMenuValue(int value)
{
    // The value is checked against the menu built last and written to that menu's cell, whatever
    // cell the caller has in mind.
    if (!FindMenuValue(m_menu, value))
        return false;
    return setFromText(m_menu.category, m_menu.instance, m_menu.item, std::to_string(value));
}

bool TCore::setValueAsUser(int category, int instance, int item, std::string_view text)
{
    const ParameterDef* def = Find(category, instance, item);
    if (!def)
        return false;
    // A cell editable in place takes the typed text. A menu-only cell must go through its menu.
    // Any other cell refuses a user edit.
    if (EditableInPlace(m_image, *def))
        return setFromText(category, instance, item, text);
    if (!IsMenuOnly(*def))
        return false;
    // Rebuilt for this very cell first, so the choice is checked against its own entries rather
    // than a menu left over from another cell.
    buildValueMenu(category, instance, item);
    const auto value = ParseInteger(text);
    // The value must fit a signed 16-bit integer before it is narrowed to int; for example,
    // "40000" is refused here.
    if (!value || *value < INT16_MIN || *value > INT16_MAX)
        return false;
    return chooseMenuValue(static_cast<int>(*value));
}

bool TCore::exportCsv(const std::string& path) const
{
    return ExportCsv(m_image, DisplayLanguage(), path, ShortDateToday());
}

bool TCore::exportHtml(const std::string& path) const
{
    return ExportHtml(m_image, DisplayLanguage(), path, ShortDateToday());
}

UnitMenuInfos TCore::unitMenuInfos() const
{
    return DescribeUnitsForMenus(m_image, BuiltInDefinitions());
}

bool TCore::loadDefinitionFile()
{
    const auto table = LoadInstalledDefinitions();
    if (!table)
        return false;
    // When no file loads, the table in use is left unchanged.
    m_definitions = *table;
    return true;
}

void TCore::deriveUnitProgram(bool afterEdit)
{
    // With afterEdit the derived values and layout data are reset first. A transfer read and
    // clearDesignSheet pass false.
    if (afterEdit) {
        ResetDerived(m_image);
        ResetLayoutData(m_image);
    }
    DeriveUnitProgram(m_image, m_definitions);
    RouteAllConnections(m_image);
    if (onUnitConnectionsChanged)
        onUnitConnectionsChanged();
}

TProtocol& TCore::protocol()
{
    // The settings are copied in on every call, so a port changed with setPortNumber takes effect
    // on the next use without further steps.
    m_protocol.setPortNumber(m_portNumber);
    m_protocol.setCommunicationMode(m_lineSetting);
    return m_protocol;
}

ConfigurationTransfer TCore::transfer(Language lang)
{
    // The callback captures this and derives on the core's own image, ignoring the image it is
    // handed, so the returned transfer must not outlive this TCore.
    return ConfigurationTransfer(protocol(), m_image, lang,
                                 [this](ConfigImage&) { deriveUnitProgram(false); });
}

void TCore::rewireForBypass(int count)
{
    // Nothing is derived again here; the wiring is redone for the new count and the listener is
    // told.
    RewireForBypass(m_image, count);
    if (onUnitConnectionsChanged)
        onUnitConnectionsChanged();
}

void TCore::clearDesignSheet()
{
    ClearUnitProgram(m_image);
    deriveUnitProgram(false);
}

void TCore::newConfiguration(NewChoice choice)
{
    // No choice touches m_modified; only DesignSheet clears the trend unit assignments.
    switch (choice) {
    case NewChoice::DataSheet: InitializeDataSheet(m_image); break;
    case NewChoice::DesignSheet:
        ClearTrendUnitAssignments(m_image);
        clearDesignSheet();
        break;
    case NewChoice::Both:
        InitializeDataSheet(m_image);
        clearDesignSheet();
        break;
    }
}

int32_t TCore::remainingTime() const
{
    return ComputeRemainingTime(m_image, m_definitions);
}

void TCore::recomputeUnitConnections()
{
    deriveUnitProgram(true);
}

} // namespace vk6
