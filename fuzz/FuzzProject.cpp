// A project file from anywhere, through everything the program and `vk6` do with an opened file:
// the open itself (a file of the wrong size is refused and changes nothing), the CSV and HTML
// texts (every data-sheet cell) in the file's code page, every cell's hint and value menu, the
// unit listing, the unit editor's first view, the configuration check, the remaining time, the
// check a read applies to instrument data, the design sheet before and after a new bypass count,
// and the breakpoint graphs.
//
// Input: the file's 13398 bytes (a shorter input is padded with zeros, a longer one cut); one more
// byte, when there, chooses the run: bit 0 Japanese texts, bits 1..3 the bypass count (modulo 6).

#include "comm/Transfer.h"
#include "datasheet/BreakpointGraph.h"
#include "datasheet/DataSheetExport.h"
#include "datasheet/DataSheetTable.h"
#include "designsheet/DesignSheetRenderer.h"
#include "model/DisplayLanguage.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterValues.h"
#include "model/ProjectFile.h"
#include "model/TextEncoding.h"
#include "model/ValueMenu.h"
#include "shell/UCore.h"
#include "units/ComputationBudget.h"
#include "units/ConfigurationCheck.h"
#include "units/SignalCatalogue.h"
#include "units/TerminalFormat.h"
#include "units/UnitDerivation.h"
#include "units/UnitEditor.h"
#include "units/UnitRecord.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace vk6;

struct Harness {
    TCore core;
    std::string path;
    int fd = -1;
    std::string date;
};

Harness* g_harness = nullptr;

void RemoveFile()
{
    if (g_harness)
        ::unlink(g_harness->path.c_str());
}

// Replaces the contents of the scratch file.
void WriteScratch(const uint8_t* data, std::size_t size)
{
    Harness& h = *g_harness;
    if (::ftruncate(h.fd, 0) != 0 || ::pwrite(h.fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("fuzz_project: scratch file");
        std::abort();
    }
}

// Keeps the optimiser from dropping a result.
std::size_t g_sink = 0;
void Use(const std::string& text)
{
    g_sink += text.size();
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
        if (source == kFixedData)
            Use(FixedText(ResolvedFormatCode(defs, u.formula(), t, u.fixed(P2)), u.fixed(t)));
    }
}

// The views of the program on the current image.
void Views(TCore& core, Language lang)
{
    const ConfigImage& image = core.image();
    const ComputationDefinitionTable& defs = core.definitions();

    // Both texts hold every category's cells as the grid shows them.
    Use(EncodeForFile(DataSheetCsv(image, lang, g_harness->date), lang));
    Use(EncodeForFile(DataSheetHtml(image, lang, g_harness->date), lang));
    const UnitMenuInfos infos = core.unitMenuInfos();
    ForEach([&](const ParameterDef& def) {
        Use(HintText(image, def.category, def.instance, def.item, lang));
        const ValueMenu menu =
            BuildValueMenu(image, def.category, def.instance, def.item, lang, infos);
        g_sink += menu.items.size();
    });

    const UnitFormulas formulas = UnitFormulasOf(image);
    for (int n = 1; n <= static_cast<int>(kUnitCount); ++n)
        if (UnitView(image, n).registered())
            UnitLine(image, defs, formulas, n);

    UnitEditorModel editor(lang, defs);
    editor.showForPosition(image, 0);
    for (int t = 0; t < kTerminalCount; ++t)
        Use(editor.terminalRow(t).setting);

    const CheckResult check = RunConfigurationCheck(image, defs, lang);
    for (const std::string& line : check.lines)
        Use(WithoutTags(line));
    Use(RemainingTimeText(core.remainingTime(), lang));

    for (int entry = 0; entry < kBreakpointTableCount; ++entry)
        g_sink += BreakpointGraphPoints(image, entry).size();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_harness = new Harness;
    if (!g_harness->core.loadDefinitionFile()) {
        std::fprintf(stderr, "fuzz_project: enzan.sys is not beside the executable\n");
        std::abort();
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vk6-fuzz-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    g_harness->fd = ::mkstemp(name.data());
    if (g_harness->fd < 0) {
        std::perror("fuzz_project: mkstemp");
        std::abort();
    }
    g_harness->path = name.data();
    std::atexit(RemoveFile);
    g_harness->date = ShortDateToday();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Harness& h = *g_harness;
    TCore& core = h.core;

    // A file of another size is refused, and the image stays as it was.
    if (size != kProjectFileSize) {
        const ProjectBytes before = ToProjectBytes(core.image());
        WriteScratch(data, size);
        if (core.open(h.path) || ToProjectBytes(core.image()) != before) {
            std::fprintf(stderr, "a file of %zu bytes was taken\n", size);
            std::abort();
        }
    }

    std::vector<uint8_t> file(kProjectFileSize, 0);
    std::copy_n(data, std::min(size, kProjectFileSize), file.begin());
    const uint8_t options = size > kProjectFileSize ? data[kProjectFileSize] : 0;
    const Language lang = options & 1 ? Language::Japanese : Language::English;
    const int bypass = (options >> 1 & 7) % 6;

    WriteScratch(file.data(), file.size());
    if (!core.open(h.path)) {
        std::fprintf(stderr, "fuzz_project: the scratch file was refused\n");
        std::abort();
    }
    SetDisplayLanguage(lang);

    const ConfigImage opened = core.image();
    Views(core, lang);
    // The picture is composed from the two layers by a fixed rule: the layers are built for the
    // file as it is, the whole picture once after the new bypass count.
    const DesignSheetLayers layers = BuildDesignSheetLayers(core.image(), core.definitions());
    g_sink += layers.text.at(0, 0);
    core.rewireForBypass(bypass);
    const MonoPicture picture = RenderDesignSheet(core.image(), core.definitions());
    g_sink += picture.bits[picture.bits.size() / 2];
    Use(RemainingTimeText(core.remainingTime(), lang));

    // Data that would pass as read from the instrument is derived and wired as a read does.
    if (ValidateReadData(opened) == 1) {
        ConfigImage read = opened;
        DeriveAndWire(read, core.definitions(), false);
        g_sink += static_cast<std::size_t>(ComputeRemainingTime(read, core.definitions()));
    }
    return 0;
}
