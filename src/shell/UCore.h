#pragma once

#include "comm/Transfer.h"
#include "model/ConfigImage.h"
#include "model/ValueMenu.h"
#include "units/ComputationDefinition.h"

#include <functional>
#include <string>
#include <string_view>

// The single hidden service object of the program: it owns the configuration image, the port
// settings and the modified flag.

namespace vk6 {

class TCore {
public:
    // Port 1 and line setting 1, the catalogue index built, the modified flag clear, every
    // parameter at its default with input 1's range derived, and the design sheet's bypass count
    // at its start-up value.
    TCore();

    ConfigImage& image() { return m_image; }
    const ConfigImage& image() const { return m_image; }

    bool modified() const { return m_modified; }
    void setModified(bool on) { m_modified = on; }

    int portNumber() const { return m_portNumber; }
    void setPortNumber(int port) { m_portNumber = port; }
    int lineSetting() const { return m_lineSetting; }

    // The loader protocol on the serial port; the port number and line setting are copied into it
    // before every use.
    TProtocol& protocol();
    // The read/write sequences on this core's image and protocol; a valid read derives the unit
    // program and the design-sheet wiring.
    ConfigurationTransfer transfer(Language lang);

    // Open and Save of a project file; both clear the modified flag when they succeed and leave
    // everything as it was when they fail.
    bool load(const std::string& path);
    bool save(const std::string& path);

    // A committed grid edit: SetFromText on the image; an accepted edit sets the modified flag and
    // runs the parameter's follow-up. Returns whether the value was accepted.
    bool setFromText(int category, int instance, int item, std::string_view text);

    // Rebuilds the value menu for a cell and remembers the cell as the menu's target.
    const ValueMenu& buildValueMenu(int category, int instance, int item);
    const ValueMenu& valueMenu() const { return m_menu; }
    // A click on the menu entry with this value: sets the target parameter to it. Only enabled
    // entries of the current menu are accepted.
    bool chooseMenuValue(int value);

    // An edit as a user can make it: typed into the cell when the cell may be edited in place,
    // otherwise (trend assignments, AO/DO sources) only a value the cell's menu offers enabled.
    bool setValueAsUser(int category, int instance, int item, std::string_view text);

    // Exports of the data sheet in the display language, dated today.
    bool exportCsv(const std::string& path) const;
    bool exportHtml(const std::string& path) const;

    // What the value menus know of the units of the unit program.
    UnitMenuInfos unitMenuInfos() const;

    // The computation definitions the check, the budget and the derivation read: the built-in
    // table until loadDefinitionFile() has read the installed file.
    const ComputationDefinitionTable& definitions() const { return m_definitions; }
    // Loads the computation definition file from beside the executable or the share folder;
    // false when none can be opened (the program cannot go on).
    bool loadDefinitionFile();
    void setDefinitions(const ComputationDefinitionTable& table) { m_definitions = table; }

    // Recomputes everything derived from the unit records and wires the design sheet again (after
    // ResetDerived and the reset of the layout data when `afterEdit`).
    void deriveUnitProgram(bool afterEdit);
    // A new bypass count (0..5) for the design sheet: the wiring is done again from scratch.
    void rewireForBypass(int count);

    // The New command: 1 data sheet, 2 design sheet, 3 both. The modified flag is left alone.
    enum class NewChoice { DataSheet = 1, DesignSheet = 2, Both = 3 };
    void newConfiguration(NewChoice choice);
    // Empties the unit program and derives it again.
    void clearDesignSheet();

    // The current file name (without folder) shown in the data sheet's title: "Untitled"/"無題"
    // after New and at start-up.
    const std::string& currentFileName() const { return m_fileName; }
    void setCurrentFileName(const std::string& name) { m_fileName = name; }

    // Remaining computation time of the current configuration.
    int32_t remainingTime() const;

    // Called after the unit connections changed (an AO/DO source was set, the unit program was
    // cleared), for the design sheet to redraw.
    std::function<void()> onUnitConnectionsChanged;

private:
    void recomputeUnitConnections();

    TProtocol m_protocol;
    ConfigImage m_image;
    ComputationDefinitionTable m_definitions;
    std::string m_fileName;
    ValueMenu m_menu;
    int m_portNumber = 1;
    int m_lineSetting = 1;
    bool m_modified = false;
};

// The start-up configuration: all blocks zero, every parameter at its default, input 1's range
// derived, the bypass count at 5.
void MakeStartupImage(ConfigImage& image);

} // namespace vk6
