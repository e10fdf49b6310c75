#include "units/CrossReference.h"
#include "UnitTestSupport.h"
#include "model/ParameterStorage.h"
#include "support/Parameters.h"
#include "support/Programs.h"
#include "units/UnitDerivation.h"
#include "units/UsageListing.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>

using namespace vk6;

namespace {

// The readers of every code found the long way: each registered unit's terminals, each output,
// each trend assignment, in that order.
std::map<int, std::vector<SignalReader>> BruteForce(const ConfigImage& image)
{
    std::map<int, std::vector<SignalReader>> found;
    const auto signal = [](int16_t c) { return c != 0 && c != kFixedData && c != kUnsetSource; };
    for (int u = 1; u <= 50; ++u) {
        const UnitView unit(image, u);
        if (!unit.registered())
            continue;
        for (int t = 0; t < 4; ++t)
            if (signal(unit.source(t)))
                found[unit.source(t)].push_back(
                    {SignalReader::UnitTerminal, uint8_t(u), uint8_t(t)});
    }
    for (std::size_t k = 1; k <= 11; ++k) {
        const int16_t c = image.parameters.i16(ConfigImage::outputTerminal(k));
        if (signal(c))
            found[c].push_back({SignalReader::Output, uint8_t(k), 0});
    }
    for (int n = 1; n <= 3; ++n) {
        const auto c = static_cast<int16_t>(Raw(image, 17, 1, n));
        if (signal(c))
            found[c].push_back({SignalReader::Trend, uint8_t(n), 0});
    }
    return found;
}

void ExpectAgrees(const ConfigImage& image, const char* what)
{
    SCOPED_TRACE(what);
    const CrossReference xref = BuildCrossReference(image);
    const auto want = BruteForce(image);
    ASSERT_EQ(xref.readings.size(), want.size());
    for (const SignalReadings& s : xref.readings) {
        ASSERT_TRUE(want.count(s.code)) << s.code;
        EXPECT_EQ(s.readers, want.at(s.code)) << s.code;
        EXPECT_EQ(xref.readersOf(s.code), s.readers);
    }
    EXPECT_TRUE(xref.readersOf(4321).empty());
    // Each unit's sources are its registered terminals' signals.
    for (int u = 1; u <= 50; ++u)
        for (int t = 0; t < 4; ++t) {
            const UnitView unit(image, u);
            const int16_t c = unit.source(t);
            const bool read = unit.registered() && c != 0 && c != kFixedData && c != kUnsetSource;
            EXPECT_EQ(xref.sources[std::size_t(u - 1)][std::size_t(t)], read ? c : 0) << u;
        }
    // The reference counts the unit program derives count the unit terminals and the outputs.
    ConfigImage derived = image;
    ResetDerived(derived);
    DeriveUnitProgram(derived, BuiltInDefinitions());
    for (int u = 1; u <= 50; ++u) {
        int counted = 0;
        for (const SignalReader& r : xref.readersOf(u))
            counted += r.kind != SignalReader::Trend;
        EXPECT_EQ(UnitView(derived, u).referenceCount(), counted & 0xFF) << "unit " << u;
    }
    for (const auto& [air, ai, record] :
         {std::tuple{9101, 9111, 0}, {9102, 9112, 1}, {9103, 9113, 2}}) {
        int counted = 0;
        for (int code : {air, ai})
            for (const SignalReader& r : xref.readersOf(code))
                counted += r.kind != SignalReader::Trend;
        // The count is byte 104 of the input terminal record.
        EXPECT_EQ(derived.parameters.u8(ConfigImage::inputTerminal(std::size_t(record)) + 104),
                  counted & 0xFF)
            << "input record " << record;
    }
    // A registered unit is unread exactly when nothing reads it.
    const std::vector<int> unread = UnreadUnits(image, xref);
    for (int u = 1; u <= 50; ++u) {
        const bool listed = std::find(unread.begin(), unread.end(), u) != unread.end();
        EXPECT_EQ(listed, UnitView(image, u).registered() && !want.count(u)) << u;
    }
}

// A valid program from the seed: units registered at random, wired to inputs, internal signals,
// fixed data or other units (registered or not), outputs and trends assigned at random.
ConfigImage RandomProgram(unsigned seed)
{
    std::mt19937 rng(seed);
    ConfigImage image = Defaults();
    const int16_t pool[] = {9101, 9102, 9103, 9111,       9112,         9113, 9001,
                            9002, 9501, 9521, kFixedData, kUnsetSource, 0};
    const auto source = [&]() -> int16_t {
        if (rng() % 2)
            return static_cast<int16_t>(1 + rng() % 50);
        return pool[rng() % std::size(pool)];
    };
    for (int u = 1; u <= 50; ++u)
        if (rng() % 3)
            PutUnit(image, u, 1, u, {source(), source(), source(), source()});
    for (std::size_t k = 1; k <= 11; ++k)
        if (rng() % 2)
            image.parameters.setI16(ConfigImage::outputTerminal(k), source());
    for (int n = 1; n <= 3; ++n)
        if (rng() % 2)
            Put(image, 17, 1, n, 1 + rng() % 50);
    return image;
}

} // namespace

TEST(CrossReference, AgreesWithAScanOfUnitsOutputsAndTrends)
{
    ExpectAgrees(DenseProgram(), "dense program");

    // Crafted: a unit reading itself, a unit reading one that is not registered (which reads
    // nothing itself), an output and a trend on a unit, a unit read by nothing.
    ConfigImage image = Defaults();
    PutUnit(image, 1, 1, 1, {1, 9111, kFixedData, kUnsetSource});
    PutUnit(image, 2, 1, 2, {7, 1});
    UnitRecordRef(image, 7).setSource(H1, 2); // unit 7 is not registered
    PutUnit(image, 3, 1, 3, {9112});
    image.parameters.setI16(ConfigImage::outputTerminal(1), 2);
    image.parameters.setI16(ConfigImage::outputTerminal(5), 9501);
    Put(image, 17, 1, 1, 2);
    Put(image, 17, 1, 2, 9002);
    ExpectAgrees(image, "crafted");
    const CrossReference xref = BuildCrossReference(image);
    EXPECT_EQ(xref.readersOf(1), (std::vector<SignalReader>{{SignalReader::UnitTerminal, 1, H1},
                                                            {SignalReader::UnitTerminal, 2, H2}}));
    EXPECT_EQ(xref.readersOf(2), (std::vector<SignalReader>{{SignalReader::Output, 1, 0},
                                                            {SignalReader::Trend, 1, 0}}));
    EXPECT_EQ(xref.readersOf(7).size(), 1u); // read by unit 2, though it is not registered
    EXPECT_TRUE(xref.readersOf(kFixedData).empty());
    EXPECT_EQ(UnreadUnits(image, xref), std::vector<int>{3});
    EXPECT_EQ(ReaderText({SignalReader::UnitTerminal, 2, P2}), "UNIT 2 P2");
    EXPECT_EQ(ReaderText({SignalReader::Output, 3, 0}), "AO3");
    EXPECT_EQ(ReaderText({SignalReader::Output, 4, 0}), "DO1");
    EXPECT_EQ(ReaderText({SignalReader::Output, 11, 0}), "DO8");
    EXPECT_EQ(ReaderText({SignalReader::Trend, 2, 0}), "TRD.02");
    const std::vector<std::string> lines = CrossReferenceLines(image, xref, BuiltInDefinitions());
    EXPECT_EQ(lines.front(), "1:UNIT1 ( 1:ADD)\tUNIT 1 H1");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "9111:AI1\tUNIT 1 H2"), lines.end());

    for (unsigned seed = 1; seed <= 40; ++seed)
        ExpectAgrees(RandomProgram(seed), ("random program " + std::to_string(seed)).c_str());
}

// Every variable parameter cell names the signal the units read under its own code, and back.
TEST(UsageListing, VariableParameterCellsAndTheirSignals)
{
    int cells = 0;
    ForEach([&](const ParameterDef& def) {
        const int code = VariableParameterCode(def.category, def.item);
        EXPECT_EQ(CellHasUsage(def.category, def.item),
                  code != 0 || (def.category == 17 && def.item <= 3) || def.category == 18)
            << def.code;
        if (!code)
            return;
        ++cells;
        ASSERT_EQ(def.instance, 1);
        // The catalogue's label of the code names the parameter's own device code.
        const std::string label = SignalLabel(code, {}, BuiltInDefinitions());
        EXPECT_EQ(label, std::to_string(code) + ":" + def.code);
        EXPECT_EQ(TargetOfSignal(code),
                  (UsageTarget{UsageTarget::Cell, 0, def.category, 1, def.item}));
    });
    EXPECT_EQ(cells, 80);
    EXPECT_EQ(VariableParameterCode(8, 41), 0);
    EXPECT_EQ(VariableParameterCode(12, 1), 0);
    EXPECT_FALSE(CellHasUsage(17, 4)); // the trend cycle
    EXPECT_EQ(TargetOfSignal(50), (UsageTarget{UsageTarget::Unit, 50}));
    EXPECT_EQ(TargetOfSignal(9111), UsageTarget{});
    EXPECT_EQ(TargetOfSignal(kFixedData), UsageTarget{});
}

namespace {

// A listing as lines: the heading, then "place | detail | where it goes", or the text for none.
std::vector<std::string> Flat(const std::vector<UsageGroup>& groups)
{
    std::vector<std::string> lines;
    for (const UsageGroup& g : groups) {
        lines.push_back("# " + g.heading);
        if (g.rows.empty())
            lines.push_back("  " + g.none);
        for (const UsageRow& r : g.rows) {
            const UsageTarget& t = r.target;
            const std::string to =
                t.kind == UsageTarget::Unit ? "unit " + std::to_string(t.unit)
                : t.kind == UsageTarget::Cell
                    ? "cell " + std::to_string(t.category) + "/" + std::to_string(t.item)
                    : "-";
            lines.push_back(r.place + " | " + r.detail + " | " + to);
        }
    }
    return lines;
}

} // namespace

TEST(UsageListing, UnitsCellsAndUnreadUnits)
{
    // Unit 1 adds AI1 and PPA03 and is read by unit 2 and AO1; unit 2 reads unit 1 and FPA02 and
    // is read by TRD.01; unit 3 reads AO1 and nothing reads it; DO2 shows an input.
    ConfigImage image = Defaults();
    PutUnit(image, 1, 1, 1, {9111, 7003});
    PutUnit(image, 2, 1, 2, {1, 9702, kFixedData, kUnsetSource});
    PutUnit(image, 3, 1, 3, {8001, 1});
    image.parameters.setI16(ConfigImage::outputTerminal(1), 1);
    image.parameters.setI16(ConfigImage::outputTerminal(5), 9501);
    Put(image, 17, 1, 1, 2);
    const CrossReference xref = BuildCrossReference(image);
    const auto& defs = BuiltInDefinitions();
    const Language en = Language::English;

    EXPECT_EQ(Flat(UnitUsage(image, xref, defs, 1, en)),
              (std::vector<std::string>{
                  "# What 1:UNIT1 ( 1:ADD) reads",
                  "H1 | 9111:AI1 | -",
                  "H2 | 7003:PPA03 | cell 8/3",
                  "# Where 1:UNIT1 ( 1:ADD) is used",
                  "UNIT 2 H1 | 2:UNIT2 ( 1:ADD) | unit 2",
                  "UNIT 3 H2 | 3:UNIT3 ( 1:ADD) | unit 3",
                  "AO1 | ANALOG OUTPUT1 | cell 18/1",
              }));
    EXPECT_EQ(Flat(UnitUsage(image, xref, defs, 2, en)), (std::vector<std::string>{
                                                             "# What 2:UNIT2 ( 1:ADD) reads",
                                                             "H1 | 1:UNIT1 ( 1:ADD) | unit 1",
                                                             "H2 | 9702:FPA02 | cell 10/2",
                                                             "P1 | 32767:FIXED PARA | -",
                                                             "P2 | ???:NONSET INPUT TERMINAL | -",
                                                             "# Where 2:UNIT2 ( 1:ADD) is used",
                                                             "TRD.01 | TREND 1 ASSIGN | cell 17/1",
                                                         }));
    EXPECT_EQ(Flat(UnitUsage(image, xref, defs, 3, en)).back(),
              "  Nothing reads 3:UNIT3 ( 1:ADD).");
    EXPECT_EQ(
        Flat(UnitUsage(image, xref, defs, 9, en)),
        (std::vector<std::string>{"# What 9:UNIT9 () reads", "  9:UNIT9 () is not registered.",
                                  "# Where 9:UNIT9 () is used", "  Nothing reads 9:UNIT9 ()."}));

    // A variable parameter: its readers; an output: what it gives out, who else reads that, and
    // who reads the analog output itself; a digital output on an input; an empty trend.
    EXPECT_EQ(Flat(CellUsage(image, xref, defs, 8, 3, en)),
              (std::vector<std::string>{"# Where 7003:PPA03 is used",
                                        "UNIT 1 H2 | 1:UNIT1 ( 1:ADD) | unit 1"}));
    EXPECT_EQ(
        Flat(CellUsage(image, xref, defs, 8, 4, en)),
        (std::vector<std::string>{"# Where 7004:PPA04 is used", "  Nothing reads 7004:PPA04."}));
    EXPECT_EQ(Flat(CellUsage(image, xref, defs, 18, 1, en)),
              (std::vector<std::string>{
                  "# What AO1 reads", "AO1 | 1:UNIT1 ( 1:ADD) | unit 1",
                  "# Where 1:UNIT1 ( 1:ADD) is used", "UNIT 2 H1 | 2:UNIT2 ( 1:ADD) | unit 2",
                  "UNIT 3 H2 | 3:UNIT3 ( 1:ADD) | unit 3", "AO1 | ANALOG OUTPUT1 | cell 18/1",
                  "# Where 8001:AO1 is used", "UNIT 3 H1 | 3:UNIT3 ( 1:ADD) | unit 3"}));
    EXPECT_EQ(Flat(CellUsage(image, xref, defs, 18, 5, en)),
              (std::vector<std::string>{"# What DO2 reads", "DO2 | 9501:DI01 | -",
                                        "# Where 9501:DI01 is used",
                                        "DO2 | DIGITAL OUTPUT2 | cell 18/5"}));
    EXPECT_EQ(
        Flat(CellUsage(image, xref, defs, 17, 2, en)),
        (std::vector<std::string>{"# What TRD.02 reads", "  Nothing is assigned to TRD.02."}));
    EXPECT_TRUE(CellUsage(image, xref, defs, 1, 1, en).empty());

    EXPECT_EQ(Flat(UnusedUnits(image, xref, defs, en)),
              (std::vector<std::string>{"# Units whose output nothing reads",
                                        "UNIT 3 | 3:UNIT3 ( 1:ADD) | unit 3"}));
    const ConfigImage dense = DenseProgram();
    EXPECT_EQ(Flat(UnusedUnits(dense, BuildCrossReference(dense), defs, Language::Japanese)),
              (std::vector<std::string>{"# 出力がどこからも参照されないユニット",
                                        "  どのユニットの出力もどこかで参照されています。"}));
    EXPECT_EQ(Flat(CellUsage(image, xref, defs, 8, 3, Language::Japanese)).front(),
              "# 7003:PPA03 の使用箇所");
}
