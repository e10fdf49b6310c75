#pragma once

#include "comm/Identification.h"
#include "comm/Protocol.h"
#include "model/ConfigImage.h"
#include "model/Language.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Moving a whole configuration between the image and the instrument: the register map, the order
// of the 112 blocks, the recoding of signal codes, the check of what was read, identification and
// the write status.

namespace vk6 {

class ComputationDefinitionTable;
struct DifferenceRow;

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
// The steps a write reports: the blocks, and with a verify each block again as it is read back.
int TransferStepTotal(bool verify);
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
// a cancel query after each block (a write asks once more before its first block). A write with
// verify numbers its read-backs on from kTransferStepCount, with the captions of the blocks they
// read back.
class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    virtual void step(int stepNumber, const std::string& caption) = 0;
    virtual bool cancelled() = 0;
};

// How a read of the whole configuration ended (the numbers are those a run prints).
enum class ReadResult {
    Done = 1,   // all blocks read; the image holds them as read if they were valid, else it was
                // reset
    Failed = 2, // a block failed or the read was cancelled; the image is reset, without units
};

// How a write of the whole configuration ended.
enum class WriteResult {
    Failed = -1,   // a block failed or read back different (the instrument stays in its write
                   // status) or the instrument did not enter its write status (nothing written)
    Cancelled = 0, // cancelled before the first block: the write status is released (status
                   // Fine, or PartlyWritten when the release was not confirmed); cancelled after
                   // a block was written: the instrument stays in its write status
                   // (PartlyWritten), as after a failed block
    Done = 1,      // all blocks written (and read back equal); the status says whether the
                   // instrument confirmed the release of its write status (read back as 0)
};

// What the last transfer left to tell besides its result.
enum class TransferStatus {
    Fine = 0,
    WriteStatusNotConfirmed = 5, // the instrument did not confirm its write status
    ReadDataInvalid = 7, // the read data was invalid or the read failed: the image was initialized
    // A write that failed (or was cancelled and not released) after the instrument had entered
    // its write status: it holds a partly written configuration and stays in write status.
    PartlyWritten = 8,
    // Every block was written but the instrument did not confirm the release of its write status:
    // it may not be back in service.
    ReleaseNotConfirmed = 9,
    // A block read back after the write differed from what was written: the instrument stays in
    // write status (mismatchCaption() names the block).
    VerifyMismatch = 10,
    // The instrument did not confirm its write status, and whether it entered it cannot be told
    // or undone: it may be left in write status (nothing was written).
    WriteStatusUncertain = 11,
};

// The sequences on one protocol object and one image.
class ConfigurationTransfer {
public:
    // A read leaves in `image` the configuration as it was read: checked, but with nothing derived
    // from it (the document that takes it in derives its unit program and wiring).
    ConfigurationTransfer(TProtocol& protocol, ConfigImage& image, Language lang);

    // The instrument's identification against the image: identification::kNoReply,
    // kPortNotOpened or kNotVk62, otherwise the bits kLoaderTooOld, kHardwareTypeDiffers and
    // kAdministrationNumberDiffers (comm/Identification.h).
    int IdentifyInstrument();
    ReadResult ReadConfiguration(TransferObserver& observer);
    // With `verify`, every block is read back after the last one was written and compared with
    // what was sent before the write status is released; the first difference ends the write.
    WriteResult WriteConfiguration(TransferObserver& observer, bool verify = false);
    // Writes the write status (1 enters it, 0 releases it); entering it must be confirmed by the
    // instrument. False on failure.
    bool SetWriteStatus(int value);
    // After an entry into the write status that was not confirmed: the instrument may have carried
    // it out with its answer lost. Asks it, and releases a write status this write entered. True
    // when the instrument is known to be out of its write status.
    bool leaveUnconfirmedWriteStatus();

    TransferStatus transferStatus() const { return m_transferStatus; }
    int stepCounter() const { return m_step; }
    const TProtocol& protocol() const { return m_protocol; }
    uint16_t loaderSupportWord() const { return m_loaderWord; }
    // The caption of the block that read back different, without its padding.
    const std::string& mismatchCaption() const { return m_mismatchCaption; }
    // After a verify that found a difference: the configuration written, with the block that read
    // back different as it was read.
    const std::optional<ConfigImage>& readBack() const { return m_readBack; }
    // After a verify that found a difference: each value read back wrong, with its code and name,
    // as written (ours) and as read back (theirs).
    std::vector<DifferenceRow>
    readBackDifferences(const ComputationDefinitionTable& definitions) const;

    // The texts of the statuses other than Fine (empty for Fine); VerifyMismatch without the
    // block's name.
    static std::string statusTextOf(TransferStatus status, Language lang);
    // The text of the last transfer's status, naming the block of a VerifyMismatch.
    std::string statusText(Language lang) const;

private:
    // One step (0..111) from the instrument into the image; false when its request failed.
    bool readStep(int step);
    // Writes 0 into the write status and reads it back; true when it read back 0: the instrument
    // confirmed it is out of its write status.
    bool releaseWriteStatus();
    void resetImage();

    TProtocol& m_protocol;
    ConfigImage& m_image;
    Language m_lang;
    TransferStatus m_transferStatus = TransferStatus::Fine;
    int m_step = 0;
    uint16_t m_loaderWord = 0;
    // Whether the identification found the instrument in its write status already (an earlier
    // write that did not end); unknown before an identification.
    std::optional<bool> m_inWriteStatusBefore;
    std::string m_mismatchCaption;
    std::optional<ConfigImage> m_readBack;
    int m_mismatchStep = 0; // the step (0..111) of the block that read back different
};

} // namespace vk6
