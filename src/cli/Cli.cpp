#include "cli/Cli.h"

#include "model/Messages.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "shell/DisplayLanguage.h"
#include "shell/UCore.h"
#include "shell/Version.h"

#include <charconv>
#include <cstdio>
#include <ostream>

namespace vk6 {
namespace {

constexpr const char* kUsage =
    "usage: vk6 [--lang ja|en] COMMAND ...\n"
    "  vk6 new OUT.VK6          write the start-up configuration\n"
    "  vk6 sheet FILE [CAT]     the data sheet (category 1..18, or all) as tab-separated text\n"
    "  vk6 version              the program version\n";

int Usage(std::ostream& err, const std::string& problem)
{
    if (!problem.empty())
        err << "vk6: " << problem << "\n";
    err << kUsage;
    return CliCannotRun;
}

int FileError(std::ostream& err)
{
    err << kFileErrorText.in(DisplayLanguage()) << "\n";
    return CliCannotRun;
}

bool ParseInt(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// The stored value as it sits in the image: the integer of the word or bit field, or the float.
std::string StoredValueText(const ConfigImage& image, const ParameterDef& def)
{
    if (def.storageType == StorageFloat) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(StoredFloat(image, def)));
        return buf;
    }
    return std::to_string(RawValue(image, def));
}

int CommandNew(const std::vector<std::string>& args, std::ostream& err)
{
    if (args.size() != 1)
        return Usage(err, "new takes one file name");
    TCore core;
    if (!core.save(args[0]))
        return FileError(err);
    return CliDone;
}

int CommandSheet(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty() || args.size() > 2)
        return Usage(err, "sheet takes a file name and an optional category");
    int only = 0;
    if (args.size() == 2 && (!ParseInt(args[1], only) || only < 1 || only > kCategoryCount))
        return Usage(err, "the category is a number from 1 to 18");

    TCore core;
    if (!core.load(args[0]))
        return FileError(err);

    const Language lang = DisplayLanguage();
    for (int c = 1; c <= kCategoryCount; ++c) {
        if (only != 0 && c != only)
            continue;
        const CategoryDef* cat = CategoryRow(c);
        out << "[" << c << "]\t" << cat->name(lang) << "\n";
        for (const ParameterDef& def : Catalogue()) {
            if (def.category != c)
                continue;
            out << def.instance << '\t' << def.item << '\t' << def.code << '\t' << def.name(lang)
                << '\t' << StoredValueText(core.image(), def) << "\n";
        }
    }
    return CliDone;
}

} // namespace

int RunCli(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err)
{
    DecideDisplayLanguage();

    // The global option may stand anywhere on the line.
    std::vector<std::string> args;
    for (std::size_t k = 0; k < argsIn.size(); ++k) {
        if (argsIn[k] == "--lang") {
            if (k + 1 >= argsIn.size() || (argsIn[k + 1] != "ja" && argsIn[k + 1] != "en"))
                return Usage(err, "--lang takes ja or en");
            SetDisplayLanguage(argsIn[k + 1] == "ja" ? Language::Japanese : Language::English);
            ++k;
        } else {
            args.push_back(argsIn[k]);
        }
    }
    if (args.empty())
        return Usage(err, "");

    const std::string command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "new")
        return CommandNew(rest, err);
    if (command == "sheet")
        return CommandSheet(rest, out, err);
    if (command == "version") {
        out << ProgramVersion() << "\n";
        return CliDone;
    }
    if (command == "help" || command == "--help" || command == "-h") {
        out << kUsage;
        return CliDone;
    }
    return Usage(err, "unknown command '" + command + "'");
}

} // namespace vk6
