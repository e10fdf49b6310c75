// A project file from anywhere, through the open and what is quick to make of it: every
// data-sheet cell's text, hint and value menu, the unit listing, the unit editor's first view, the
// configuration check, the remaining time and the configuration as text. No exports and no design
// sheet (fuzz_project runs the whole chain), so that many more files go through the cell texts in
// the same time.
//
// Input: as ProjectInput.h says (the file and the run byte; the bypass count is not used).

#include "ProjectInput.h"

#include "document/UCore.h"

#include <cstdint>

namespace {

vk6::TCore* g_core = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_core = new vk6::TCore;
    vk6::fuzz::Initialize(*g_core, "fuzz_project_cells");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const vk6::fuzz::RunOptions run = vk6::fuzz::OpenInput(*g_core, data, size);
    vk6::fuzz::GridTexts(g_core->image(), run.lang);
    vk6::fuzz::CheapViews(*g_core, run.lang);
    return 0;
}
