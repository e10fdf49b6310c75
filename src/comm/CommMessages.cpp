#include "comm/CommMessages.h"

#include <cstdio>

namespace vk6::commtext {

Identification IdentificationText(int r, bool writeMode, Language lang)
{
    if (r == -1)
        return {kTimeout.in(lang), false};
    if (r & 0x01)
        return {kPortNotOpened.in(lang), false};
    if (r & 0x02)
        return {kNotVk62.in(lang), false};
    // An instrument that asks for a newer loader is not written to or read from.
    if (r & 0x04)
        return {kLoaderVersion.in(lang), false};
    if (!writeMode)
        return {kReadConfirmation.in(lang), true};
    char buf[256];
    std::snprintf(buf, sizeof buf, kWriteConfirmation.in(lang),
                  (r & 0x08 ? kMismatch : kMatch).in(lang),
                  (r & 0x10 ? kMismatch : kMatch).in(lang));
    return {buf, true};
}

} // namespace vk6::commtext
