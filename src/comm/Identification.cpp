/*
 * Reads the instrument's identity words one request at a time within a single PortSession. Any
 * failed read returns at once, leaving `result` at its default kNoReply while the words already
 * read stay filled in.
 */
#include "comm/Identification.h"

#include "comm/Registers.h"

namespace vk6 {

InstrumentIdentity IdentifyConnectedInstrument(TProtocol& protocol, bool withWriteStatus)
{
    using namespace identification;
    InstrumentIdentity id;
    const PortSession port(protocol);
    if (!port.isOpen()) {
        id.result = kPortNotOpened;
        return id;
    }
    const auto model = protocol.ReadWord(reg::kModel);
    if (!model)
        return id;
    if (*model != reg::kVk62) {
        id.result = kNotVk62;
        return id;
    }
    const auto loader = protocol.ReadWord(reg::kLoaderSupport);
    if (!loader)
        return id;
    id.loaderSupport = *loader;
    const auto hardware = protocol.ReadWords(reg::kHardwareType, 2);
    if (!hardware)
        return id;
    id.hardwareType = {(*hardware)[0], (*hardware)[1]};
    const auto administration = protocol.ReadWord(reg::kAdministrationNumber);
    if (!administration)
        return id;
    id.administrationNumber = *administration;
    if (withWriteStatus) {
        const auto status = protocol.ReadWord(reg::kWriteStatus);
        if (!status)
            return id;
        id.inWriteStatus = *status == 1;
    }
    // Reached only when every read succeeded; a nonzero loader-support word means the instrument
    // asks for a newer loader.
    id.result = id.loaderSupport != 0 ? kLoaderTooOld : 0;
    return id;
}

} // namespace vk6
