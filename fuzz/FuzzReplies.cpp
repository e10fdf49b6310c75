// Reply bytes from the instrument, through the protocol's reply handling and every sequence built
// on it: identification, the trend's record readout, the read of the whole configuration (with
// the check of the data and the derivation of the unit program), a write, and single reads.
//
// Input: the bytes the line delivers, in order; each receive takes as many as it waits for, and
// when the input runs out every further receive ends as a time-out.

#include "ReplySequence.h"
#include "ScriptedPeer.h"

#include "designsheet/DefinitionFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const vk6::ComputationDefinitionTable* g_definitions = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const auto table = vk6::LoadInstalledDefinitions().table;
    if (!table) {
        std::fprintf(stderr, "fuzz_replies: enzan.sys is not beside the executable\n");
        std::abort();
    }
    g_definitions = new vk6::ComputationDefinitionTable(*table);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    vk6::fuzz::ScriptedPeer peer({data, size});
    vk6::fuzz::RunReplySequence(peer, *g_definitions);
    return 0;
}
