#pragma once

#include "comm/Protocol.h"
#include "model/ConfigImage.h"
#include "model/Language.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// Moving a whole configuration between the image and the instrument: the register map, the order
// of the 112 blocks, the recoding of signal codes, the check of what was read, identification and
// the write status.

namespace vk6 {

// One parameter block of a transfer.
struct TransferBlock {
    uint16_t address; // first register
    uint8_t count;    // values
    bool doubleWords; // 32-bit values (float32 fields)
    int16_t offset;   // ParameterArea offset; -1 for the output sources
    uint8_t caption;  // caption number
};
inline constexpr int kTransferBlockCount = 57;
inline constexpr int kTransferStepCount = 112; // 57 parameter blocks, 5 position blocks, 50 units
const std::array<TransferBlock, kTransferBlockCount>& TransferTable();

// Progress captions, padded with blanks to 27 bytes (CP932 bytes for Japanese).
std::string TransferCaption(int number, Language lang);
// A unit block: "COMPUTATIONAL UNITS RMNG. 49 UNIT" / "演算ユニット 残 49 ﾕﾆｯﾄ", padded.
std::string UnitBlockCaption(int remaining, Language lang);

// Signal codes: the loader's numbering <-> the instrument's register codes.
uint16_t ToDeviceCode(int code, int unit, int terminal);
int FromDeviceCode(uint16_t code);

// 1 when a freshly read image holds only valid data, -1 at the first violation.
int ValidateReadData(const ConfigImage& image);

// What a transfer reports to its user: one step before each block (with the block's caption) and
// a cancel query after each block.
class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    virtual void step(int stepNumber, const std::string& caption) = 0;
    virtual bool cancelled() = 0;
};

// The sequences on one protocol object and one image.
class ConfigurationTransfer {
public:
    // `derive` recomputes the unit program (with the design-sheet wiring) after a valid read.
    ConfigurationTransfer(TProtocol& protocol, ConfigImage& image, Language lang,
                          std::function<void(ConfigImage&)> derive);

    // -1 communication failure; 1 the port could not be opened; 2 not a VK62; otherwise the bits
    // 0x08 (hardware type differs from the image's), 0x10 (administration number differs) and
    // 0x04 (the instrument's loader-support word asks for a newer loader).
    int IdentifyInstrument();
    // 1 all blocks read (the image holds them if they were valid, else it was reset); 2 a block
    // failed or the transfer was cancelled (the image is reset to defaults, no units).
    int ReadConfiguration(TransferObserver& observer);
    // 1 all blocks written and the write status released; 0 cancelled (the write status is
    // released); -1 a block failed (the instrument stays in its write status) or the instrument
    // did not enter its write status (nothing was written).
    int WriteConfiguration(TransferObserver& observer);
    // Writes register 501; for 1 the instrument must confirm it. 1 success, -1 failure.
    int SetWriteStatus(int value);

    // 0 fine; 5 the instrument did not confirm its write status; 7 the read data was invalid or
    // the read failed, and the image was initialized.
    int transferStatus() const { return m_transferStatus; }
    int stepCounter() const { return m_step; }
    uint16_t loaderSupportWord() const { return m_loaderWord; }

    // The texts of transfer statuses 5 and 7 (empty for others).
    static std::string TransferStatusText(int status, Language lang);

private:
    bool block(TransferObserver& observer, const std::string& caption, const CommRequest& request);
    void resetImage();

    TProtocol& m_protocol;
    ConfigImage& m_image;
    Language m_lang;
    std::function<void(ConfigImage&)> m_derive;
    int m_transferStatus = 0;
    int m_step = 0;
    uint16_t m_loaderWord = 0;
};

} // namespace vk6
