/*
 * Feeds a fuzz input to TCore as a project file through one scratch file, then runs the cheap
 * views over the opened image. Initialize must run first: it loads the definitions and sets g_fd
 * and g_path, and OpenInput then reuses that file for every input by rewriting it in place.
 * OpenInput checks that an input of the wrong size is refused, then opens the padded or cut file
 * and returns the run options. GridTexts and CheapViews read the opened image and pass every
 * result to Use, which only adds to g_sink.
 */
#include "ProjectInput.h"

#include "datasheet/DataSheetTable.h"
#include "model/DisplayLanguage.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterValues.h"
#include "model/ProjectFile.h"
#include "model/ValueMenu.h"
#include "units/ComputationBudget.h"
#include "units/ConfigurationCheck.h"
#include "units/ConfigurationText.h"
#include "units/SignalCatalogue.h"
#include "units/TerminalFormat.h"
#include "units/UnitEditor.h"
#include "units/UnitRecord.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace vk6::fuzz {
namespace {

// Path that core.open reads; it is a /proc/self/fd path when the in-memory file could be made.
std::string g_path;
// Descriptor of the scratch file, kept open for the whole run; it is -1 until Initialize sets it.
int g_fd = -1;
// Running total of text lengths and counts; it is never read here and only gives each result a
// use.
std::size_t g_sink = 0;

void RemoveScratch()
{
    // A /proc path names the in-memory file, which has no directory entry to unlink, so only a
    // mkstemp file is removed.
    if (!g_path.empty() && g_path.rfind("/proc/", 0) != 0)
        ::unlink(g_path.c_str());
}

// Replaces the contents of the scratch file.
void WriteScratch(const uint8_t* data, std::size_t size)
{
    // Truncating first matters when the new input is shorter, because pwrite alone would leave the
    // old tail after it. Any failure aborts rather than open a half-written file as the input.
    if (::ftruncate(g_fd, 0) != 0 || ::pwrite(g_fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("fuzz: scratch file");
        std::abort();
    }
}

// What `vk6 units` prints for one unit.
void UnitLine(const ConfigImage& image, const ComputationDefinitionTable& defs,
              const UnitFormulas& formulas, int n)
{
    const UnitView u(image, n);
    Use(FormulaLabel(defs, u.formula()));
    for (int t = 0; t < kTerminalCount; ++t) {
        const int16_t source = u.source(t);
        Use(SignalLabel(source, formulas, defs));
        // A fixed-data terminal also shows its value, formatted by the code resolved from the
        // formula, the terminal and the unit's fixed P2 value.
        if (source == kFixedData)
            Use(FixedText(ResolvedFormatCode(defs, u.formula(), t, u.fixed(P2)), u.fixed(t)));
    }
}

} // namespace

void Initialize(TCore& core, const char* target)
{
    // A non-empty return is taken as the load's error text.
    if (!core.loadDefinitionFile().empty()) {
        std::fprintf(stderr, "%s: enzan.sys is not beside the executable\n", target);
        std::abort();
    }
    // A file in memory, opened by its /proc path: a file on disk costs milliseconds an input.
    g_fd = ::memfd_create("vk6-fuzz", 0);
    if (g_fd >= 0) {
        g_path = "/proc/self/fd/" + std::to_string(g_fd);
        return;
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vk6-fuzz-XXXXXX";
    // mkstemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy of the
    // pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    g_fd = ::mkstemp(name.data());
    if (g_fd < 0) {
        std::perror("fuzz: mkstemp");
        std::abort();
    }
    g_path = name.data();
    std::atexit(RemoveScratch);
}

RunOptions OpenInput(TCore& core, const uint8_t* data, std::size_t size)
{
    // A file of another size is refused, and the image stays as it was.
    if (size != kProjectFileSize) {
        // The snapshot is taken before the open, so a refusal that still altered the image is
        // caught as well.
        const ProjectBytes before = ToProjectBytes(core.image());
        WriteScratch(data, size);
        if (core.open(g_path) || ToProjectBytes(core.image()) != before) {
            std::fprintf(stderr, "a file of %zu bytes was taken\n", size);
            std::abort();
        }
    }

    std::vector<uint8_t> file(kProjectFileSize, 0);
    std::copy_n(data, std::min(size, kProjectFileSize), file.begin());
    // The byte right after the file's bytes is the run byte; without it every option is 0, which
    // means English and no bypass.
    const uint8_t options = size > kProjectFileSize ? data[kProjectFileSize] : 0;
    RunOptions run;
    run.lang = options & 1 ? Language::Japanese : Language::English;
    // Bits 1..3 give 0..7, folded to 0..5. For example, 0x0B gives Japanese and (0x0B >> 1) & 7 =
    // 5, while 0x0D gives Japanese and 6 % 6 = 0.
    run.bypass = (options >> 1 & 7) % 6;

    WriteScratch(file.data(), file.size());
    // The padded file always has the exact size, so a refusal here aborts.
    if (!core.open(g_path)) {
        std::fprintf(stderr, "fuzz: the scratch file was refused\n");
        std::abort();
    }
    SetDisplayLanguage(run.lang);
    return run;
}

void Use(const std::string& text)
{
    g_sink += text.size();
}

void Use(std::size_t value)
{
    g_sink += value;
}

void GridTexts(const ConfigImage& image, Language lang)
{
    // Categories are numbered from 1, and kCategoryCount itself is included.
    for (int c = 1; c <= kCategoryCount; ++c) {
        const DataSheetCategory sheet = BuildDataSheetCategory(image, c, lang);
        for (const std::string& title : sheet.titles)
            Use(title);
        for (const DataSheetRow& row : sheet.rows)
            for (const std::string& value : row.values)
                Use(value);
    }
}

void CheapViews(TCore& core, Language lang)
{
    const ConfigImage& image = core.image();
    const ComputationDefinitionTable& defs = core.definitions();
    const UnitMenuInfos infos = core.unitMenuInfos();
    ForEach([&](const ParameterDef& def) {
        Use(HintText(image, def.category, def.instance, def.item, lang));
        const ValueMenu menu =
            BuildValueMenu(image, def.category, def.instance, def.item, lang, infos);
        Use(menu.items.size());
    });

    const UnitFormulas formulas = UnitFormulasOf(image);
    // Units are numbered 1..kUnitCount, and only registered ones are listed.
    for (int n = 1; n <= static_cast<int>(kUnitCount); ++n)
        if (UnitView(image, n).registered())
            UnitLine(image, defs, formulas, n);

    UnitEditorModel editor(lang, defs);
    // Position 0 gives the editor's first view.
    editor.showForPosition(image, 0);
    for (int t = 0; t < kTerminalCount; ++t)
        Use(editor.terminalRow(t).setting);

    const CheckResult check = RunConfigurationCheck(image, defs, lang);
    for (const std::string& line : check.lines)
        Use(WithoutTags(line));
    Use(RemainingTimeText(core.remainingTime(), lang));
    Use(ConfigurationText(image, defs, lang).size());
}

} // namespace vk6::fuzz
