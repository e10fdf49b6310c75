#pragma once

#include "model/ConfigImage.h"
#include "model/ValueMenu.h"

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

    // Called after the unit connections changed (an AO/DO source was set), for the design sheet
    // to redraw.
    std::function<void()> onUnitConnectionsChanged;

private:
    void recomputeUnitConnections();

    ConfigImage m_image;
    ValueMenu m_menu;
    int m_portNumber = 1;
    int m_lineSetting = 1;
    bool m_modified = false;
};

// The start-up configuration: all blocks zero, every parameter at its default, input 1's range
// derived, the bypass count at 5.
void MakeStartupImage(ConfigImage& image);

} // namespace vk6
