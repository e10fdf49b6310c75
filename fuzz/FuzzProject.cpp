// A project file from anywhere, through everything the program and `vk6` do with an opened file:
// the open itself (a file of the wrong size is refused and changes nothing), the CSV and HTML
// texts (every data-sheet cell) in the file's code page, every cell's hint and value menu, the
// unit listing, the unit editor's first view, the configuration check, the remaining time, the
// check a read applies to instrument data, the design sheet before and after a new bypass count,
// and the breakpoint graphs.
//
// Input: as ProjectInput.h says (the file and the run byte).

#include "ProjectInput.h"

#include "comm/Transfer.h"
#include "datasheet/BreakpointGraph.h"
#include "datasheet/DataSheetExport.h"
#include "designsheet/DesignSheetRenderer.h"
#include "document/UCore.h"
#include "model/DateText.h"
#include "model/TextEncoding.h"
#include "units/ComputationBudget.h"
#include "units/UnitDerivation.h"

#include <cstdint>
#include <string>

namespace {

using namespace vk6;
using vk6::fuzz::Use;

struct Harness {
    TCore core;
    std::string date;
};

Harness* g_harness = nullptr;

// The views of the program on the current image.
void Views(TCore& core, Language lang)
{
    const ConfigImage& image = core.image();

    // Both texts hold every category's cells as the grid shows them.
    Use(EncodeForFile(DataSheetCsv(image, lang, g_harness->date), lang));
    Use(EncodeForFile(DataSheetHtml(image, lang, g_harness->date), lang));
    fuzz::CheapViews(core, lang);

    for (int entry = 0; entry < kBreakpointTableCount; ++entry)
        Use(BreakpointGraphPoints(image, entry).size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_harness = new Harness;
    fuzz::Initialize(g_harness->core, "fuzz_project");
    g_harness->date = TodayText(Language::English);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    TCore& core = g_harness->core;
    const fuzz::RunOptions run = fuzz::OpenInput(core, data, size);
    const Language lang = run.lang;

    const ConfigImage opened = core.image();
    Views(core, lang);
    // The picture is composed from the two layers by a fixed rule: the layers are built for the
    // file as it is, the whole picture once after the new bypass count.
    const DesignSheetLayers layers = BuildDesignSheetLayers(core.image(), core.definitions());
    Use(layers.text.at(0, 0));
    core.rewireForBypass(run.bypass);
    const MonoPicture picture = RenderDesignSheet(core.image(), core.definitions());
    Use(picture.bits[picture.bits.size() / 2]);
    Use(RemainingTimeText(core.remainingTime(), lang));

    // Data that would pass as read from the instrument is derived and wired as a read does.
    if (ValidateReadData(opened) == 1) {
        ConfigImage read = opened;
        DeriveAndWire(read, core.definitions(), false);
        Use(static_cast<std::size_t>(ComputeRemainingTime(read, core.definitions())));
    }
    return 0;
}
