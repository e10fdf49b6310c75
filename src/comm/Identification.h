#pragma once

#include "comm/Protocol.h"

#include <array>
#include <cstdint>

// What the connected instrument says about itself, asked before a configuration transfer and
// before a trend.

namespace vk6 {

// Results of an identification: a failure, or else a set of bits (0 when all is well).
namespace identification {
inline constexpr int kNoReply = -1; // a request found no (valid) reply
inline constexpr int kPortNotOpened = 0x01;
inline constexpr int kNotVk62 = 0x02;
inline constexpr int kLoaderTooOld = 0x04; // the instrument asks for a newer loader
// Set by a configuration transfer, where the instrument differs from the image: the hardware
// type (Id-01, Id-02) and the administration number (C01).
inline constexpr int kHardwareTypeDiffers = 0x08;
inline constexpr int kAdministrationNumberDiffers = 0x10;
// Set by a configuration transfer when the instrument is still in its write status (an earlier
// write did not end): it may hold a partly written configuration.
inline constexpr int kInWriteStatus = 0x20;
} // namespace identification

struct InstrumentIdentity {
    // kNoReply, kPortNotOpened or kNotVk62; otherwise the words below were read and this is 0 or
    // kLoaderTooOld.
    int result = identification::kNoReply;
    uint16_t loaderSupport = 0;
    std::array<uint16_t, 2> hardwareType{};
    uint16_t administrationNumber = 0;
    bool inWriteStatus = false; // asked for only when `withWriteStatus`

    bool identified() const { return result == 0 || result == identification::kLoaderTooOld; }
};

// Opens the port, reads the model code, the loader-support word, the hardware type and the
// administration number (stopping at the first failure or at a model other than the VK62), with
// `withWriteStatus` also the write status, and closes the port again.
InstrumentIdentity IdentifyConnectedInstrument(TProtocol& protocol, bool withWriteStatus = false);

} // namespace vk6
