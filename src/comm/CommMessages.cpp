/*
 * Turns an identification result (comm/Identification.h) into the progress dialog's text and
 * whether the transfer may start. The no-reply value is matched exactly and the failure flags are
 * tested one by one in a fixed order, so a result carrying several failure flags shows only the
 * first. A passing result gets the read, compare or write confirmation, headed by a write-status
 * warning when that flag is set.
 */
#include "comm/CommMessages.h"

#include "comm/Identification.h"

#include <cstdio>

namespace vk6::commtext {

Identification IdentificationText(int r, Purpose purpose, Language lang)
{
    namespace id = identification; // beside the texts of the same names
    if (r == id::kNoReply)
        return {kTimeout.in(lang), false};
    if (r & id::kPortNotOpened)
        return {kPortNotOpened.in(lang), false};
    if (r & id::kNotVk62)
        return {kNotVk62.in(lang), false};
    // An instrument that asks for a newer loader is not written to or read from.
    if (r & id::kLoaderTooOld)
        return {kLoaderVersion.in(lang), false};
    const bool inWriteStatus = (r & id::kInWriteStatus) != 0;
    if (purpose != Purpose::Write)
        return {
            (inWriteStatus ? std::string(kInWriteStatusBeforeRead.in(lang)) : std::string()) +
                (purpose == Purpose::Compare ? kCompareConfirmation : kReadConfirmation).in(lang),
            true};
    // The write confirmation's two %s take match or mismatch, first for the hardware type, then
    // for the administration number.
    char buf[256];
    std::snprintf(buf, sizeof buf, kWriteConfirmation.in(lang),
                  (r & id::kHardwareTypeDiffers ? kMismatch : kMatch).in(lang),
                  (r & id::kAdministrationNumberDiffers ? kMismatch : kMatch).in(lang));
    return {(inWriteStatus ? std::string(kInWriteStatusBeforeWrite.in(lang)) : std::string()) + buf,
            true};
}

} // namespace vk6::commtext
