/*
 * Holds helpers shared by the commands: a run-wide flag for progress display, the file error
 * report that returns CliCannotRun, strict integer parsing, loading and saving through the core
 * with the reason printed, and a suffix test that ignores case.
 */
#include "cli/CliSupport.h"

#include "cli/CliStatus.h"

#include "document/UCore.h"
#include "model/DisplayLanguage.h"
#include "model/FileStatus.h"
#include "model/ProjectFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ostream>

namespace vk6::cli {
namespace {

// Progress is shown until SetProgressShown turns it off.
bool g_progressShown = true;

} // namespace

void SetProgressShown(bool shown)
{
    g_progressShown = shown;
}

bool ProgressShown()
{
    return g_progressShown;
}

int FileError(std::ostream& err, const FileStatus& status)
{
    err << FileErrorText(status, DisplayLanguage()) << "\n";
    return CliCannotRun;
}

bool ParseInt(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // All of the text must be digits: "12" gives 12, but "12a", " 12", "+12", an empty string and
    // out-of-range values give false.
    return ec == std::errc() && ptr == end && !text.empty();
}

bool LoadInto(TCore& core, const std::string& path, std::ostream& err)
{
    const FileStatus opened = core.open(path);
    // The status FileError returns is dropped; the result comes from opened.ok().
    if (!opened)
        FileError(err, opened);
    return opened.ok();
}

bool LoadToChange(TCore& core, const std::string& path, std::ostream& err)
{
    const FileStatus opened = core.openToChange(path);
    if (!opened)
        FileError(err, opened);
    return opened.ok();
}

void WarnIfUnrecognized(const TCore& core, std::ostream& err)
{
    if (const std::string warning = UnrecognizedFileWarning(core.image(), DisplayLanguage());
        !warning.empty())
        err << "vk6: " << warning << "\n";
}

int SaveTo(TCore& core, const std::string& path, std::ostream& err)
{
    const FileStatus saved = core.saveFile(path);
    return saved ? CliDone : FileError(err, saved);
}

bool EndsWith(std::string s, const char* suffix)
{
    // Only `s` is lowered, so "OUT.VK6" matches ".vk6" but would never match ".VK6".
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string tail(suffix);
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace vk6::cli
