#pragma once

#include "model/FileStatus.h"
#include "model/Language.h"
#include "units/ComputationDefinition.h"

#include <optional>
#include <string>
#include <vector>

// The computation definition file "enzan.sys": 99 records of 64 bytes, the first 51 of each a
// computation definition.

namespace vk6 {

inline constexpr std::size_t kDefinitionFileRecordSize = 64;
inline constexpr std::size_t kDefinitionFileSize = kFormulaCount * kDefinitionFileRecordSize;
inline constexpr const char* kDefinitionFileName = "enzan.sys";

// The message (both languages) and caption when the file cannot be opened.
inline constexpr const char* kDefinitionFileErrorText = "ENZAN.SYS FILE OPEN ERROR";
inline constexpr const char* kDefinitionFileErrorCaption = "ERROR";

// kDefinitionFileErrorText, then the reason and the file of every place looked in.
std::string DefinitionFileErrorText(const std::vector<FileStatus>& failures, Language lang);

// The file contents for a table (the 13 bytes after each record are zero).
std::string DefinitionFileBytes(const ComputationDefinitionTable& table);

// How a read of the file ended: the number of records read, or why the file cannot be opened.
struct DefinitionFileRead {
    FileStatus status;
    int records = 0;
};

// Reads the file into `table`: each complete 64-byte record replaces its table record; records the
// file does not hold completely (a short file) keep what the table had. A file that cannot be
// opened (or is a folder or a device) changes nothing, nor does one that cannot be a definition
// file, said with the reason: longer than kDefinitionFileSize, a record whose name is not a formula
// name or whose terminal formats, output class or default values no formula has, or records none
// of which names a formula.
DefinitionFileRead LoadDefinitionFile(const std::string& path, ComputationDefinitionTable& table);

// Where the program looks for the file, in order: the folder of the executable, then the share
// folder beside its bin folder (../share/twpvk6), then the share folder of the configured install
// prefix. TWPVK6_ENZAN, when set, names the only file to try.
std::vector<std::string> DefinitionFileCandidates();

// The program's table: the built-in table overlaid with the first candidate file that opens; none,
// with why each candidate could not be opened, when no candidate opens.
struct InstalledDefinitions {
    std::optional<ComputationDefinitionTable> table;
    std::vector<FileStatus> failures; // only when there is no table
};
InstalledDefinitions
LoadInstalledDefinitions(const std::vector<std::string>& candidates = DefinitionFileCandidates());

} // namespace vk6
