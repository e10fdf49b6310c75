#include "units/CrossReference.h"
#include "UnitTestSupport.h"
#include "model/ParameterStorage.h"
#include "support/Parameters.h"
#include "support/Programs.h"
#include "units/UnitDerivation.h"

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
