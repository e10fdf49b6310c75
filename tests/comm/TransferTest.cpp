#include "comm/Transfer.h"
#include "comm/CommMessages.h"
#include "comm/Identification.h"
#include "document/UCore.h"
#include "model/InputRange.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "model/TextEncoding.h"
#include "sim/SimulatedInstrument.h"
#include "support/Parameters.h"
#include "units/UnitDiff.h"
#include "units/UnitRecord.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace vk6;

namespace {

// Records the steps; cancels at a chosen step.
class Observer : public TransferObserver {
public:
    // Cancels after step `cancelAt` (-1: before the first).
    static constexpr int kNever = -2;
    explicit Observer(int cancelAt = kNever) : m_cancelAt(cancelAt) {}
    void step(int stepNumber, const std::string& caption) override
    {
        m_last = stepNumber;
        steps.push_back(stepNumber);
        captions.push_back(caption);
    }
    bool cancelled() override { return m_last == m_cancelAt; }
    std::vector<int> steps;
    std::vector<std::string> captions;

private:
    int m_cancelAt;
    int m_last = -1;
};

// A configuration with something in every kind of block.
void MakeProgram(ConfigImage& image)
{
    Put(image, 1, 1, 1, 1234);                                     // C01
    Put(image, 2, 2, 4, 5000);                                     // a word of input group 2
    StoreFloat(image, *Find(8, 1, 3), 0.25f);                      // PPA03
    StoreFloat(image, *Find(12, 1, 16), -0.5f);                    // EP2-7
    Put(image, 16, 1, 4, 1);                                       // a KEYLOCK bit
    Put(image, 17, 1, 1, 9002);                                    // TRD.01: PV1
    Put(image, 17, 1, 2, 3);                                       // TRD.02: unit 3
    Put(image, 17, 1, 4, 7);                                       // TRD.TM
    image.parameters.setI16(ConfigImage::outputTerminal(1), 3);    // AO1 from unit 3
    image.parameters.setI16(ConfigImage::outputTerminal(4), 9501); // DO1 from DI01
    UnitRecordRef add(image, 3);
    add.setFormula(1);
    add.setPosition(12);
    add.setSource(H1, 9111);
    add.setSource(H2, 9527);
    add.setSource(P1, kFixedData);
    add.setFixed(P1, 1000);
    add.setSource(P2, kFixedData);
    add.setFixed(P2, -5);
    UnitRecordRef ded(image, 7);
    ded.setFormula(21);
    ded.setPosition(1);
    ded.setSlot(0x80);
    ded.setSource(H1, 3);
    ded.setSource(P1, kFixedData);
    ded.setFixed(P1, static_cast<int16_t>(60000));
}

// What a transfer carries: the parameter words, the output sources, and per unit its position,
// formula, slot, sources and fixed values.
void ExpectSameTransferredData(const ConfigImage& a, const ConfigImage& b)
{
    for (std::size_t off = 0; off < 1600; ++off)
        ASSERT_EQ(a.parameters.u8(off), b.parameters.u8(off)) << "parameter byte " << off;
    for (std::size_t k = 1; k <= 11; ++k)
        EXPECT_EQ(a.parameters.i16(ConfigImage::outputTerminal(k)),
                  b.parameters.i16(ConfigImage::outputTerminal(k)))
            << "output " << k;
    for (int u = 1; u <= 50; ++u) {
        const UnitView x(a, u), y(b, u);
        EXPECT_EQ(x.position(), y.position()) << u;
        EXPECT_EQ(x.formula(), y.formula()) << u;
        EXPECT_EQ(x.slot(), y.slot()) << u;
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(x.source(t), y.source(t)) << u << "/" << t;
            EXPECT_EQ(x.fixed(t), y.fixed(t)) << u << "/" << t;
        }
    }
}

class TransferTest : public ::testing::Test {
protected:
    sim::SimulatedInstrument instrument;
    TCore core;
    TProtocol protocol;

    void SetUp() override { startWith(""); }

    ConfigurationTransfer transferOn(ConfigImage& image, Language lang)
    {
        return ConfigurationTransfer(protocol, image, lang);
    }

    void startWith(const std::string& faults)
    {
        instrument.stop();
        sim::SimulatorOptions options;
        std::string error;
        const auto script = sim::FaultScript::parse(faults, &error);
        ASSERT_TRUE(script) << error;
        options.faults = *script;
        ASSERT_TRUE(instrument.start(options, &error)) << error;
        protocol.setDevicePath(instrument.devicePath());
        m_requestsAtStart = instrument.requestsReceived();
        m_statusWritesAtStart = instrument.writeStatusHistory().size();
    }

    // The instrument's counts since the last start (they run on over restarts).
    uint64_t requestsSinceStart() const
    {
        return instrument.requestsReceived() - m_requestsAtStart;
    }
    std::vector<uint16_t> writeStatusSinceStart() const
    {
        const std::vector<uint16_t> all = instrument.writeStatusHistory();
        return {all.begin() + static_cast<long>(m_statusWritesAtStart), all.end()};
    }

    // Identification against a working copy of the core's image.
    int identify()
    {
        ConfigImage working = core.image();
        return transferOn(working, Language::English).IdentifyInstrument();
    }

private:
    uint64_t m_requestsAtStart = 0;
    std::size_t m_statusWritesAtStart = 0;
};

} // namespace

TEST(TransferTableShape, BlocksAndCaptions)
{
    const auto& table = TransferTable();
    EXPECT_EQ(table[0].address, 3801);
    EXPECT_EQ(table[2].address, 2021);
    EXPECT_EQ(table[2].offset, 40);
    EXPECT_EQ(table[8].address, 2176);
    EXPECT_EQ(table[8].offset, 216);
    EXPECT_EQ(table[24].address, 2586);
    EXPECT_TRUE(table[41].doubleWords);
    EXPECT_EQ(table[44].offset, 1334);
    EXPECT_EQ(table[49].address, 3509);
    EXPECT_EQ(table[55].address, 4801);
    EXPECT_EQ(table[56].count, 11);
    int values = 0;
    for (const TransferBlock& b : table)
        values += b.count;
    EXPECT_EQ(values, 20 + 15 + 5 + 45 + 12 + 30 + 96 + 102 + 128 + 128 + 40 + 10 + 20 + 10 + 16 +
                          18 + 12 + 2 + 4 + 11);

    EXPECT_EQ(TransferCaption(0, Language::English), "ID DATA" + std::string(20, ' '));
    EXPECT_EQ(TransferCaption(12, Language::English).size(), 27u);
    // Japanese captions are padded to 27 CP932 bytes: "ＩＤデータ" is 10 of them.
    EXPECT_EQ(TransferCaption(0, Language::Japanese), "ＩＤデータ" + std::string(17, ' '));
    EXPECT_EQ(UnitBlockCaption(49, Language::English), "COMPUTATIONAL UNITS RMNG. 49 UNIT");
    EXPECT_EQ(UnitBlockCaption(0, Language::Japanese),
              "演算ユニット 残  0 ﾕﾆｯﾄ" + std::string(4, ' '));
}

TEST(TransferTableShape, JapaneseCaptionsAreWholeCp932)
{
    // The padding counts CP932 bytes, which only means something for text CP932 can hold.
    for (int number = 0; number < 20; ++number) {
        const ConvertedText caption = EncodeCp932(TransferCaption(number, Language::Japanese));
        EXPECT_TRUE(caption.complete) << number;
        EXPECT_EQ(caption.text.size(), 27u) << number;
    }
    EXPECT_TRUE(EncodeCp932(UnitBlockCaption(49, Language::Japanese)).complete);
}

TEST(ValidateReadData, StopsAtTheFirstViolation)
{
    struct Case {
        const char* what;
        std::function<void(ConfigImage&)> damage;
    };
    const Case cases[] = {
        {"a % parameter beyond 9.9995", [](ConfigImage& i) { i.parameters.setF32(1214, 10.0f); }},
        {"a NaN engineering parameter",
         [](ConfigImage& i) { i.parameters.setU32(1454 + 60, 0x7FC00000u); }},
        {"a flag parameter of 2", [](ConfigImage& i) { i.parameters.setI16(1394 + 38, 2); }},
        {"Id-01 of 3075", [](ConfigImage& i) { i.parameters.setU16(1578, 3075); }},
        {"Id-02 of 576", [](ConfigImage& i) { i.parameters.setU16(1580, 576); }},
        {"a trend assignment nobody knows",
         [](ConfigImage& i) { i.parameters.setI16(1594, 1234); }},
        {"an unknown unit source",
         [](ConfigImage& i) {
             UnitRecordRef u(i, 9);
             u.setFormula(1);
             u.setSource(P1, 7777);
         }},
        {"an unknown output source",
         [](ConfigImage& i) { i.parameters.setI16(ConfigImage::outputTerminal(11), 7777); }},
    };
    for (const Case& k : cases) {
        ConfigImage image;
        ApplyStartupDefaults(image);
        ASSERT_EQ(ValidateReadData(image), 1);
        k.damage(image);
        EXPECT_EQ(ValidateReadData(image), -1) << k.what;
    }
    ConfigImage image;
    ApplyStartupDefaults(image);
    image.parameters.setF32(1214, 9.9995f);
    image.parameters.setU16(1578, 3074);
    UnitRecordRef u(image, 2); // an unregistered unit's sources are not looked at
    u.setSource(H1, 7777);
    UnitRecordRef fixed(image, 4);
    fixed.setFormula(1);
    fixed.setSource(H1, kFixedData);
    EXPECT_EQ(ValidateReadData(image), 1);
}

TEST_F(TransferTest, Identification)
{
    const Language en = Language::English;
    EXPECT_EQ(identify(), 0);
    instrument.setWord(2001, 77);
    EXPECT_EQ(identify(), 0x10);
    instrument.setWord(3801, 2056);
    EXPECT_EQ(identify(), 0x18);
    EXPECT_EQ(commtext::IdentificationText(0x18, commtext::Purpose::Write, en).text,
              "Model No. : MISS MATCH Ctrl No. : MISS MATCH\nDo you want to enter?");
    // A comparison says it compares and leaves the data sheet alone.
    EXPECT_EQ(commtext::IdentificationText(0x18, commtext::Purpose::Compare, en).text,
              "The instrument's configuration is read and compared with the data sheet.\n"
              "The data sheet is not changed. Compare?");
    instrument.setLoaderWord(1);
    EXPECT_EQ(identify(), 0x1C);
    EXPECT_FALSE(commtext::IdentificationText(0x1C, commtext::Purpose::Write, en).mayStart);
    instrument.setWord(9997, 0x1234);
    EXPECT_EQ(identify(), 2);

    protocol.setDevicePath("/dev/nonexistent-vk62");
    EXPECT_EQ(identify(), 1);
    EXPECT_EQ(commtext::IdentificationText(1, commtext::Purpose::Read, en).text,
              "Can not open communication port");
}

TEST_F(TransferTest, NoReplyIsATimeOut)
{
    startWith("drop 1; drop 2; drop 3");
    EXPECT_EQ(identify(), -1);
    EXPECT_EQ(commtext::IdentificationText(-1, commtext::Purpose::Read, Language::Japanese).text,
              "タイムアウト");
}

TEST_F(TransferTest, IdentificationWithoutAnImage)
{
    namespace id = identification;
    instrument.setWord(3801, 2056);
    instrument.setWord(3802, 703);
    instrument.setWord(2001, 77);
    InstrumentIdentity found = IdentifyConnectedInstrument(protocol);
    EXPECT_EQ(found.result, 0);
    EXPECT_TRUE(found.identified());
    EXPECT_EQ(found.hardwareType, (std::array<uint16_t, 2>{2056, 703}));
    EXPECT_EQ(found.administrationNumber, 77);
    EXPECT_FALSE(protocol.isOpen());

    instrument.setLoaderWord(3);
    found = IdentifyConnectedInstrument(protocol);
    EXPECT_EQ(found.result, id::kLoaderTooOld);
    EXPECT_TRUE(found.identified());
    EXPECT_EQ(found.loaderSupport, 3);

    // The port is closed again on every way out.
    instrument.setWord(9997, 0x1234);
    found = IdentifyConnectedInstrument(protocol);
    EXPECT_EQ(found.result, id::kNotVk62);
    EXPECT_FALSE(found.identified());
    EXPECT_FALSE(protocol.isOpen());
    instrument.setWord(9997, 11445);
    startWith("drop 4; drop 5; drop 6"); // the loader-support word goes unanswered
    EXPECT_EQ(IdentifyConnectedInstrument(protocol).result, id::kNoReply);
    EXPECT_FALSE(protocol.isOpen());
    protocol.setDevicePath("/dev/nonexistent-vk62");
    EXPECT_EQ(IdentifyConnectedInstrument(protocol).result, id::kPortNotOpened);
}

TEST_F(TransferTest, AnUnopenablePortFailsLikeAFailedBlock)
{
    protocol.setDevicePath("/dev/nonexistent-vk62");
    ConfigImage image = core.image();
    MakeProgram(image);

    // A read shows its first caption, then ends as after a failed block: image reset, no units.
    Observer reading;
    ConfigurationTransfer read = transferOn(image, Language::English);
    EXPECT_EQ(read.ReadConfiguration(reading), ReadResult::Failed);
    EXPECT_EQ(read.transferStatus(), TransferStatus::ReadDataInvalid);
    EXPECT_EQ(reading.captions, std::vector<std::string>{TransferCaption(0, Language::English)});
    EXPECT_EQ(Raw(image, 1, 1, 1), 0);
    EXPECT_FALSE(UnitView(image, 3).registered());

    // A write reports that the instrument did not enter its write status, and shows nothing.
    MakeProgram(image);
    Observer writing;
    ConfigurationTransfer write = transferOn(image, Language::English);
    EXPECT_EQ(write.WriteConfiguration(writing), WriteResult::Failed);
    EXPECT_EQ(write.transferStatus(), TransferStatus::WriteStatusNotConfirmed);
    EXPECT_TRUE(writing.captions.empty());
}

TEST_F(TransferTest, WriteThenReadGivesTheSameConfiguration)
{
    ConfigImage written = core.image();
    MakeProgram(written);
    const ConfigImage program = written;
    Observer writing;
    ConfigurationTransfer transfer = transferOn(written, Language::English);
    ASSERT_EQ(transfer.WriteConfiguration(writing), WriteResult::Done);
    EXPECT_EQ(transfer.transferStatus(), TransferStatus::Fine);
    EXPECT_EQ(writing.captions.size(), 112u);
    EXPECT_EQ(writing.captions[61], TransferCaption(18, Language::English));
    EXPECT_EQ(writing.captions[62], UnitBlockCaption(49, Language::English));
    EXPECT_EQ(writing.captions[111], UnitBlockCaption(0, Language::English));
    EXPECT_EQ(instrument.writeStatusHistory(), (std::vector<uint16_t>{1, 0}));
    // On the instrument: codes in its own numbering, and the overlap of SETUP DATA with the
    // first input words.
    EXPECT_EQ(instrument.word(4801), 0x8001); // PV1
    EXPECT_EQ(instrument.word(4802), 0x9018); // unit 3
    EXPECT_EQ(instrument.word(4901), 0x9018);
    EXPECT_EQ(instrument.word(2034), instrument.word(2101));
    EXPECT_EQ(instrument.unitBlock(3)[4], 0xC00B); // P2 of unit 3 on fixed data
    EXPECT_EQ(instrument.unitBlock(3)[2], 0x500C); // PID1NO from the pair table

    TCore reader;
    TProtocol readerPort;
    readerPort.setDevicePath(instrument.devicePath());
    Observer reading;
    ConfigImage read = reader.image();
    ConfigurationTransfer back = ConfigurationTransfer(readerPort, read, Language::English);
    ASSERT_EQ(back.ReadConfiguration(reading), ReadResult::Done);
    EXPECT_EQ(back.transferStatus(), TransferStatus::Fine);
    // The read leaves the configuration as read; the document derives what it takes in.
    EXPECT_EQ(read.unitOrder.u8(kUnitOrderCount), 0);
    reader.takeReadConfiguration(read);
    ExpectSameTransferredData(reader.image(), program);
    // The unit program is derived.
    EXPECT_EQ(reader.image().unitOrder.u8(kUnitOrderCount), 2);
    EXPECT_EQ(UnitView(reader.image(), 3).outputFormat(), 1);
}

TEST_F(TransferTest, ARefusedBlockEndsTheReadWithDefaults)
{
    ConfigImage program = core.image();
    MakeProgram(program);
    Observer w;
    ASSERT_EQ(transferOn(program, Language::English).WriteConfiguration(w), WriteResult::Done);
    startWith("refuse 32:0x81");
    TCore reader;
    TProtocol readerPort;
    readerPort.setDevicePath(instrument.devicePath());
    Observer r;
    ConfigImage read = reader.image();
    ConfigurationTransfer transfer = ConfigurationTransfer(readerPort, read, Language::English);
    EXPECT_EQ(transfer.ReadConfiguration(r), ReadResult::Failed);
    EXPECT_EQ(transfer.transferStatus(), TransferStatus::ReadDataInvalid);
    EXPECT_EQ(r.captions.size(), 30u);
    EXPECT_EQ(Raw(read, 1, 1, 1), 0); // C01 back at its default
    for (int u = 1; u <= 50; ++u)
        EXPECT_FALSE(UnitView(read, u).registered());
}

TEST_F(TransferTest, CancelDuringUnit20OfARead)
{
    ConfigImage program = core.image();
    MakeProgram(program);
    Observer w;
    ASSERT_EQ(transferOn(program, Language::English).WriteConfiguration(w), WriteResult::Done);
    TCore reader;
    TProtocol readerPort;
    readerPort.setDevicePath(instrument.devicePath());
    Observer r(62 + 19);
    ConfigImage read = reader.image();
    EXPECT_EQ(ConfigurationTransfer(readerPort, read, Language::English).ReadConfiguration(r),
              ReadResult::Failed);
    EXPECT_EQ(Raw(read, 17, 1, 1), 0);
    EXPECT_FALSE(UnitView(read, 3).registered());
}

TEST_F(TransferTest, InvalidReadDataResetsTheImage)
{
    instrument.setWord(3801, 3075);
    TCore reader;
    TProtocol readerPort;
    readerPort.setDevicePath(instrument.devicePath());
    Observer r;
    ConfigImage read = reader.image();
    ConfigurationTransfer transfer = ConfigurationTransfer(readerPort, read, Language::English);
    EXPECT_EQ(transfer.ReadConfiguration(r), ReadResult::Done);
    EXPECT_EQ(transfer.transferStatus(), TransferStatus::ReadDataInvalid);
    EXPECT_EQ(
        ConfigurationTransfer::statusTextOf(TransferStatus::ReadDataInvalid, Language::English),
        "Illegal data was found in read data.\nAll data was initialized.");
}

TEST_F(TransferTest, CancelDuringAWriteLeavesTheWriteStatus)
{
    ConfigImage program = core.image();
    MakeProgram(program);
    Observer w(40);
    ConfigurationTransfer transfer = transferOn(program, Language::English);
    EXPECT_EQ(transfer.WriteConfiguration(w), WriteResult::Cancelled);
    EXPECT_EQ(transfer.transferStatus(), TransferStatus::PartlyWritten);
    EXPECT_EQ(instrument.writeStatusHistory(), (std::vector<uint16_t>{1}));
    EXPECT_EQ(w.captions.size(), 41u);
    EXPECT_FALSE(protocol.isOpen());
}

TEST_F(TransferTest, WriteFailures)
{
    // The instrument refuses its write status: nothing is written.
    startWith("refuse 3:0x82");
    ConfigImage program = core.image();
    MakeProgram(program);
    Observer w;
    ConfigurationTransfer refused = transferOn(program, Language::English);
    EXPECT_EQ(refused.WriteConfiguration(w), WriteResult::Failed);
    EXPECT_TRUE(w.captions.empty());
    EXPECT_EQ(refused.transferStatus(), TransferStatus::WriteStatusNotConfirmed);
    EXPECT_EQ(instrument.word(2001), 0);

    // A block that fails three times ends the write; the instrument stays in its write status.
    startWith("drop 14; drop 15; drop 16");
    Observer w2;
    ConfigurationTransfer failed = transferOn(program, Language::English);
    EXPECT_EQ(failed.WriteConfiguration(w2), WriteResult::Failed);
    EXPECT_EQ(w2.captions.size(),
              10u); // after the probes, 3, 4 set the write status; block 10 failed
    EXPECT_EQ(instrument.word(501), 1);
    EXPECT_FALSE(protocol.isOpen());
}

// The requests of a write, one each on a clean line: the two probes that bring a newly opened port
// in step, the write status (1) and its read-back, the 112 blocks, with a verify their 112
// read-backs, then the release and its read-back.
constexpr int kFirstBlockWriteRequest = 5;
constexpr int kFirstReadBackRequest = kFirstBlockWriteRequest + kTransferStepCount;

TEST_F(TransferTest, WriteWithVerifyReadsEveryBlockBack)
{
    ConfigImage program = core.image();
    MakeProgram(program);
    Observer w;
    ConfigurationTransfer transfer = transferOn(program, Language::English);
    ASSERT_EQ(transfer.WriteConfiguration(w, true), WriteResult::Done);
    EXPECT_EQ(transfer.transferStatus(), TransferStatus::Fine);
    EXPECT_EQ(TransferStepTotal(true), 224);
    ASSERT_EQ(w.steps.size(), 224u);
    for (int k = 0; k < kTransferStepCount; ++k) {
        EXPECT_EQ(w.steps[static_cast<std::size_t>(kTransferStepCount + k)],
                  kTransferStepCount + k);
        EXPECT_EQ(w.captions[static_cast<std::size_t>(kTransferStepCount + k)],
                  w.captions[static_cast<std::size_t>(k)]);
    }
    EXPECT_EQ(writeStatusSinceStart(), (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(requestsSinceStart(), uint64_t(kFirstReadBackRequest + kTransferStepCount + 1));
}

TEST_F(TransferTest, VerifyStopsAtTheFirstDifferenceInWriteStatus)
{
    struct Case {
        Language lang;
        int step; // of the block read back different
        const char* caption;
        const char* text;
        // The value read back wrong (the block's first): code | name | written | read back.
        const char* readBack;
    };
    const Case cases[] = {
        {Language::English, 41, "VARIABLE PARAMETERS(% FMT)", // the first 32-bit block
         "Verification after writing found a difference: VARIABLE PARAMETERS(% FMT)\n"
         "The instrument stays in write status. Repeat write operation.",
         // Changed below what the data sheet shows; listed all the same.
         "PPA01 | Variable parameter (% format) 1 | 0.0 | 0.0"},
        {Language::English, 59, "COMPUTATIONAL UNITS-RELATED", // display positions 21..30
         "Verification after writing found a difference: COMPUTATIONAL UNITS-RELATED\n"
         "The instrument stays in write status. Repeat write operation.",
         // An empty unit's position: listed too, though no comparison lists empty units.
         "Unit 21 | position | 0 | 255"},
        {Language::Japanese, 64, "演算ユニット 残 47 ﾕﾆｯﾄ", // unit 3
         "書込み後の照合で相違がありました：演算ユニット 残 47 ﾕﾆｯﾄ\n"
         "計器は書込み状態のままです。再度、書込みの操作を行ってください。",
         "ユニット 3 | 演算式 |  1:ADD | 254:"},
    };
    ConfigImage program = core.image();
    MakeProgram(program);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const int altered = kFirstReadBackRequest + c.step;
        startWith("alter " + std::to_string(altered));
        instrument.setWord(501, 0); // out of the write status the last case left it in
        Observer w;
        ConfigurationTransfer transfer = transferOn(program, c.lang);
        EXPECT_EQ(transfer.WriteConfiguration(w, true), WriteResult::Failed);
        EXPECT_EQ(transfer.transferStatus(), TransferStatus::VerifyMismatch);
        EXPECT_EQ(transfer.mismatchCaption(), c.caption);
        EXPECT_EQ(transfer.statusText(c.lang), c.text);
        EXPECT_EQ(w.steps.back(), kTransferStepCount + c.step);
        // The configuration as read back differs from the one written in that value alone.
        std::vector<std::string> rows;
        for (const DifferenceRow& row : transfer.readBackDifferences(core.definitions()))
            rows.push_back(row.code + " | " + row.name + " | " + row.ours + " | " + row.theirs);
        EXPECT_EQ(rows, std::vector<std::string>{c.readBack});
        // Nothing after the altered read-back: no further block, no release.
        EXPECT_EQ(requestsSinceStart(), uint64_t(altered));
        EXPECT_EQ(instrument.word(501), 1);
        EXPECT_EQ(writeStatusSinceStart(), std::vector<uint16_t>{1});
        EXPECT_FALSE(protocol.isOpen());
    }
}

TEST_F(TransferTest, VerifyCancelledOrFailedEndsLikeAWrite)
{
    ConfigImage program = core.image();
    MakeProgram(program);

    // A cancel before the first block releases the write status at once; a cancel once a block is
    // written, also between read-backs, leaves the instrument in its write status as a failed
    // block does.
    struct Cancel {
        int after; // the step after which it comes
        bool verify;
        WriteResult result;
        TransferStatus status;
        std::vector<uint16_t> statusWrites;
    } const cancels[] = {
        {-1, true, WriteResult::Cancelled, TransferStatus::Fine, {1, 0}},
        {0, false, WriteResult::Cancelled, TransferStatus::PartlyWritten, {1}},
        {80, false, WriteResult::Cancelled, TransferStatus::PartlyWritten, {1}},
        {kTransferStepCount + 10, true, WriteResult::Cancelled, TransferStatus::PartlyWritten, {1}},
    };
    for (const Cancel& c : cancels) {
        SCOPED_TRACE(c.after);
        startWith("");
        instrument.setWord(501, 0);
        Observer cancelling(c.after);
        ConfigurationTransfer cancelled = transferOn(program, Language::English);
        EXPECT_EQ(cancelled.WriteConfiguration(cancelling, c.verify), c.result);
        EXPECT_EQ(cancelled.transferStatus(), c.status);
        EXPECT_EQ(cancelling.steps.size(), std::size_t(c.after + 1));
        EXPECT_EQ(writeStatusSinceStart(), c.statusWrites);
        EXPECT_EQ(instrument.word(501), c.statusWrites.back());
    }

    // A read-back that fails three times leaves the instrument in its write status.
    const int failing = kFirstReadBackRequest + 5;
    startWith("drop " + std::to_string(failing) + "; drop " + std::to_string(failing + 1) +
              "; drop " + std::to_string(failing + 2));
    Observer w;
    ConfigurationTransfer failed = transferOn(program, Language::English);
    EXPECT_EQ(failed.WriteConfiguration(w, true), WriteResult::Failed);
    EXPECT_EQ(failed.transferStatus(), TransferStatus::PartlyWritten);
    EXPECT_EQ(w.steps.back(), kTransferStepCount + 5);
    EXPECT_EQ(instrument.word(501), 1);
    EXPECT_EQ(writeStatusSinceStart(), std::vector<uint16_t>{1});
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
