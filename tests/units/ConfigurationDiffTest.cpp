#include "DiffTestSupport.h"
#include "UnitTestSupport.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "support/Parameters.h"
#include "units/ComputationDefinition.h"
#include "units/UnitDerivation.h"
#include "units/UnitDiff.h"
#include "units/UnitRecord.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace vk6;

namespace {

using Lines = std::vector<std::string>;

constexpr int kAdd = 1, kSub = 2, kHold = 57;

// Every parameter at its default, with a small unit program: unit 2 ADD at position 1 on AI1 with
// fixed H2, P1, P2; unit 5 HOLD at position 2 fed by unit 2, in flag mode; AO1 from unit 2.
ConfigImage Base()
{
    ConfigImage image = Defaults();
    PutUnit(image, 2, kAdd, 1, {9111, kFixedData, kFixedData, kFixedData});
    UnitRecordRef add(image, 2);
    add.setFixed(H2, -50);
    add.setFixed(P1, 1000);
    add.setFixed(P2, 1000);
    PutUnit(image, 5, kHold, 2, {2, kNotConnected, kNotConnected, kFixedData});
    UnitRecordRef(image, 5).setFixed(P2, 3);
    Put(image, 18, 1, 1, 2);
    DeriveUnitProgram(image, BuiltInDefinitions());
    return image;
}

// What the program derives again after a change of the units.
void Rederive(ConfigImage& image)
{
    ResetDerived(image);
    DeriveUnitProgram(image, BuiltInDefinitions());
}

Lines Compare(const ConfigImage& ours, const ConfigImage& theirs, Language lang)
{
    return DiffLines(CompareConfigurations(ours, theirs, BuiltInDefinitions(), lang));
}

struct DiffCase {
    const char* what;
    std::function<void(ConfigImage&)> change; // made to the base to give "theirs"
    Lines lines;                              // in English
};

const std::vector<DiffCase>& Cases()
{
    static const std::vector<DiffCase> cases = {
        {"a signed word",
         [](ConfigImage& c) { Put(c, 1, 1, 1, 4321); },
         {"1\t1\t1\tC01\tADMINISTRATION NO.\t0\t4321"}},
        {"an unsigned word above the signed range",
         [](ConfigImage& c) { Put(c, 4, 3, 2, 60000); },
         {"4\t3\t2\t   I\tINTEGRAL TIME [2]\t0.0\t6000.0"}},
        {"a hexadecimal word",
         [](ConfigImage& c) { Put(c, 15, 1, 1, 0x0C05); },
         {"15\t1\t1\tId-01\tHARDWARE TYPE 1\t0C04(HEX)\t0C05(HEX)"}},
        {"one bit of the shared KEYLOCK word",
         [](ConfigImage& c) { Put(c, 16, 1, 3, 1); },
         {"16\t1\t3\tLoc\tKEYLOCK [CAS ]\t0: keylock disabled\t1: keylock enabled"}},
        {"a float",
         [](ConfigImage& c) { StoreFloat(c, Def(8, 1, 1), 0.0123f); },
         {"8\t1\t1\tPPA01\tVariable parameter (% format) 1\t0.0\t1.2"}},
        // The data sheet hides the engineering range of an input not used; it is stored all the
        // same and goes to the instrument.
        {"a value the data sheet hides",
         [](ConfigImage& c) { Put(c, 2, 2, 4, 500); },
         {"2\t2\t4\tIN04\tEU DISPLAY HIGH LIMIT 100% [2]\t-----\t-----"}},
        {"a trend assignment",
         [](ConfigImage& c) { Put(c, 17, 1, 2, 9001); },
         {"17\t1\t2\tTRD.02\tTREND 2 ASSIGN\t0: CANCEL CONNECTION  \t9001: SP1"}},
        {"an output reassigned",
         [](ConfigImage& c) {
             Put(c, 18, 1, 1, 5);
             Rederive(c);
         },
         {"18\t1\t1\tAO1\tANALOG OUTPUT1\t2: UNIT2\t5: UNIT5"}},
        {"a unit rewired",
         [](ConfigImage& c) {
             UnitRecordRef(c, 5).setSource(H1, 9112);
             Rederive(c);
         },
         {"UNIT\t5\tH1 source\t2:UNIT2 ( 1:ADD)\t9112:AI2"}},
        {"a fixed value",
         [](ConfigImage& c) { UnitRecordRef(c, 2).setFixed(H2, 25); },
         {"UNIT\t2\tH2 fixed\t-5.0\t2.5"}},
        {"a terminal from fixed data to a signal",
         [](ConfigImage& c) {
             UnitRecordRef(c, 2).setSource(P1, 9113);
             Rederive(c);
         },
         {"UNIT\t2\tP1 source\t32767:FIXED PARA\t9113:AI3", "UNIT\t2\tP1 fixed\t100.0\t-----"}},
        // The source of unit 5 now names SUB, but its code is the same: one line, unit 2's.
        {"a formula changed",
         [](ConfigImage& c) {
             UnitRecordRef(c, 2).setFormula(kSub);
             Rederive(c);
         },
         {"UNIT\t2\tformula\t 1:ADD\t 2:SUB"}},
        {"a display position",
         [](ConfigImage& c) { UnitRecordRef(c, 5).setPosition(7); },
         {"UNIT\t5\tposition\t2\t7"}},
        {"a unit registered on one side only",
         [](ConfigImage& c) {
             PutUnit(c, 9, kAdd, 3, {9111});
             Rederive(c);
         },
         {"UNIT\t9\tformula\t-----\t 1:ADD", "UNIT\t9\tposition\t-----\t3",
          "UNIT\t9\tH1 source\t-----\t9111:AI1"}},
        {"differences come in catalogue order, then by unit",
         [](ConfigImage& c) {
             Put(c, 18, 1, 1, 0);
             UnitRecordRef(c, 5).setPosition(9);
             UnitRecordRef(c, 2).setPosition(8);
             Put(c, 4, 2, 2, 1);
             Put(c, 1, 1, 1, 1);
             Put(c, 4, 1, 3, 1);
         },
         {"1\t1\t1\tC01\tADMINISTRATION NO.\t0\t1", "4\t1\t3\t   D\tDERIVATIVE TIME [0]\t0.0\t0.1",
          "4\t2\t2\t   I\tINTEGRAL TIME [1]\t0.0\t0.1",
          "18\t1\t1\tAO1\tANALOG OUTPUT1\t2: UNIT2\t0: CANCEL CONNECTION",
          "UNIT\t2\tposition\t1\t8", "UNIT\t5\tposition\t2\t9"}},
        {"derived data, wiring and drawing",
         [](ConfigImage& c) {
             UnitRecordRef u(c, 2);
             u.setReferenceCount(9);
             u.setSlot(0x41);
             u.setWiringCounter(3);
             u.setOutputFormat(4);
             u.setFormatByte(H1, 0x31);
             u.setWiringWord(H2, 77);
             c.units.setU8(ConfigImage::unitRecord(2) + unitfield::kDrawing + 4, 0x5A);
             c.layout.setI16(20, 3);
             c.unitOrder.setU8(kUnitOrderCount, 17);
             c.unitOrder.setI16(kUnitOrderPositions + 2, 33);
             c.setBypassCount(2);
             c.header.setU8(18, 99);
             c.parameters.setU8(ConfigImage::inputTerminal(0) + 104, 5); // reference count
             c.parameters.setU8(ConfigImage::outputTerminal(1) + 10, 1); // wiring of AO1
         },
         {}},
        {"stored bytes that no setting uses",
         [](ConfigImage& c) {
             // A terminal that takes a signal does not use its fixed value.
             UnitRecordRef(c, 2).setFixed(H1, 123);
             // An unregistered unit's leftovers.
             UnitRecordRef left(c, 30);
             left.setPosition(4);
             left.setSource(H1, 9111);
             left.setFixed(H2, 5);
             // A bit of the KEYLOCK word that no entry names.
             c.parameters.setU16(Def(16, 1, 2).storage,
                                 c.parameters.u16(Def(16, 1, 2).storage) | 0x8000);
         },
         {}},
    };
    return cases;
}

} // namespace

TEST(ConfigurationDiff, CraftedPairs)
{
    const ConfigImage base = Base();
    for (const DiffCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        ConfigImage theirs = base;
        c.change(theirs);
        EXPECT_EQ(Compare(base, theirs, Language::English), c.lines);
        EXPECT_EQ(
            CompareConfigurations(base, theirs, BuiltInDefinitions(), Language::English).empty(),
            c.lines.empty());
    }
}

// A float of the engineering range is stored as a fraction of the range of its input, and each
// side's text follows its own image: the stored values are compared, not the texts.
TEST(ConfigurationDiff, FloatsOfTheEngineeringRange)
{
    ConfigImage ours = Base();
    Put(ours, 3, 1, 4, 1); // PID control 1 takes its PV from input 1
    Put(ours, 2, 1, 1, 1); // input 1 used
    Put(ours, 2, 1, 2, 1);
    Put(ours, 2, 1, 3, 0);
    Put(ours, 2, 1, 4, 1000);
    StoreFloat(ours, Def(12, 1, 1), 0.5f);
    const std::string in04 = "2\t1\t4\tIN04\tEU DISPLAY HIGH LIMIT 100% [1]\t100.0\t";
    const std::string ep = "12\t1\t1\tEP1-0\tEngineering unit parameter 1-0\t";

    // Within the same range, a fraction that rounds to the same text.
    ConfigImage theirs = ours;
    StoreFloat(theirs, Def(12, 1, 1), 0.50004f);
    EXPECT_EQ(Compare(ours, theirs, Language::English), (Lines{ep + "50.0\t50.0"}));

    // Twice the range: the same fraction is the same setting (only the range line), though it
    // shows twice the value; half the fraction differs, though it shows the same.
    Put(theirs, 2, 1, 4, 2000);
    StoreFloat(theirs, Def(12, 1, 1), 0.5f);
    EXPECT_EQ(Compare(ours, theirs, Language::English), (Lines{in04 + "200.0"}));
    StoreFloat(theirs, Def(12, 1, 1), 0.25f);
    EXPECT_EQ(Compare(ours, theirs, Language::English), (Lines{in04 + "200.0", ep + "50.0\t50.0"}));
}

TEST(ConfigurationDiff, BothLanguages)
{
    const ConfigImage ours = Base();
    ConfigImage theirs = ours;
    Put(theirs, 1, 1, 1, 7);
    UnitRecordRef(theirs, 2).setFixed(P1, 500);
    UnitRecordRef(theirs, 5).setSource(H1, 9111);
    Rederive(theirs);
    EXPECT_EQ(Compare(ours, theirs, Language::English),
              (Lines{"1\t1\t1\tC01\tADMINISTRATION NO.\t0\t7", "UNIT\t2\tP1 fixed\t100.0\t50.0",
                     "UNIT\t5\tH1 source\t2:UNIT2 ( 1:ADD)\t9111:AI1"}));
    EXPECT_EQ(Compare(ours, theirs, Language::Japanese),
              (Lines{"1\t1\t1\tC01\t管理番号\t0\t7", "UNIT\t2\tP1 固定データ\t100.0\t50.0",
                     "UNIT\t5\tH1 設定データ\t2:UNIT2 ( 1:ADD)\t9111:AI1"}));
}

TEST(ConfigurationDiff, RowsForPeopleNameColumnsAsTheSheetHeadsThem)
{
    // The first PID group is headed 0, an input column by its number, a single column not at all.
    const ConfigImage ours = Base();
    ConfigImage theirs = ours;
    Put(theirs, 1, 1, 1, 7);
    Put(theirs, 4, 1, 3, 1);
    Put(theirs, 2, 2, 1, 1);
    UnitRecordRef(theirs, 2).setFixed(P1, 500);
    Rederive(theirs);
    const auto rows = [&](Language lang) {
        std::vector<std::string> out;
        for (const DifferenceRow& r :
             DifferenceRows(CompareConfigurations(ours, theirs, BuiltInDefinitions(), lang), lang))
            out.push_back(r.code + "|" + r.name + "|" + r.ours + "|" + r.theirs);
        return out;
    };
    EXPECT_EQ(rows(Language::English),
              (Lines{"C01|ADMINISTRATION NO.|0|7", "IN01|INPUT  [2]|0: not used|1: used",
                     "   D|DERIVATIVE TIME  [0]|0.0|0.1", "Unit 2|P1 fixed|100.0|50.0"}));
    EXPECT_EQ(rows(Language::Japanese).back(), "ユニット 2|P1 固定データ|100.0|50.0");
}

TEST(ConfigurationDiff, EveryParameterOnceInCatalogueOrder)
{
    const ConfigImage ours = Base();
    const ConfigImage theirs = EveryParameterChanged(ours);
    const ConfigurationDiff diff =
        CompareConfigurations(ours, theirs, BuiltInDefinitions(), Language::English);
    ASSERT_EQ(diff.parameters.size(), static_cast<std::size_t>(kParameterCount));
    EXPECT_TRUE(diff.units.empty());
    for (std::size_t k = 1; k < diff.parameters.size(); ++k) {
        const ParameterDifference& a = diff.parameters[k - 1];
        const ParameterDifference& b = diff.parameters[k];
        EXPECT_LT(std::tie(a.category, a.instance, a.item),
                  std::tie(b.category, b.instance, b.item))
            << b.code;
    }
    // Swapping the sides swaps the texts.
    const ConfigurationDiff back =
        CompareConfigurations(theirs, ours, BuiltInDefinitions(), Language::English);
    ASSERT_EQ(back.parameters.size(), diff.parameters.size());
    for (std::size_t k = 0; k < diff.parameters.size(); ++k) {
        EXPECT_EQ(back.parameters[k].ours, diff.parameters[k].theirs);
        EXPECT_EQ(back.parameters[k].theirs, diff.parameters[k].ours);
    }
}
