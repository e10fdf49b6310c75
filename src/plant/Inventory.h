#pragma once

#include "model/FileStatus.h"
#include "model/Language.h"

#include <string>
#include <string_view>
#include <vector>

// A plant's inventory of instruments: a UTF-8 CSV file, easy to keep in git beside the history,
// whose first line names the columns
//   name,group,device,line,state,comment
// and then one instrument a line: its tag (unique, also as a file name: "TIC-101"), its group
// (area or site), the device it is reached on (/dev/..., tcp://HOST:PORT, rfc2217://HOST:PORT),
// the line setting when not the default (1..4; empty for the default), its state ("up", or
// anything else, such as "down", to leave it out of an audit) and a comment. Fields holding a
// comma, a quote or a line break are quoted as CSV quotes them. Empty lines and lines starting
// with '#' are passed over. A line that cannot be an instrument is reported by its number and
// left out; so is a second instrument of a name already listed.

namespace vk6 {

// Whether `name` can name an instrument: not empty, and usable as a file name (no '/', no control
// characters, not "." or ".."), since its approved configuration is kept under it.
bool IsInstrumentName(const std::string& name);

struct InventoryEntry {
    std::string name;
    std::string group;
    std::string device;
    int line = 0; // the line setting, 1..4; 0 for the default
    std::string state;
    std::string comment;
    int lineNumber = 0; // where it stands in the file (1 is the header)
    // Whether an audit reads it.
    bool up() const;
};

// A line of the file that was left out, and why (in the display language).
struct InventoryProblem {
    int lineNumber = 0;
    std::string text;
};

struct Inventory {
    std::vector<InventoryEntry> instruments;
    std::vector<InventoryProblem> problems;
};

// The largest inventory file read (a plant of many thousand instruments is far smaller).
inline constexpr std::int64_t kMaxInventoryBytes = 16 * 1024 * 1024;

Inventory ParseInventory(std::string_view text, Language lang);
// The file as CSV text, header first; the fields quoted where they need it.
std::string InventoryText(const std::vector<InventoryEntry>& instruments);

// Reads and parses the file at `path` (refused when it cannot be read or is larger than
// kMaxInventoryBytes).
FileStatus LoadInventory(const std::string& path, Language lang, Inventory& inventory);
// Writes the instruments to `path`, atomically.
FileStatus SaveInventory(const std::string& path, const std::vector<InventoryEntry>& instruments);

} // namespace vk6
