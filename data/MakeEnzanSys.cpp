// Writes the computation definition file from the built-in formula table.
// usage: vk6_make_enzan OUT

#include "designsheet/DefinitionFile.h"
#include "model/AtomicFile.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    const std::string bytes = vk6::DefinitionFileBytes(vk6::BuiltInDefinitions());
    if (!vk6::WriteFileAtomically(argv[1], bytes.data(), bytes.size())) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
