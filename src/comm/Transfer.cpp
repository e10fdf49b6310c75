#include "comm/Transfer.h"

#include "comm/CommMessages.h"
#include "comm/Registers.h"
#include "model/Initialization.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/TextEncoding.h"
#include "units/SignalCatalogue.h"
#include "units/UnitDiff.h"
#include "units/UnitProgramClear.h"
#include "units/UnitRecord.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace vk6 {
namespace {

// ---- The register map ---------------------------------------------------------------------------

struct BlockRun {
    uint16_t address;
    int step; // register step between the blocks of the run
    uint8_t count;
    bool doubleWords;
    int16_t offset;
    int offsetStep;
    uint8_t caption;
    int blocks;
};

constexpr BlockRun kRuns[] = {
    {3801, 0, 5, false, 1578, 0, 0, 1},   {2001, 0, 20, false, 0, 0, 1, 1},
    {2021, 0, 15, false, 40, 0, 1, 1},    {2101, 15, 15, false, 66, 30, 2, 3},
    {2146, 15, 4, false, 156, 30, 2, 3},  {2201, 15, 15, false, 246, 30, 3, 2},
    {2301, 12, 12, false, 306, 24, 4, 8}, {2501, 17, 17, false, 498, 34, 5, 6},
    {2701, 16, 16, false, 702, 32, 6, 8}, {2901, 16, 16, false, 958, 32, 7, 8},
    {3101, 10, 10, true, 1214, 40, 8, 4}, {3201, 0, 10, false, 1374, 0, 9, 1},
    {3301, 0, 20, false, 1394, 0, 10, 1}, {3401, 0, 10, false, 1434, 0, 11, 1},
    {3501, 8, 8, true, 1454, 32, 12, 2},  {3601, 9, 9, false, 1518, 18, 13, 2},
    {3701, 6, 6, false, 1554, 12, 14, 2}, {3901, 0, 2, false, 1588, 0, 15, 1},
    {4801, 0, 4, false, 1592, 0, 16, 1},  {4901, 0, 11, false, -1, 0, 17, 1},
};

constexpr std::array<TransferBlock, kTransferBlockCount> BuildTable()
{
    std::array<TransferBlock, kTransferBlockCount> table{};
    std::size_t n = 0;
    for (const BlockRun& r : kRuns)
        for (int k = 0; k < r.blocks; ++k)
            table[n++] = {static_cast<uint16_t>(r.address + r.step * k), r.count, r.doubleWords,
                          static_cast<int16_t>(r.offset < 0 ? -1 : r.offset + r.offsetStep * k),
                          r.caption};
    if (n != kTransferBlockCount)
        throw "the transfer table has 57 blocks";
    return table;
}

constexpr auto kTable = BuildTable();
constexpr int kTrendBlock = 55;  // TRD.01..TRD.03 and TRD.TM
constexpr int kOutputBlock = 56; // the AO/DO sources
// After the parameter blocks: the display positions of the 50 units, then one block per unit.
constexpr int kPositionBlockCount = static_cast<int>(kUnitCount) / reg::kUnitPositionBlock;
static_assert(kTransferBlockCount + kPositionBlockCount + static_cast<int>(kUnitCount) ==
              kTransferStepCount);

// Where the image keeps what identification compares: Id-01 and Id-02, and C01.
constexpr std::size_t kHardwareTypeOffset = 1578;
constexpr std::size_t kAdministrationNumberOffset = 0;

// ---- Captions -----------------------------------------------------------------------------------

// The running text of the first 18 blocks names a category; the last two name the units.
constexpr int kCaptionCategory[18] = {15, 1,  2,  3,  4,  5,  6,  7,  8,
                                      9,  10, 11, 12, 13, 14, 16, 17, 18};
constexpr BiText kUnitRelatedCaption{"演算ユニット関連", "COMPUTATIONAL UNITS-RELATED"};
constexpr BiText kUnitsCaption{"演算ユニット", "COMPUTATIONAL UNITS"};
constexpr int kUnitRelatedCaptionNumber = 18; // the display-position blocks
constexpr int kUnitsCaptionNumber = 19;

// Pads a text with blanks to 27 bytes as the file's code page counts them (CP932 for Japanese).
std::string Padded(const std::string& text, Language lang)
{
    const std::size_t bytes =
        lang == Language::Japanese ? EncodeCp932(text).text.size() : text.size();
    return bytes >= 27 ? text : text + std::string(27 - bytes, ' ');
}

// ---- Signal code conversion ---------------------------------------------------------------------

struct CodePair {
    int image;
    uint16_t device;
};

constexpr CodePair kPairs[] = {
    {9201, 0x0001}, {9202, 0x0002}, {9902, 0x0101}, {9601, 0x0102}, {9602, 0x0104}, {9903, 0x0108},
    {9914, 0x0110}, {9901, 0x0501}, {9301, 0x0502}, {9302, 0x0504}, {9303, 0x0508}, {9304, 0x0510},
    {9305, 0x0520}, {9311, 0x0540}, {9312, 0x0580}, {9313, 0x0401}, {9314, 0x0402}, {9315, 0x0404},
    {9321, 0x0408}, {9322, 0x0410}, {9323, 0x0420}, {9603, 0x0480}, {9401, 0x0701}, {9402, 0x0702},
    {9403, 0x0704}, {9411, 0x0901}, {9412, 0x0902}, {9413, 0x0904}, {9907, 0x0A01}, {9912, 0x0A02},
    {9501, 0x1001}, {9502, 0x1002}, {9503, 0x1004}, {9504, 0x1008}, {9505, 0x1010}, {9506, 0x1020},
    {9507, 0x1040}, {9508, 0x1080}, {9509, 0x1101}, {9510, 0x1102}, {9511, 0x1104}, {9512, 0x1108},
    {9551, 0x1201}, {9552, 0x1202}, {9553, 0x1204}, {9554, 0x1208}, {9555, 0x1210}, {9556, 0x1220},
    {9557, 0x1240}, {9558, 0x1280}, {9559, 0x1301}, {9560, 0x1302}, {9561, 0x1304}, {9562, 0x1308},
    {9913, 0x1501}, {9910, 0x1502}, {9904, 0x1504}, {9905, 0x1508}, {9906, 0x1510}, {9911, 0x1520},
    {9701, 0x2001}, {9702, 0x2002}, {9703, 0x2004}, {9704, 0x2008}, {9705, 0x2010}, {9706, 0x2020},
    {9707, 0x2040}, {9708, 0x2080}, {9709, 0x2101}, {9710, 0x2102}, {9711, 0x2104}, {9712, 0x2108},
    {9713, 0x2110}, {9714, 0x2120}, {9715, 0x2140}, {9716, 0x2180}, {9717, 0x2201}, {9718, 0x2202},
    {9719, 0x2204}, {9720, 0x2208}, {9001, 0x8000}, {9002, 0x8001}, {9003, 0x8002}, {9004, 0x8003},
    {5010, 0x8004}, {5011, 0x8005}, {9011, 0x800C}, {9012, 0x800D}, {9013, 0x800E}, {9014, 0x800F},
    {5110, 0x8010}, {5111, 0x8011}, {3009, 0x8018}, {8004, 0x801D}, {9527, 0x500C}, {9528, 0x500D},
    {0, 0},
};
static_assert(std::size(kPairs) == 97, "96 pairs and the closing 0 <-> 0");

// ---- Messages -----------------------------------------------------------------------------------

constexpr BiText kUnitCaptionFormat{"%s 残 %2d ﾕﾆｯﾄ", "%s RMNG. %2d UNIT"};
constexpr BiText kStatus5{
    "ＶＫ６２が書込み可能な状態に移行できません。\n再度、書込みの操作を行ってください。",
    "VK62 cannot be set to write status.\nRepeat write operation."};
constexpr BiText kPartlyWritten{
    "計器には途中まで書き込んだデータがあり、書込み状態のままです。\n再度、書込みの操作を行ってくだ"
    "さい。",
    "The instrument holds a partly written configuration and stays in write status.\n"
    "Repeat write operation."};
constexpr BiText kReleaseNotConfirmed{
    "データは書き込みましたが、計器が書込み状態の解除を確認していません。"
    "計器が運転に戻っていない可能性があります。\n計器を確認し、再度、書込みの操作を行ってください"
    "。",
    "The configuration was written, but the instrument did not confirm the end of its write "
    "status: it may not be back in service.\nCheck the instrument and repeat write operation."};
// A VerifyMismatch: the lead, then the block's name behind the separator, then the rest.
constexpr const BiText& kVerifyMismatchLead = commtext::kVerifyMismatch;
constexpr BiText kVerifyMismatchSeparator{"：", ": "};
constexpr BiText kVerifyMismatchRest{
    "\n計器は書込み状態のままです。再度、書込みの操作を行ってください。",
    "\nThe instrument stays in write status. Repeat write operation."};
constexpr BiText kWriteStatusUncertain{
    "ＶＫ６２が書込み可能な状態に移行できません。\n"
    "計器が書込み状態のままになっている可能性があります。"
    "計器を確認し、再度、書込みの操作を行ってください。",
    "VK62 cannot be set to write status.\nThe instrument may be left in write status: check it "
    "and repeat write operation."};
constexpr BiText kStatus7{
    "読出したデータ中に不正なデータがあるため、\n全データの初期化を行いました。",
    "Illegal data was found in read data.\nAll data was initialized."};

bool FloatInRange(float f)
{
    return f >= -9.9994f && f <= 9.9995f; // NaN fails both
}

bool KnownOrZero(int code)
{
    return code == 0 || SignalShortName(code).known;
}

} // namespace

int TransferStepTotal(bool verify)
{
    return verify ? 2 * kTransferStepCount : kTransferStepCount;
}

const std::array<TransferBlock, kTransferBlockCount>& TransferTable()
{
    return kTable;
}

std::string TransferCaption(int number, Language lang)
{
    if (number >= 0 && number < 18)
        return Padded(CategoryRow(kCaptionCategory[number])->transferName(lang), lang);
    if (number == kUnitRelatedCaptionNumber)
        return Padded(kUnitRelatedCaption.in(lang), lang);
    if (number == kUnitsCaptionNumber)
        return Padded(kUnitsCaption.in(lang), lang);
    return Padded("", lang);
}

std::string UnitBlockCaption(int remaining, Language lang)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, kUnitCaptionFormat.in(lang), kUnitsCaption.in(lang), remaining);
    return Padded(buf, lang);
}

uint16_t ToDeviceCode(int code, int unit, int terminal)
{
    for (const CodePair& p : kPairs)
        if (p.image == code)
            return p.device;
    if (code >= 9521 && code <= 9526)
        return static_cast<uint16_t>(code + 10959);
    if (code >= 7101 && code <= 7111)
        return static_cast<uint16_t>(0x6000 + (code - 7101));
    if (code >= 10101 && code <= 10111)
        return static_cast<uint16_t>(0x600A + (code - 10101));
    if (code >= 9101 && code <= 9103)
        return static_cast<uint16_t>(0x9000 + (code - 9101));
    if (code >= 9111 && code <= 9113)
        return static_cast<uint16_t>(0x9003 + (code - 9111));
    if (code >= 8001 && code <= 8003)
        return static_cast<uint16_t>(0x900C + (code - 8001));
    if (code >= 1 && code <= 50)
        return static_cast<uint16_t>(0x9015 + code);
    if (code >= 7001 && code <= 7041)
        return static_cast<uint16_t>(0xA000 + (code - 7001));
    if (code >= 10201 && code <= 10217)
        return static_cast<uint16_t>(0xA028 + (code - 10201));
    if (code == -32768)
        return static_cast<uint16_t>(0xC000 + 4 * (unit - 1) + terminal);
    return static_cast<uint16_t>(code);
}

int FromDeviceCode(uint16_t code)
{
    for (const CodePair& p : kPairs)
        if (p.device == code)
            return p.image;
    if (code >= 0x5000 && code <= 0x5FFF)
        return 9521 + (code - 0x5000);
    if (code >= 0x6000 && code <= 0x6009)
        return 7101 + (code - 0x6000);
    if (code >= 0x600A && code <= 0x6FFF)
        return 10101 + (code - 0x600A);
    if (code >= 0x9000 && code <= 0x9002)
        return 9101 + (code - 0x9000);
    if (code >= 0x9003 && code <= 0x9005)
        return 9111 + (code - 0x9003);
    if (code >= 0x900C && code <= 0x900E)
        return 8001 + (code - 0x900C);
    if (code >= 0x9015 && code <= 0x9FFF)
        return code - 0x9015;
    if (code >= 0xA000 && code <= 0xA027)
        return 7001 + (code - 0xA000);
    if (code >= 0xA028 && code <= 0xAFFF)
        return 10201 + (code - 0xA028);
    if (code >= 0xC000 && code <= 0xCFFF)
        return -32768;
    return static_cast<int16_t>(code);
}

int ValidateReadData(const ConfigImage& image)
{
    const auto& p = image.parameters;
    for (int k = 0; k < 40; ++k)
        if (!FloatInRange(p.f32(1214 + 4 * static_cast<std::size_t>(k))))
            return -1;
    for (int k = 0; k < 20; ++k) {
        const int16_t v = p.i16(1394 + 2 * static_cast<std::size_t>(k));
        if (v != 0 && v != 1)
            return -1;
    }
    for (int k = 0; k < 16; ++k)
        if (!FloatInRange(p.f32(1454 + 4 * static_cast<std::size_t>(k))))
            return -1;
    const uint16_t id1 = p.u16(kHardwareTypeOffset), id2 = p.u16(kHardwareTypeOffset + 2);
    const bool id1Ok = id1 == 3076 || id1 == 2056 || id1 == 3074;
    const bool id2Ok = id2 == 575 || id2 == 639 || id2 == 703;
    if (!id1Ok || !id2Ok)
        return -1;
    for (std::size_t k = 0; k < 3; ++k)
        if (!KnownOrZero(p.i16(1592 + 2 * k)))
            return -1;
    for (int u = 1; u <= static_cast<int>(kUnitCount); ++u) {
        const UnitView unit(image, u);
        if (!unit.registered())
            continue;
        for (int t = 0; t < kTerminalCount; ++t) {
            const int16_t s = unit.source(t);
            if (s > 0 && !SignalShortName(s).known)
                return -1;
        }
    }
    for (std::size_t k = 1; k <= 11; ++k)
        if (!KnownOrZero(p.i16(ConfigImage::outputTerminal(k))))
            return -1;
    return 1;
}

// ---- What a write sends -------------------------------------------------------------------------

namespace {

// One step of a write at the instrument's level: the words of a parameter block or of display
// positions, the 32-bit values of a parameter block, or a unit block's header word and its eight
// words. A verify reads the same registers back and compares them with these.
struct SentBlock {
    enum class Kind { Words, Positions, Values, Unit };
    Kind kind;
    uint16_t address;             // the first register; a unit block's unit number
    std::vector<uint16_t> words;  // Words, Positions; Unit: the header, then the eight words
    std::vector<uint32_t> values; // Values
};

// How one step of a write or of its verify went.
enum class StepEnd { Done, RequestFailed, Differs };

// The step's block (0..111): the parameter blocks, the display positions, the units.
SentBlock BlockToSend(const ConfigImage& image, int step)
{
    if (step < kTransferBlockCount) {
        const TransferBlock& t = kTable[static_cast<std::size_t>(step)];
        const auto count = static_cast<std::size_t>(t.count);
        if (t.doubleWords) {
            SentBlock sent{SentBlock::Kind::Values, t.address, {}, {}};
            for (std::size_t k = 0; k < count; ++k)
                sent.values.push_back(
                    image.parameters.u32(static_cast<std::size_t>(t.offset) + 4 * k));
            return sent;
        }
        // The signal codes go out converted; the image keeps its own.
        SentBlock sent{SentBlock::Kind::Words, t.address, {}, {}};
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t at = step == kOutputBlock
                                       ? ConfigImage::outputTerminal(k + 1)
                                       : static_cast<std::size_t>(t.offset) + 2 * k;
            uint16_t w = image.parameters.u16(at);
            if ((step == kTrendBlock && k < 3) || step == kOutputBlock)
                w = ToDeviceCode(static_cast<int16_t>(w), 1, 0);
            sent.words.push_back(w);
        }
        return sent;
    }
    if (step < kTransferBlockCount + kPositionBlockCount) {
        const int block = step - kTransferBlockCount;
        SentBlock sent{SentBlock::Kind::Positions,
                       static_cast<uint16_t>(reg::kUnitPositions + reg::kUnitPositionBlock * block),
                       {},
                       {}};
        for (int k = 0; k < reg::kUnitPositionBlock; ++k)
            sent.words.push_back(static_cast<uint16_t>(static_cast<int8_t>(
                UnitView(image, reg::kUnitPositionBlock * block + k + 1).position())));
        return sent;
    }
    const int u = step - kTransferBlockCount - kPositionBlockCount + 1;
    const UnitView unit(image, u);
    SentBlock sent{
        SentBlock::Kind::Unit,
        static_cast<uint16_t>(u),
        {static_cast<uint16_t>(static_cast<uint8_t>(unit.formula()) + 256 * unit.slot())},
        {}};
    for (int t = 0; t < kTerminalCount; ++t)
        sent.words.push_back(ToDeviceCode(unit.source(t), u, t));
    for (int t = 0; t < kTerminalCount; ++t)
        sent.words.push_back(static_cast<uint16_t>(unit.fixed(t)));
    return sent;
}

StepEnd Send(TProtocol& protocol, const SentBlock& block)
{
    bool ok = false;
    switch (block.kind) {
    case SentBlock::Kind::Words:
    case SentBlock::Kind::Positions: ok = protocol.WriteWords(block.address, block.words); break;
    case SentBlock::Kind::Values:
        ok = protocol.WriteDoubleWords(block.address, block.values);
        break;
    case SentBlock::Kind::Unit:
        ok = protocol.WriteUnitBlock(block.address, block.words[0],
                                     std::span<const uint16_t, 8>(block.words.data() + 1, 8));
        break;
    }
    return ok ? StepEnd::Done : StepEnd::RequestFailed;
}

// Reads the registers of a block, shaped as `block` (its kind, first register and count), as the
// instrument holds them.
std::optional<SentBlock> ReadBlock(TProtocol& protocol, const SentBlock& block)
{
    SentBlock got{block.kind, block.address, {}, {}};
    switch (block.kind) {
    case SentBlock::Kind::Words:
    case SentBlock::Kind::Positions: {
        const auto words = protocol.ReadWords(block.address, static_cast<int>(block.words.size()));
        if (!words)
            return std::nullopt;
        got.words = *words;
        return got;
    }
    case SentBlock::Kind::Values: {
        const auto values =
            protocol.ReadDoubleWords(block.address, static_cast<int>(block.values.size()));
        if (!values)
            return std::nullopt;
        got.values = *values;
        return got;
    }
    case SentBlock::Kind::Unit: {
        const auto words = protocol.ReadUnitBlock(block.address);
        if (!words)
            return std::nullopt;
        got.words.assign(words->begin(), words->end());
        return got;
    }
    }
    return std::nullopt;
}

// Whether a block read back holds what was sent: the words, the low bytes of display positions
// (the instrument keeps a position in a byte), the 32-bit values, a unit block's header and eight
// words.
bool SameAsSent(const SentBlock& got, const SentBlock& sent)
{
    if (sent.kind == SentBlock::Kind::Positions) {
        const auto lowByte = [](uint16_t w) { return w & 0xFF; };
        return std::ranges::equal(got.words, sent.words, {}, lowByte, lowByte);
    }
    return got.words == sent.words && got.values == sent.values;
}

// Stores the block of a step (0..111) as it was read into the image: the signal codes converted
// back, display positions as bytes, a unit's header, sources and fixed values.
void StoreBlock(ConfigImage& image, int step, const SentBlock& got)
{
    switch (got.kind) {
    case SentBlock::Kind::Values: {
        const TransferBlock& t = kTable[static_cast<std::size_t>(step)];
        for (std::size_t k = 0; k < got.values.size(); ++k)
            image.parameters.setU32(static_cast<std::size_t>(t.offset) + 4 * k, got.values[k]);
        return;
    }
    case SentBlock::Kind::Words: {
        const TransferBlock& t = kTable[static_cast<std::size_t>(step)];
        for (std::size_t k = 0; k < got.words.size(); ++k) {
            uint16_t w = got.words[k];
            if ((step == kTrendBlock && k < 3) || step == kOutputBlock)
                w = static_cast<uint16_t>(FromDeviceCode(w));
            const std::size_t at = step == kOutputBlock
                                       ? ConfigImage::outputTerminal(k + 1)
                                       : static_cast<std::size_t>(t.offset) + 2 * k;
            image.parameters.setU16(at, w);
        }
        return;
    }
    case SentBlock::Kind::Positions: {
        const int block = step - kTransferBlockCount;
        for (std::size_t k = 0; k < got.words.size(); ++k)
            UnitRecordRef(image, reg::kUnitPositionBlock * block + static_cast<int>(k) + 1)
                .setPosition(got.words[k] & 0xFF);
        return;
    }
    case SentBlock::Kind::Unit: {
        UnitRecordRef unit(image, got.address);
        unit.setFormula(got.words[0] & 0xFF);
        unit.setSlot(got.words[0] >> 8);
        for (int t = 0; t < kTerminalCount; ++t) {
            const auto k = static_cast<std::size_t>(t);
            unit.setSource(t, static_cast<int16_t>(FromDeviceCode(got.words[1 + k])));
            unit.setFixed(t, static_cast<int16_t>(got.words[5 + k]));
        }
        return;
    }
    }
}

// The caption of a step (0..111) of a read or a write.
std::string StepCaption(int step, Language lang)
{
    if (step < kTransferBlockCount)
        return TransferCaption(kTable[static_cast<std::size_t>(step)].caption, lang);
    if (step < kTransferBlockCount + kPositionBlockCount)
        return TransferCaption(kUnitRelatedCaptionNumber, lang);
    return UnitBlockCaption(kTransferStepCount - 1 - step, lang);
}

} // namespace

// ---- Sequences ----------------------------------------------------------------------------------

ConfigurationTransfer::ConfigurationTransfer(TProtocol& protocol, ConfigImage& image, Language lang)
    : m_protocol(protocol), m_image(image), m_lang(lang)
{
}

std::string ConfigurationTransfer::statusTextOf(TransferStatus status, Language lang)
{
    switch (status) {
    case TransferStatus::WriteStatusNotConfirmed: return kStatus5.in(lang);
    case TransferStatus::WriteStatusUncertain: return kWriteStatusUncertain.in(lang);
    case TransferStatus::ReadDataInvalid: return kStatus7.in(lang);
    case TransferStatus::PartlyWritten: return kPartlyWritten.in(lang);
    case TransferStatus::ReleaseNotConfirmed: return kReleaseNotConfirmed.in(lang);
    case TransferStatus::VerifyMismatch:
        return std::string(kVerifyMismatchLead.in(lang)) + kVerifyMismatchRest.in(lang);
    case TransferStatus::Fine: break;
    }
    return {};
}

std::string ConfigurationTransfer::statusText(Language lang) const
{
    if (m_transferStatus != TransferStatus::VerifyMismatch)
        return statusTextOf(m_transferStatus, lang);
    return std::string(kVerifyMismatchLead.in(lang)) + kVerifyMismatchSeparator.in(lang) +
           m_mismatchCaption + kVerifyMismatchRest.in(lang);
}

int ConfigurationTransfer::IdentifyInstrument()
{
    using namespace identification;
    m_transferStatus = TransferStatus::Fine;
    m_inWriteStatusBefore.reset();
    const InstrumentIdentity id = IdentifyConnectedInstrument(m_protocol, true);
    if (!id.identified())
        return id.result;
    m_inWriteStatusBefore = id.inWriteStatus;
    m_loaderWord = id.loaderSupport;
    const auto& p = m_image.parameters;
    int bits = id.result;
    if (id.hardwareType[0] != p.u16(kHardwareTypeOffset) ||
        id.hardwareType[1] != p.u16(kHardwareTypeOffset + 2))
        bits |= kHardwareTypeDiffers;
    if (id.administrationNumber != p.u16(kAdministrationNumberOffset))
        bits |= kAdministrationNumberDiffers;
    if (id.inWriteStatus)
        bits |= kInWriteStatus;
    return bits;
}

void ConfigurationTransfer::resetImage()
{
    InitializeDataSheet(m_image);
    ClearUnitProgram(m_image);
}

bool ConfigurationTransfer::readStep(int step)
{
    const auto got = ReadBlock(m_protocol, BlockToSend(m_image, step));
    if (!got)
        return false;
    StoreBlock(m_image, step, *got);
    return true;
}

ReadResult ConfigurationTransfer::ReadConfiguration(TransferObserver& observer)
{
    m_step = 0;
    const PortSession port(m_protocol);
    ClearUnitProgram(m_image);
    // One block: its caption, its request, the cancel query. Through a port that could not be
    // opened no request is sent and the first block fails.
    const auto block = [&](const auto& request) {
        observer.step(m_step, StepCaption(m_step, m_lang));
        const bool ok = port.isOpen() && request() && !observer.cancelled();
        ++m_step;
        return ok;
    };
    bool ok = true;
    for (int step = 0; ok && step < kTransferStepCount; ++step) {
        if (const int u = step - kTransferBlockCount - kPositionBlockCount + 1; u >= 1)
            UnitRecordRef(m_image, u).setReferenceCount(0);
        ok = block([&] { return readStep(step); });
    }

    if (ok && ValidateReadData(m_image) == 1) {
        m_transferStatus = TransferStatus::Fine;
    } else {
        m_transferStatus = TransferStatus::ReadDataInvalid;
        resetImage();
    }
    return ok ? ReadResult::Done : ReadResult::Failed;
}

bool ConfigurationTransfer::SetWriteStatus(int value)
{
    const uint16_t word = static_cast<uint16_t>(value);
    if (!m_protocol.WriteWords(reg::kWriteStatus, std::span(&word, 1)))
        return false;
    if (value == 1) {
        const auto back = m_protocol.ReadWord(reg::kWriteStatus);
        if (!back)
            return false;
        if (*back != 1) {
            m_transferStatus = TransferStatus::WriteStatusNotConfirmed;
            return false;
        }
    }
    return true;
}

std::vector<DifferenceRow>
ConfigurationTransfer::readBackDifferences(const ComputationDefinitionTable& definitions) const
{
    if (!m_readBack)
        return {};
    ConfigurationDiff diff = CompareConfigurations(m_image, *m_readBack, definitions, m_lang);
    // A comparison of configurations passes over the units empty on both sides; what was read
    // back for such a unit is still wrong, and is listed by its stored values.
    const int first = m_mismatchStep - kTransferBlockCount;
    const bool positions = first >= 0 && first < kPositionBlockCount;
    const int from =
        positions ? reg::kUnitPositionBlock * first + 1 : first - kPositionBlockCount + 1;
    const int to = positions ? from + reg::kUnitPositionBlock - 1 : from;
    for (int u = std::max(from, 1); first >= 0 && u <= to; ++u) {
        if (std::ranges::any_of(diff.units, [&](const UnitDifference& d) { return d.unit == u; }))
            continue;
        const UnitView a(m_image, u), b(*m_readBack, u);
        const auto add = [&](FieldId f, int ours, int theirs) {
            if (ours != theirs)
                diff.units.push_back(
                    {u, FieldName(f, m_lang), std::to_string(ours), std::to_string(theirs)});
        };
        add({FieldId::Formula}, a.formula(), b.formula());
        add({FieldId::Position}, a.position(), b.position());
        for (int t = 0; t < kTerminalCount; ++t) {
            add({FieldId::Source, t}, a.source(t), b.source(t));
            add({FieldId::Fixed, t}, a.fixed(t), b.fixed(t));
        }
    }
    return DifferenceRows(diff, m_lang);
}

bool ConfigurationTransfer::releaseWriteStatus()
{
    // The answer to a write carries no address: only the register read back says the release
    // was carried out.
    if (!SetWriteStatus(0))
        return false;
    const auto status = m_protocol.ReadWord(reg::kWriteStatus);
    return status && *status == 0;
}

bool ConfigurationTransfer::leaveUnconfirmedWriteStatus()
{
    const auto status = m_protocol.ReadWord(reg::kWriteStatus);
    if (!status)
        return false;
    if (*status == 0)
        return true;
    // A write status that an earlier write left is not this write's to end: releasing it would
    // put that write's partial configuration into service.
    if (m_inWriteStatusBefore != false)
        return false;
    return releaseWriteStatus();
}

WriteResult ConfigurationTransfer::WriteConfiguration(TransferObserver& observer, bool verify)
{
    m_step = 0;
    m_mismatchCaption.clear();
    m_readBack.reset();
    const PortSession port(m_protocol);
    // Nothing is written to an instrument that did not enter its write status (nor through a port
    // that could not be opened).
    if (!port.isOpen()) {
        m_transferStatus = TransferStatus::WriteStatusNotConfirmed;
        return WriteResult::Failed;
    }
    if (!SetWriteStatus(1)) {
        m_transferStatus = leaveUnconfirmedWriteStatus() ? TransferStatus::WriteStatusNotConfirmed
                                                         : TransferStatus::WriteStatusUncertain;
        return WriteResult::Failed;
    }
    // A cancel before the first block: nothing was written, the instrument goes back into service
    // as it was.
    if (observer.cancelled()) {
        m_transferStatus =
            releaseWriteStatus() ? TransferStatus::Fine : TransferStatus::PartlyWritten;
        return WriteResult::Cancelled;
    }
    // One step: its caption, its request, the cancel query; an end of the write, or nothing to go
    // on. A failed request, a difference or a cancel leaves the instrument in its write status:
    // once a block is written, only a write that ends puts the configuration into service.
    const auto block = [&](const auto& request) -> std::optional<WriteResult> {
        const std::string caption = StepCaption(m_step % kTransferStepCount, m_lang);
        observer.step(m_step, caption);
        switch (request()) {
        case StepEnd::RequestFailed:
            m_transferStatus = TransferStatus::PartlyWritten;
            return WriteResult::Failed;
        case StepEnd::Differs:
            m_transferStatus = TransferStatus::VerifyMismatch;
            m_mismatchStep = m_step % kTransferStepCount;
            m_mismatchCaption = caption.substr(0, caption.find_last_not_of(' ') + 1);
            return WriteResult::Failed;
        case StepEnd::Done: break;
        }
        if (observer.cancelled()) {
            m_transferStatus = TransferStatus::PartlyWritten;
            return WriteResult::Cancelled;
        }
        ++m_step;
        return std::nullopt;
    };
    // What each block sent is kept for the verify to compare with.
    std::vector<SentBlock> sent;
    sent.reserve(kTransferStepCount);
    for (int k = 0; k < kTransferStepCount; ++k) {
        sent.push_back(BlockToSend(m_image, k));
        if (const auto end = block([&] { return Send(m_protocol, sent.back()); }))
            return *end;
    }
    // A block that reads back different is kept, as read, in a copy of the configuration written.
    const auto readBack = [&](int k) {
        const SentBlock& expected = sent[static_cast<std::size_t>(k)];
        const auto got = ReadBlock(m_protocol, expected);
        if (!got)
            return StepEnd::RequestFailed;
        if (SameAsSent(*got, expected))
            return StepEnd::Done;
        m_readBack = m_image;
        StoreBlock(*m_readBack, k, *got);
        return StepEnd::Differs;
    };
    for (int k = 0; verify && k < kTransferStepCount; ++k)
        if (const auto end = block([&] { return readBack(k); }))
            return *end;
    m_transferStatus =
        releaseWriteStatus() ? TransferStatus::Fine : TransferStatus::ReleaseNotConfirmed;
    return WriteResult::Done;
}

} // namespace vk6
