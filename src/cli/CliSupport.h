#pragma once

#include "comm/InstrumentLink.h"
#include "model/Language.h"

#include <csignal>
#include <iosfwd>
#include <iterator>
#include <string>
#include <vector>

// What the commands of `vk6` share: loading and saving the project file with the file error
// text, reading numbers, and the handling of the interrupting signals. The command line's own;
// nothing outside src/cli includes it.

namespace vk6 {

class InstrumentSession;
class TCore;
struct ConfigImage;
struct FileStatus;

namespace cli {

// "FILE ERROR." with the reason and the file (or another program's lock); could not run.
int FileError(std::ostream& err, const FileStatus& status);

// A whole decimal number, nothing around it.
bool ParseInt(const std::string& text, int& value);

// Loads FILE into a fresh core; prints the file error when it cannot.
bool LoadInto(TCore& core, const std::string& path, std::ostream& err);

// Loads FILE to change it and save it over itself: no other program writes it until the save.
// Prints why it cannot (the file error, or another program changing the file).
bool LoadToChange(TCore& core, const std::string& path, std::ostream& err);

// For a command that shows or sends the file it loaded: a warning when it may be no VK62
// configuration (UnrecognizedFileWarning).
void WarnIfUnrecognized(const TCore& core, std::ostream& err);

// Saves the image to FILE; the exit status, with the reason printed when it could not.
int SaveTo(TCore& core, const std::string& path, std::ostream& err);

// Whether a transfer shows its progress on the error stream in this run (RunCli sets it).
void SetProgressShown(bool shown);
bool ProgressShown();

// Whether `s` ends with the lower-case `suffix`, in any case.
bool EndsWith(std::string s, const char* suffix);

// While it lives, Ctrl-C, a terminal that closes (SIGHUP) and a polite kill (SIGTERM) call
// `handler` instead of ending the program, so that a transfer or a trend ends between two
// requests as a cancel does and leaves the instrument released.
class InterruptSignals {
public:
    explicit InterruptSignals(void (*handler)(int));
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction m_previous[std::size(kSignals)]{};
};

// Which port the instrument commands open, from their options; false on a usage error.
// (CliInstrument.cpp)
bool PortOptions(const std::vector<std::string>& args, std::size_t from, InstrumentLink& link);
// The port for a command: the command line is its only user, so it is always free.
// (CliInstrument.cpp)
InstrumentLink::Lease TakePort(InstrumentLink& link);

// Identifies the instrument and reads its configuration in `session` as the read command does;
// true when the session holds a valid configuration as read (for its conclusion), else the reason
// is on `err`. (CliInstrument.cpp)
bool ReadInstrument(InstrumentSession& session, Language lang, std::ostream& info,
                    std::ostream& err);

// The history is turned off. (CliHistory.cpp)
std::string HistoryOffText(Language lang);

} // namespace cli
} // namespace vk6
