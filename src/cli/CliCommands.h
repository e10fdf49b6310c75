#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The commands of `vk6` by group, each group in a file of its own. A command takes the words
// after its name and returns its exit status (CliStatus); usage errors print the command's usage.

namespace vk6 {

class InstrumentLink;
class TCore;

namespace cli {

// A project file's parameters and its documents (CliDocuments.cpp).
int CommandNew(const std::vector<std::string>& args, TCore& core, std::ostream& err);
int CommandSheet(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                 std::ostream& err);
int CommandCell(const std::vector<std::string>& args, bool hint, TCore& core, std::ostream& out,
                std::ostream& err);
int CommandSet(const std::vector<std::string>& args, TCore& core, std::ostream& out,
               std::ostream& err);
int CommandExport(const std::vector<std::string>& args, TCore& core, std::ostream& err);
int CommandCheck(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                 std::ostream& err);
int CommandDiff(const std::vector<std::string>& args, TCore& core, InstrumentLink& link,
                std::ostream& out, std::ostream& err);
int CommandTextconv(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                    std::ostream& err);
int CommandRender(const std::vector<std::string>& args, TCore& core, std::ostream& err);
int CommandPdf(const std::string& command, const std::vector<std::string>& args, TCore& core,
               std::ostream& err);

// The unit program (CliUnits.cpp).
int CommandUnits(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                 std::ostream& err);
int CommandBudget(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                  std::ostream& err);
int CommandUnit(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                std::ostream& err);
int CommandXref(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                std::ostream& err);

// The instrument over the port (CliInstrument.cpp).
int CommandIdentify(const std::vector<std::string>& args, TCore& core, InstrumentLink& link,
                    std::ostream& out, std::ostream& err);
int CommandRead(const std::vector<std::string>& args, TCore& core, InstrumentLink& link,
                std::ostream& out, std::ostream& err);
int CommandWrite(const std::vector<std::string>& args, TCore& core, InstrumentLink& link,
                 std::ostream& out, std::ostream& err);

// Changes as text applied to a project file (CliPatch.cpp).
int CommandApply(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                 std::ostream& err);

// The history of configurations (CliHistory.cpp).
int CommandHistory(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                   std::ostream& err);
int CommandBackup(const std::vector<std::string>& args, TCore& core, InstrumentLink& link,
                  std::ostream& out, std::ostream& err);

// A plant's instruments (CliPlant.cpp).
int CommandApprove(const std::vector<std::string>& args, TCore& core, std::ostream& out,
                   std::ostream& err);

// The trend signals and the records (CliTrend.cpp).
int CommandTrend(const std::vector<std::string>& argsIn, InstrumentLink& link, std::ostream& out,
                 std::ostream& err);
int CommandRecords(const std::vector<std::string>& args, InstrumentLink& link, std::ostream& out,
                   std::ostream& err);

} // namespace cli
} // namespace vk6
