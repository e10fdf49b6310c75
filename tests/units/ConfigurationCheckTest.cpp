/*
 * Runs each numbered configuration error and warning check through EvaluateErrorCheck and
 * EvaluateWarningCheck, with configurations that pass and ones that fail. It then checks
 * RunConfigurationCheck's full report: which codes appear, the coloured text lines in both
 * languages, the summary line and the out-of-range parameter lines. Every case copies CleanBase,
 * which must itself pass every check, and a prepare function changes it through small helpers.
 * These helpers write catalogue parameters, unit records, output terminal assignments and trend
 * points. Further tests pin which rows of the message tables carry numbers and text.
 */
#include "units/ConfigurationCheck.h"

#include "model/ConfigImage.h"
#include "model/InputRange.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "units/ComputationDefinition.h"
#include "units/UnitRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

using namespace vk6;

namespace {

// ---- Signal codes, formulas, parameter places -------------------------------------------------

constexpr int16_t kSp1 = 9001, kPv1 = 9002, kRatio1 = 5010, kAlmd1 = 9401, kAlmh1 = 9403,
                  kPid1No = 9527;
constexpr int16_t kSp2 = 9011, kPv2 = 9012, kBias2 = 5111, kAlmh2 = 9413, kPid2No = 9528;
constexpr int16_t kMv = 3009, kManSignal = 9302, kMchg = 9312, kFchg = 9313;
constexpr int16_t kComErr = 9902, kMky = 9904, kAky = 9905, kCky = 9906, kMfbEs = 9907,
                  kUf2Ky = 9910, kAtKy = 9911, kMfbAt = 9912, kUf1Ky = 9913;
constexpr int16_t kAir2 = 9102, kAir3 = 9103, kAi1 = 9111, kAi2 = 9112, kAi3 = 9113;
constexpr int16_t kDix1 = 9521, kDix3 = 9523;
constexpr int16_t kAo2Signal = 8002, kAo3Signal = 8003, kMfb = 8004;
constexpr int16_t kEp1_0 = 10201, kEp1_2 = 10203, kEp2_7 = 10216;
// The source code for a terminal that takes fixed data instead of another signal; AddUnit fills
// every terminal not given with it.
constexpr int16_t kFixed = kFixedData;

// In the time budget EXP costs 18, SQR 8 and ABS 1, the amounts the E00 cases add up; DED is type
// B and TIM type A for the dynamic-area limits.
constexpr int kAdd = 1, kAbs = 5, kSqr = 6, kDed = 21, kTim = 36, kExp = 45, kTbl1 = 61;

// Output records.
constexpr int kAo1 = 1, kAo2 = 2, kAo3 = 3, kDo1 = 4, kDo3 = 6;

// An unknown category, instance and item fails the test; because ASSERT in a void helper only
// returns from Set, the calling case goes on without the value and fails on its expectation
// instead.
void Set(ConfigImage& image, int category, int instance, int item, int value)
{
    const ParameterDef* def = Find(category, instance, item);
    ASSERT_NE(def, nullptr) << category << "," << instance << "," << item;
    StoreRaw(image, *def, value);
}

// C03, C06 and C10 are items 3, 6 and 10 of category 1; the cases treat C03 as the control type
// and C06 as the preset mode.
void SetC03(ConfigImage& m, int v)
{
    Set(m, 1, 1, 3, v);
}
void SetC06(ConfigImage& m, int v)
{
    Set(m, 1, 1, 6, v);
}
void SetC10(ConfigImage& m, int v)
{
    Set(m, 1, 1, 10, v);
}
// Item 1 of an input set to 1 marks the input in use; the budget likewise counts only an IN01 of
// exactly 1.
void UseInput(ConfigImage& m, int n)
{
    Set(m, 2, n, 1, 1);
}
// Both compensation settings name the input number the compensation reads from, which must itself
// be in use.
void SetTempComp(ConfigImage& m, int n, int input)
{
    Set(m, 2, n, 6, input);
}
void SetPressComp(ConfigImage& m, int n, int input)
{
    Set(m, 2, n, 9, input);
}
// The PV-IN names the input the loop reads; 0 and 7 name no input and count as an unused one.
void SetPvIn(ConfigImage& m, int loop, int input)
{
    Set(m, 3, loop, 4, input);
}
// CAIN names the table that follows this one in a chain; values outside tables 1 to 3 connect
// nothing.
void SetCain(ConfigImage& m, int table, int c)
{
    Set(m, 5, table, 33, c);
}
// Key 1's settings start at item 1 and key 2's at item 10 of category 13: the base item is the
// basic registration and base + 1 to base + 8 are the eight assignments.
void SetUfSet(ConfigImage& m, int key, int v)
{
    Set(m, 13, 1, key == 1 ? 1 : 10, v);
}
void SetUfItem(ConfigImage& m, int key, int k, int v)
{
    Set(m, 13, 1, (key == 1 ? 1 : 10) + k, v);
}
// Process p keeps its top DI at item p and its count at item 6 + p; a top of 0 leaves the process
// unprocessed, whatever its count.
void SetDi(ConfigImage& m, int p, int top, int count)
{
    Set(m, 14, 1, p, top);
    Set(m, 14, 1, 6 + p, count);
}
void SetId01(ConfigImage& m, int v)
{
    Set(m, 15, 1, 1, v);
}
void SetId02(ConfigImage& m, int v)
{
    Set(m, 15, 1, 2, v);
}
// KEYLOCK items: 2 [PARA], 3 [CAS ], 4 [AUTO], 5 [MAN ], 6 [ AT ].
void Lock(ConfigImage& m, int item)
{
    Set(m, 16, 1, item, 1);
}
// Trend point k shows the given signal code; trends are one of the three places the checks look
// for a signal.
void Trend(ConfigImage& m, int k, int16_t code)
{
    Set(m, 17, 1, k, code);
}

// Outputs 1 to 3 are AO1 to AO3 and 4 to 6 DO1 to DO3; a code of 1 is the output driven by unit 1
// in CleanBase and 0 leaves the output unassigned.
void Assign(ConfigImage& m, int output, int16_t code)
{
    m.parameters.setI16(ConfigImage::outputTerminal(static_cast<std::size_t>(output)), code);
}

// X points (items 1..16) or Y points (items 17..32) of a linearization table: first, first + step…
void SetPoints(ConfigImage& m, int table, int firstItem, int first, int step)
{
    // Point k gets first + step × k, so a positive step makes a rising table and a negative one a
    // falling table.
    for (int k = 0; k < 16; ++k)
        Set(m, 5, table, firstItem + k, first + step * k);
}
void SetX(ConfigImage& m, int table, int first, int step)
{
    SetPoints(m, table, 1, first, step);
}
void SetY(ConfigImage& m, int table, int first, int step)
{
    SetPoints(m, table, 17, first, step);
}
void SetXPoint(ConfigImage& m, int table, int k, int value)
{
    // k runs 1 to 16 and is the item number itself.
    Set(m, 5, table, k, value);
}
void SetYPoint(ConfigImage& m, int table, int k, int value)
{
    // Y point k is item 16 + k, so Y1 is item 17 and Y16 item 32.
    Set(m, 5, table, 16 + k, value);
}

// Registers unit u with a formula at display position u; terminals not given take fixed data.
// Keeps the UnitOrderBlock's count and highest unit number as the derivation would.
void AddUnit(ConfigImage& m, int u, int formula, std::initializer_list<int16_t> sources = {})
{
    // Registration is read before the formula is written, so adding a unit again does not raise
    // the count a second time.
    UnitRecordRef unit(m, u);
    const bool wasRegistered = unit.registered();
    unit.setFormula(formula);
    unit.setPosition(u);
    int t = 0;
    for (int16_t s : sources)
        unit.setSource(t++, s);
    for (; t < kTerminalCount; ++t)
        unit.setSource(t, kFixed);
    if (!wasRegistered)
        m.unitOrder.setU8(kUnitOrderCount, m.unitOrder.u8(kUnitOrderCount) + 1);
    // The highest only grows; the budget counts units up to this number, so it must cover every
    // added unit.
    m.unitOrder.setU8(kUnitOrderHighest,
                      std::max<int>(m.unitOrder.u8(kUnitOrderHighest), static_cast<uint8_t>(u)));
}

void AddUnits(ConfigImage& m, int first, int count, int formula)
{
    // Adds count consecutive units from first, each with the same formula at its own display
    // position.
    for (int u = first; u < first + count; ++u)
        AddUnit(m, u, formula);
}

// A unit that only carries signals on its terminals; it keeps out of the way of units 1..39.
void Carry(ConfigImage& m, std::initializer_list<int16_t> sources)
{
    // Every Carry writes unit 40 again, so a second call in one case replaces the first call's
    // sources.
    AddUnit(m, 40, kAdd, sources);
}

// The clean configuration every case starts from: the defaults, input 1 in use and wired to
// unit 1 (ADD), unit 1 driving AO1.
ConfigImage CleanBase()
{
    ConfigImage image;
    ApplyStartupDefaults(image);
    UseInput(image, 1);
    // Unit 1 reading AI1 keeps warning 0 quiet, and AO1 carrying unit 1 keeps warning 1 quiet; the
    // E00 cases start from the 89 this leaves.
    AddUnit(image, 1, kAdd, {kAi1});
    Assign(image, kAo1, 1);
    return image;
}

const ComputationDefinitionTable& Defs()
{
    return BuiltInDefinitions();
}

std::string ErrorLine(const char* number, const char* text)
{
    // The row number in red, then the text in black after three blanks; the number comes already
    // formatted as four digits.
    return std::string("<font color=\"#FF0000\">ERROR   ") + number +
           "</font><font color=\"#000000\">   " + text + "</font>";
}
std::string WarningLine(const char* number, const char* text)
{
    // "WARNING " is as wide as "ERROR   ", so numbers line up in either kind of line.
    return std::string("<font color=\"#FF0000\">WARNING ") + number +
           "</font><font color=\"#000000\">   " + text + "</font>";
}

// ---- One configuration per check that passes, one that fails ---------------------------------

enum class Kind { Error, Warning };

struct Case {
    const char* name;
    Kind kind;
    // The check index passed to the evaluator; a failing check returns this plus one, which is
    // also the code of its message row.
    int number;
    int expected; // 0 = passes, number + 1 = fails
    // Changes a fresh copy of CleanBase into the configuration under test.
    void (*prepare)(ConfigImage&);
};

// Lets gtest print a failing case by its name instead of a dump of the struct.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Case> Cases()
{
    using M = ConfigImage&;
    const Kind E = Kind::Error, W = Kind::Warning;
    // Most passing cases sit just inside a check's limit and are paired with a failing case one
    // step past it.
    return {
        // 0: remaining computation time. The base leaves 89.
        {"E00_TimeUsedExactly", E, 0, 0,
         [](M m) {
             AddUnits(m, 2, 4, kExp); // 4 x 18
             AddUnits(m, 6, 2, kSqr); // 2 x 8
             // 89 - 72 - 16 - 1 leaves exactly 0, which still passes.
             AddUnit(m, 8, kAbs);     // 1
         }},
        {"E00_TimeExceededByOne", E, 0, 1,
         [](M m) {
             // Two ABS units make it 89 - 72 - 16 - 2 = -1, which fails.
             AddUnits(m, 2, 4, kExp);
             AddUnits(m, 6, 2, kSqr);
             AddUnits(m, 8, 2, kAbs);
         }},

        // 1: PID units against the control type.
        {"E01_TwoPid1UnderC03Is2", E, 1, 0,
         [](M m) {
             // Under C03 2 exactly two PID1 units pass while one, or two plus a PID2, fail; C03 3
             // wants PID1 and PID2; C03 1 allows PID1 but not PID2.
             SetC03(m, 2);
             AddUnits(m, 2, 2, formula::kPid1);
         }},
        {"E01_Pid1AndPid2UnderC03Is3", E, 1, 0,
         [](M m) {
             SetC03(m, 3);
             AddUnit(m, 2, formula::kPid1);
             AddUnit(m, 3, formula::kPid2);
         }},
        {"E01_OnePidUnderC03Is2", E, 1, 2,
         [](M m) {
             SetC03(m, 2);
             AddUnit(m, 2, formula::kPid1);
         }},
        {"E01_ThreePidsUnderC03Is2", E, 1, 2,
         [](M m) {
             SetC03(m, 2);
             AddUnits(m, 2, 2, formula::kPid1);
             AddUnit(m, 4, formula::kPid2);
         }},
        {"E01_Pid1UnderC03Is1", E, 1, 0,
         [](M m) {
             SetC03(m, 1);
             AddUnit(m, 2, formula::kPid1);
         }},
        {"E01_Pid2UnderC03Is1", E, 1, 2,
         [](M m) {
             SetC03(m, 1);
             AddUnit(m, 2, formula::kPid2);
         }},

        // 2: preset mode against the control type.
        {"E02_PresetMode1UnderC03Is0", E, 2, 0, [](M m) { SetC06(m, 1); }},
        {"E02_PresetMode2UnderC03Is0", E, 2, 3, [](M m) { SetC06(m, 2); }},
        {"E02_PresetMode2UnderC03Is1", E, 2, 0,
         [](M m) {
             // Under the default C03 of 0, preset mode 1 passes and mode 2 fails; C03 1 admits
             // mode 2.
             SetC03(m, 1);
             SetC06(m, 2);
         }},

        // 10: compensation from an unused input.
        {"E10_TempCompFromUsedInput", E, 10, 0,
         [](M m) {
             // Compensation is examined only for an input in use, and it must read from an input
             // also in use; input 1 is examined only once C10 reaches 64.
             UseInput(m, 2);
             UseInput(m, 3);
             SetTempComp(m, 2, 3);
         }},
        {"E10_TempCompFromUnusedInput", E, 10, 11,
         [](M m) {
             UseInput(m, 2);
             SetTempComp(m, 2, 3);
         }},
        {"E10_PressCompFromUnusedInput", E, 10, 11,
         [](M m) {
             UseInput(m, 3);
             SetPressComp(m, 3, 2);
         }},
        {"E10_UnusedInputsCompensationIgnored", E, 10, 0, [](M m) { SetTempComp(m, 2, 3); }},
        {"E10_Input1IgnoredBelowC10Of64", E, 10, 0,
         [](M m) {
             // 63 is the last value for which input 1's compensation is ignored; the next case
             // shows 64 is the first that checks it.
             SetC10(m, 63);
             SetTempComp(m, 1, 2);
         }},
        {"E10_Input1CountsFromC10Of64", E, 10, 11,
         [](M m) {
             SetC10(m, 64);
             SetPressComp(m, 1, 2);
         }},

        // 15: the PV input of a loop in use.
        {"E15_Pid1ReadsUsedInput1", E, 15, 0, [](M m) { AddUnit(m, 2, formula::kPid1); }},
        {"E15_Pid1ReadsUnusedInput2", E, 15, 16,
         [](M m) {
             // A PID1 unit puts loop 1 in use, and its PV-IN must name an input in use: input 1
             // is, input 2 is not.
             AddUnit(m, 2, formula::kPid1);
             SetPvIn(m, 1, 2);
         }},
        {"E15_LoopNotInUse", E, 15, 0, [](M m) { SetPvIn(m, 1, 2); }},
        {"E15_Loop1InUseByEp1OnTerminal", E, 15, 16,
         [](M m) {
             // An EP1 signal on a unit terminal or an AO also puts loop 1 in use, while the next
             // cases show one on a DO does not.
             Carry(m, {kEp1_2});
             SetPvIn(m, 1, 2);
         }},
        {"E15_Loop1InUseByEp1OnAo", E, 15, 16,
         [](M m) {
             Assign(m, kAo2, kEp1_0);
             SetPvIn(m, 1, 2);
         }},
        {"E15_Ep1OnDoLeavesLoopUnused", E, 15, 0,
         [](M m) {
             Assign(m, kDo1, kEp1_0);
             SetPvIn(m, 1, 2);
         }},
        {"E15_Loop2InUseByEgp2", E, 15, 16,
         [](M m) {
             // EGP2 puts loop 2 in use the same way, and its default PV-IN is replaced here with
             // unused input 3.
             AddUnit(m, 2, formula::kEgp2);
             SetPvIn(m, 2, 3);
         }},
        {"E15_Loop2ReadsUsedInput6", E, 15, 0,
         [](M m) {
             Carry(m, {kEp2_7});
             UseInput(m, 6);
             SetPvIn(m, 2, 6);
         }},
        // A PV-IN naming no input reads from nowhere: an unused input.
        {"E15_DamagedPvIn0", E, 15, 16,
         [](M m) {
             // PV-IN 0 fails just like an unused input.
             AddUnit(m, 2, formula::kPid1);
             SetPvIn(m, 1, 0);
         }},
        {"E15_DamagedPvIn7", E, 15, 16,
         [](M m) {
             AddUnit(m, 2, formula::kEgp1);
             SetPvIn(m, 1, 7);
         }},

        // 20: the chain of inverse linearization. Default tables rise monotonically.
        {"E20_DefaultTableInverseUsed", E, 20, 0, [](M m) { AddUnit(m, 2, formula::kTbr1); }},
        {"E20_RisingTableDips", E, 20, 21,
         [](M m) {
             // Only tables an inverse unit uses are examined; TBR1 uses table 1, so dropping Y5 to
             // 0 below the points before it fails.
             AddUnit(m, 2, formula::kTbr1);
             SetYPoint(m, 1, 5, 0); // after 9999
         }},
        {"E20_DipInTableNotInverseUsed", E, 20, 0,
         [](M m) {
             // TBL1 reads table 1 forward and TBR2 inverts table 2, so table 1's dip is never
             // examined.
             AddUnit(m, 2, kTbl1);
             AddUnit(m, 3, formula::kTbr2);
             SetYPoint(m, 1, 5, 0);
         }},
        {"E20_FallingTableMonotonic", E, 20, 0,
         [](M m) {
             // Y runs from 1500 down to 0; the next case sets Y16 to 1000, above Y15's 100, so the
             // table rises at its end.
             AddUnit(m, 2, formula::kTbr3);
             SetY(m, 3, 1500, -100);
         }},
        {"E20_FallingTableRises", E, 20, 21,
         [](M m) {
             AddUnit(m, 2, formula::kTbr3);
             SetY(m, 3, 1500, -100);
             SetYPoint(m, 3, 16, 1000);
         }},
        {"E20_RisingChainContinuesMonotonic", E, 20, 0,
         [](M m) {
             // Table 1 ends at 0 and table 2 starts at 100, beyond it, so the walk continues into
             // table 2, which must also rise.
             AddUnit(m, 2, formula::kTbr1);
             SetY(m, 1, -1500, 100); // ends at 0
             SetCain(m, 1, 2);
             SetY(m, 2, 100, 100);
         }},
        {"E20_RisingChainReachesDip", E, 20, 21,
         [](M m) {
             AddUnit(m, 2, formula::kTbr1);
             SetY(m, 1, -1500, 100);
             SetCain(m, 1, 2);
             SetY(m, 2, 100, 100);
             // Y9 of 0 in table 2 drops below Y8's 800, and table 2 is reached through the chain.
             SetYPoint(m, 2, 9, 0);
         }},
        // Continuing needs a first point strictly beyond the running value.
        {"E20_ChainEndsAtEqualFirstPoint", E, 20, 0,
         [](M m) {
             // Table 2 starts at 0, equal to table 1's last value, so the walk stops and table 2's
             // dip at Y9 is never reached.
             AddUnit(m, 2, formula::kTbr1);
             SetY(m, 1, -1500, 100);
             SetCain(m, 1, 2);
             SetY(m, 2, 0, 100);
             SetYPoint(m, 2, 9, -500);
         }},
        {"E20_ThreeTableChainReachesDip", E, 20, 21,
         [](M m) {
             // Each link starts beyond the previous end: -1500 then -1400, -1250 then -1000; table
             // 3's Y16 of -2000 falls below Y15's -860.
             AddUnit(m, 2, formula::kTbr1);
             SetY(m, 1, -3000, 100); // ends at -1500
             SetCain(m, 1, 2);
             SetY(m, 2, -1400, 10); // ends at -1250
             SetCain(m, 2, 3);
             SetY(m, 3, -1000, 10);
             SetYPoint(m, 3, 16, -2000);
         }},
        // The walk keeps the starting table's direction: a rising table 2 after a falling table 1.
        {"E20_FallingChainEntersRisingTable", E, 20, 21,
         [](M m) {
             // Table 2 starts at -100, beyond table 1's 0 in the falling direction, so it is
             // walked, and its rise fails.
             AddUnit(m, 2, formula::kTbr1);
             SetY(m, 1, 1500, -100); // ends at 0
             SetCain(m, 1, 2);
             SetY(m, 2, -100, 10);
         }},
        {"E20_FallingChainContinuesFalling", E, 20, 0,
         [](M m) {
             // The same chain with table 2 falling from -100 keeps the direction and passes.
             AddUnit(m, 2, formula::kTbr1);
             SetY(m, 1, 1500, -100);
             SetCain(m, 1, 2);
             SetY(m, 2, -100, -10);
         }},
        {"E20_DamagedCainEndsChain", E, 20, 0,
         [](M m) {
             // CAIN 9 is past the three tables, so the walk ends after table 1.
             AddUnit(m, 2, formula::kTbr1);
             SetCain(m, 1, 9);
         }},

        // 22: connected linearization tables.
        {"E22_DefaultTablesCannotConnect", E, 22, 23, [](M m) { SetCain(m, 1, 2); }},
        {"E22_NextStartsAtLargestX", E, 22, 0,
         [](M m) {
             // A connected table's X1 must be at least the largest X of the table before it: 0
             // after 0 passes, -1 after 0 fails.
             SetX(m, 1, -1500, 100); // largest 0
             SetCain(m, 1, 2);
             SetX(m, 2, 0, 100);
         }},
        {"E22_NextStartsBelowLargestX", E, 22, 23,
         [](M m) {
             SetX(m, 3, -1500, 100);
             SetCain(m, 3, 2);
             SetX(m, 2, -1, 100);
         }},
        {"E22_LargestXNotTheLast", E, 22, 23,
         [](M m) {
             // The largest X anywhere in the table is compared, not X16, so X1 of -101 in table 2
             // fails against table 1's X15.
             SetX(m, 1, -1500, 100);
             SetXPoint(m, 1, 16, -2000); // largest -100 (X15)
             SetCain(m, 1, 2);
             SetX(m, 2, -101, 100);
         }},
        {"E22_DamagedCainConnectsNothing", E, 22, 0,
         [](M m) {
             // CAIN 4 and -1 name no table, so nothing is connected and nothing compared.
             SetCain(m, 1, 4);
             SetCain(m, 2, -1);
         }},

        // 23: inverse connection.
        {"E23_RisingAllowsEquality", E, 23, 0,
         [](M m) {
             // Examined only when table 1 is inverse-used. After a rising table the next Y1 may
             // equal the largest Y: 0 passes, -1 fails. After a falling table it must lie strictly
             // below the smallest: 0 fails, -1 passes.
             AddUnit(m, 2, formula::kTbr1);
             SetY(m, 1, -1500, 100); // largest 0
             SetCain(m, 1, 2);
             SetYPoint(m, 2, 1, 0);
         }},
        {"E23_RisingBelowLargest", E, 23, 24,
         [](M m) {
             AddUnit(m, 2, formula::kTbr1);
             SetY(m, 1, -1500, 100);
             SetCain(m, 1, 2);
             SetYPoint(m, 2, 1, -1);
         }},
        {"E23_FallingRejectsEquality", E, 23, 24,
         [](M m) {
             AddUnit(m, 2, formula::kTbr1);
             SetY(m, 1, 1500, -100); // smallest 0
             SetCain(m, 1, 2);
             SetYPoint(m, 2, 1, 0);
         }},
        {"E23_FallingBelowSmallest", E, 23, 0,
         [](M m) {
             AddUnit(m, 2, formula::kTbr1);
             SetY(m, 1, 1500, -100);
             SetCain(m, 1, 2);
             SetYPoint(m, 2, 1, -1);
         }},
        {"E23_RisingLargestYNotTheLast", E, 23, 24,
         [](M m) {
             // As with X, the largest or smallest Y anywhere in the table is used, not Y16.
             AddUnit(m, 2, formula::kTbr1);
             SetY(m, 1, -1500, 100);
             SetYPoint(m, 1, 16, -2000); // largest -100 (B15)
             SetCain(m, 1, 2);
             SetYPoint(m, 2, 1, -101);
         }},
        {"E23_FallingSmallestYNotTheLast", E, 23, 24,
         [](M m) {
             AddUnit(m, 2, formula::kTbr1);
             SetY(m, 1, 1500, -100);
             SetYPoint(m, 1, 16, 2000); // smallest 100 (B15)
             SetCain(m, 1, 2);
             SetYPoint(m, 2, 1, 100);
         }},
        // Out-of-range points (a damaged file): the running minimum starts at 9999.
        {"E23_FallingMinimumStartsAt9999", E, 23, 24,
         [](M m) {
             // Y falls from 30000 to 28500, all above 9999, so the running minimum keeps its 9999
             // start, and a Y1 of 9999 is not strictly below it.
             AddUnit(m, 2, formula::kTbr1);
             SetY(m, 1, 30000, -100);
             SetCain(m, 1, 2);
             SetYPoint(m, 2, 1, 9999);
         }},
        {"E23_TableNotInverseUsed", E, 23, 0,
         [](M m) {
             // TBL1 does not invert table 1, so its connection to the default table 2 is not
             // examined here.
             AddUnit(m, 2, kTbl1);
             SetCain(m, 1, 2);
         }},
        // Table 2 is examined because the inverse-used table 1 connects to it…
        {"E23_ConnectedTableExamined", E, 23, 24,
         [](M m) {
             // Table 2 rises to 1500, and table 3's Y1 of 1000 lies below it.
             AddUnit(m, 2, formula::kTbr1);
             SetY(m, 1, -1500, 100);
             SetCain(m, 1, 2);
             SetY(m, 2, 0, 100); // largest 1500
             SetCain(m, 2, 3);
             SetYPoint(m, 3, 1, 1000);
         }},
        // …but table 3, one connection further, is not.
        {"E23_SecondConnectionNotExamined", E, 23, 0,
         [](M m) {
             // Table 3 rises to 3000 and connects back to table 1, whose Y1 of -1500 lies below,
             // yet no error: only the link after the inverse-used table's own link is checked.
             AddUnit(m, 2, formula::kTbr1);
             SetY(m, 1, -1500, 100);
             SetCain(m, 1, 2);
             SetY(m, 2, 0, 100);
             SetCain(m, 2, 3);
             SetY(m, 3, 1500, 100);
             SetCain(m, 3, 1); // table 1 starts at -1500
         }},
        {"E23_DamagedCainConnectsNothing", E, 23, 0,
         [](M m) {
             // CAIN 4 connects nothing, so there is no second table to compare.
             AddUnit(m, 2, formula::kTbr1);
             SetCain(m, 1, 4);
         }},

        // 24: UF key signals without basic registration.
        {"E24_Uf1KeyOnTerminalRegistered", E, 24, 0,
         [](M m) {
             // The UF1 key signal on a unit terminal needs key 1's basic registration; the next
             // cases show key 2's registration does not count for it.
             SetUfSet(m, 1, 1);
             Carry(m, {kUf1Ky});
         }},
        {"E24_Uf1KeyOnTerminalUnregistered", E, 24, 25, [](M m) { Carry(m, {kUf1Ky}); }},
        {"E24_Uf1KeyNeedsItsOwnKey", E, 24, 25,
         [](M m) {
             SetUfSet(m, 2, 1);
             Carry(m, {kUf1Ky});
         }},
        {"E24_Uf2KeyOnDoUnregistered", E, 24, 25, [](M m) { Assign(m, kDo3, kUf2Ky); }},
        {"E24_Uf2KeyOnDoRegistered", E, 24, 0,
         [](M m) {
             // On a DO the same rule holds for the UF2 key; on an AO alone the signal is not
             // examined.
             SetUfSet(m, 2, 1);
             Assign(m, kDo3, kUf2Ky);
         }},
        {"E24_Uf1KeyOnAoOnly", E, 24, 0, [](M m) { Assign(m, kAo2, kUf1Ky); }},

        // 25: UF key assignments.
        {"E25_RangeEdges", E, 25, 0,
         [](M m) {
             // Each value lies on an edge of an accepted range; the next cases show 901 just past
             // 900, 599 below the lowest and 3903 above the highest all fail.
             const int items[] = {900, 1001, 1033, 2190, 2602, 3140, 3805, 3902};
             for (int k = 0; k < 8; ++k)
                 SetUfItem(m, 1, k + 1, items[k]);
         }},
        {"E25_GapAfter900", E, 25, 26, [](M m) { SetUfItem(m, 1, 3, 901); }},
        {"E25_Below600", E, 25, 26, [](M m) { SetUfItem(m, 1, 1, 599); }},
        {"E25_Above3902", E, 25, 26, [](M m) { SetUfItem(m, 2, 8, 3903); }},
        {"E25_BasicRegistrationExempts", E, 25, 0,
         [](M m) {
             // With key 1's basic registration set, its assignments are not checked at all.
             SetUfSet(m, 1, 1);
             SetUfItem(m, 1, 3, 901);
         }},

        // 26: unprocessed indexed digital inputs.
        {"E26_Dix3OnTerminalUnprocessed", E, 26, 27, [](M m) { Carry(m, {kDix3}); }},
        {"E26_Dix3OnTerminalProcessed", E, 26, 0,
         [](M m) {
             // Process 3 with a nonzero top makes DIX3 processed; a DIX signal on a DO alone is
             // not examined.
             SetDi(m, 3, 5, 1);
             Carry(m, {kDix3});
         }},
        {"E26_Dix1OnDoOnly", E, 26, 0, [](M m) { Assign(m, kDo1, kDix1); }},

        // 27: digital input processes beyond DI12.
        {"E27_Top12Count1", E, 27, 0, [](M m) { SetDi(m, 1, 12, 1); }},
        {"E27_Top12Count2", E, 27, 28, [](M m) { SetDi(m, 1, 12, 2); }},
        {"E27_Top1Count13", E, 27, 28, [](M m) { SetDi(m, 6, 1, 13); }},
        {"E27_UnprocessedCount13", E, 27, 0, [](M m) { SetDi(m, 6, 0, 13); }},

        // 28: control output signals by hardware type.
        {"E28_MfbOnTerminal", E, 28, 29, [](M m) { Carry(m, {kMfb}); }},
        {"E28_MfbOnDo", E, 28, 29, [](M m) { Assign(m, kDo1, kMfb); }},
        {"E28_MfbOnTrend", E, 28, 29, [](M m) { Trend(m, 3, kMfb); }},
        {"E28_MfbEsOnTerminal", E, 28, 29, [](M m) { Carry(m, {kMfbEs}); }},
        {"E28_MfbAtOnAo", E, 28, 29, [](M m) { Assign(m, kAo3, kMfbAt); }},
        {"E28_MfbEsOnTrendOnly", E, 28, 0, [](M m) { Trend(m, 1, kMfbEs); }},
        {"E28_Ao2SignalOnCurrentModel", E, 28, 0,
         [](M m) {
             // On the default Id-01, MFB signals fail on terminals, outputs and trends, except
             // MFB-ES on a trend. AO2's own signal passes, and AO2 is assigned here so check 37
             // does not interfere.
             Assign(m, kAo2, 1);
             Carry(m, {kAo2Signal});
         }},
        {"E28_Ao2SignalOnPositionModel", E, 28, 29,
         [](M m) {
             // With Id-01 set to 2056 this reverses: AO2's signal fails, even on a trend, and all
             // three MFB signals pass.
             SetId01(m, 2056);
             Carry(m, {kAo2Signal});
         }},
        {"E28_Ao2SignalOnTrendPositionModel", E, 28, 29,
         [](M m) {
             SetId01(m, 2056);
             Trend(m, 2, kAo2Signal);
         }},
        {"E28_MfbSignalsOnPositionModel", E, 28, 0,
         [](M m) {
             SetId01(m, 2056);
             Carry(m, {kMfb, kMfbEs, kMfbAt});
             Trend(m, 1, kMfb);
         }},

        // 29: communication signal on a model without communications (the default Id-02).
        {"E29_ComErrOnTerminal", E, 29, 30, [](M m) { Carry(m, {kComErr}); }},
        {"E29_ComErrOnDo", E, 29, 30, [](M m) { Assign(m, kDo1, kComErr); }},
        {"E29_ComErrOnAoAndTrend", E, 29, 0,
         [](M m) {
             // The communication error signal is examined on terminals and DOs only, so on an AO
             // and a trend it passes even without communications.
             Assign(m, kAo2, kComErr);
             Trend(m, 1, kComErr);
         }},
        {"E29_ComErrWithRs485", E, 29, 0,
         [](M m) {
             // With Id-02 set to 639 the same signal passes on a terminal.
             SetId02(m, 639);
             Carry(m, {kComErr});
         }},

        // 30: keylocked key signals.
        {"E30_CasLockedCkyUsed", E, 30, 31,
         [](M m) {
             // Locking CAS, AUTO, MAN or AT each forbids its own key signal; locking PARA forbids
             // none, and other keys stay allowed.
             Lock(m, 3);
             Carry(m, {kCky});
         }},
        {"E30_AutoLockedAkyOnDo", E, 30, 31,
         [](M m) {
             Lock(m, 4);
             Assign(m, kDo1, kAky);
         }},
        {"E30_ManLockedMkyUsed", E, 30, 31,
         [](M m) {
             Lock(m, 5);
             Carry(m, {kMky});
         }},
        {"E30_AtLockedAtkyUsed", E, 30, 31,
         [](M m) {
             Lock(m, 6);
             Carry(m, {kAtKy});
         }},
        {"E30_CasLockedOtherKeysUsed", E, 30, 0,
         [](M m) {
             Lock(m, 3);
             Carry(m, {kAky, kMky, kAtKy});
         }},
        {"E30_ParaLockedAllKeysUsed", E, 30, 0,
         [](M m) {
             Lock(m, 2);
             Carry(m, {kAky, kMky, kAtKy, kCky});
         }},
        {"E30_NothingLockedAllKeysUsed", E, 30, 0,
         [](M m) {
             Carry(m, {kAky, kMky, kAtKy, kCky});
         }},

        // 35: dynamic areas.
        {"E35_EightTypeB", E, 35, 0, [](M m) { AddUnits(m, 2, 8, kDed); }},
        {"E35_NineTypeB", E, 35, 36, [](M m) { AddUnits(m, 2, 9, kDed); }},
        {"E35_TwentyTypeA", E, 35, 0, [](M m) { AddUnits(m, 2, 20, kTim); }},
        {"E35_TwentyOneTypeA", E, 35, 36, [](M m) { AddUnits(m, 2, 21, kTim); }},

        // 36: unused analog inputs.
        {"E36_Ai2OnTerminalUnused", E, 36, 37, [](M m) { Carry(m, {kAi2}); }},
        {"E36_Air2OnAoUnused", E, 36, 37, [](M m) { Assign(m, kAo2, kAir2); }},
        {"E36_Ai3OnTrendUnused", E, 36, 37, [](M m) { Trend(m, 1, kAi3); }},
        {"E36_Ai2OnDoOnly", E, 36, 0, [](M m) { Assign(m, kDo1, kAi2); }},
        {"E36_Ai2OnTerminalUsed", E, 36, 0,
         [](M m) {
             // With input 2 in use both its AI and AIR signals pass; a signal on a DO alone is not
             // examined either way.
             UseInput(m, 2);
             Carry(m, {kAi2, kAir2});
         }},

        // 37: unused analog outputs.
        {"E37_Ao2SignalOnTerminalUnassigned", E, 37, 38, [](M m) { Carry(m, {kAo2Signal}); }},
        {"E37_Ao3SignalOnTrendUnassigned", E, 37, 38, [](M m) { Trend(m, 1, kAo3Signal); }},
        {"E37_Ao2SignalOnTerminalAssigned", E, 37, 0,
         [](M m) {
             // Assigning AO2 is what makes its signal valid on a terminal; on a DO alone it is not
             // examined.
             Assign(m, kAo2, 1);
             Carry(m, {kAo2Signal});
         }},
        {"E37_Ao3SignalOnDoOnly", E, 37, 0, [](M m) { Assign(m, kDo1, kAo3Signal); }},

        // 38: loop signals without the loop's PID unit; the lists differ by carrier.
        {"E38_Sp1OnTerminal", E, 38, 39, [](M m) { Carry(m, {kSp1}); }},
        {"E38_Pid1NoOnTerminal", E, 38, 39, [](M m) { Carry(m, {kPid1No}); }},
        {"E38_Almh1OnTerminalOnly", E, 38, 0, [](M m) { Carry(m, {kAlmh1}); }},
        {"E38_Almh1OnDo", E, 38, 39, [](M m) { Assign(m, kDo1, kAlmh1); }},
        {"E38_Almh1OnTrend", E, 38, 39, [](M m) { Trend(m, 1, kAlmh1); }},
        {"E38_Pid1NoOnTrendOnly", E, 38, 0, [](M m) { Trend(m, 1, kPid1No); }},
        {"E38_Ratio1OnAo", E, 38, 39, [](M m) { Assign(m, kAo2, kRatio1); }},
        {"E38_Loop1SignalsWithPid1", E, 38, 0,
         [](M m) {
             // The carrier lists differ: ALMH1 is examined on DOs and trends but not terminals,
             // PID1 No on terminals but not trends, and PID2 No not on a DO. With a PID1 unit,
             // loop 1's signals pass on its own terminals, a DO and a trend.
             AddUnit(m, 2, formula::kPid1, {kSp1, kPv1, kAlmd1, kPid1No});
             Assign(m, kDo1, kAlmh1);
             Trend(m, 1, kPv1);
         }},
        {"E38_Almh2OnTerminal", E, 38, 39, [](M m) { Carry(m, {kAlmh2}); }},
        {"E38_Pid2NoOnTerminal", E, 38, 39, [](M m) { Carry(m, {kPid2No}); }},
        {"E38_Pid2NoOnOutputOnly", E, 38, 0, [](M m) { Assign(m, kDo1, kPid2No); }},
        {"E38_Pv2OnTrend", E, 38, 39, [](M m) { Trend(m, 2, kPv2); }},
        {"E38_Loop2SignalsWithPid1Only", E, 38, 39,
         [](M m) {
             // PID1 alone does not cover loop 2, so BIAS2 on a terminal still fails.
             AddUnit(m, 2, formula::kPid1);
             Carry(m, {kBias2});
         }},
        {"E38_Loop2SignalsWithPid2", E, 38, 0,
         [](M m) {
             // PID2 covers loop 2's SP, ALMH and PID No on its own terminals, and PV2 on a trend.
             AddUnit(m, 2, formula::kPid2, {kSp2, kAlmh2, kPid2No});
             Trend(m, 1, kPv2);
         }},
        // Terminals of unregistered units are never examined.
        {"E38_UnregisteredUnitIgnored", E, 38, 0,
         [](M m) { UnitRecordRef(m, 5).setSource(H1, kSp1); }},
        // A unit with an unknown formula still counts as registered.
        {"E38_UnknownFormulaUnitCarriesSp1", E, 38, 39, [](M m) { AddUnit(m, 2, 200, {kSp1}); }},

        // 39: manual signals without a MAN unit.
        {"E39_MvOnTerminal", E, 39, 40, [](M m) { Carry(m, {kMv}); }},
        {"E39_FchgOnDo", E, 39, 40, [](M m) { Assign(m, kDo1, kFchg); }},
        {"E39_MchgOnTerminal", E, 39, 40, [](M m) { Carry(m, {kMchg}); }},
        {"E39_MvOnTrend", E, 39, 40, [](M m) { Trend(m, 1, kMv); }},
        {"E39_ManSignalOnTrendOnly", E, 39, 0, [](M m) { Trend(m, 1, kManSignal); }},
        {"E39_ManualSignalsWithMan", E, 39, 0,
         [](M m) {
             // With a MAN unit MV and the MAN signal pass; without one, MV, FCHG and MCHG fail,
             // while the MAN signal alone passes on a trend.
             AddUnit(m, 2, formula::kMan, {kMv, kManSignal});
             Trend(m, 1, kMv);
         }},

        // 40: mode keys without a mode selection unit.
        {"E40_CkyOnTerminal", E, 40, 41, [](M m) { Carry(m, {kCky}); }},
        {"E40_MkyOnDo", E, 40, 41, [](M m) { Assign(m, kDo1, kMky); }},
        {"E40_AkyOnAoOnly", E, 40, 0, [](M m) { Assign(m, kAo2, kAky); }},
        {"E40_KeysWithMod", E, 40, 0,
         [](M m) {
             // MOD or MODX allows the mode keys; without either, they fail on terminals and DOs
             // but not on an AO.
             AddUnit(m, 2, formula::kMod, {kCky, kAky, kMky});
         }},
        {"E40_KeysWithModx", E, 40, 0, [](M m) { AddUnit(m, 2, formula::kModx, {kCky}); }},

        // 41: the auto-tuning key without an auto-tuning unit.
        {"E41_AtkyOnTerminal", E, 41, 42, [](M m) { Carry(m, {kAtKy}); }},
        {"E41_AtkyOnDo", E, 41, 42, [](M m) { Assign(m, kDo1, kAtKy); }},
        {"E41_AtkyOnTrendOnly", E, 41, 0, [](M m) { Trend(m, 1, kAtKy); }},
        {"E41_AtkyWithAt2", E, 41, 0, [](M m) { AddUnit(m, 2, formula::kAt2, {kAtKy}); }},

        // Warning 0: no analog input used.
        {"W00_NoAnalogInput", W, 0, 1, [](M m) { UnitRecordRef(m, 1).setSource(H1, kFixed); }},
        {"W00_Air3OnAoOnly", W, 0, 0,
         [](M m) {
             // Once unit 1 no longer reads AI1, an AIR signal on an AO counts as analog input use,
             // but the next case shows signals on a DO or trend do not.
             UnitRecordRef(m, 1).setSource(H1, kFixed);
             Assign(m, kAo2, kAir3);
         }},
        {"W00_AnalogInputsOnDoAndTrendOnly", W, 0, 1,
         [](M m) {
             UnitRecordRef(m, 1).setSource(H1, kFixed);
             Assign(m, kDo1, kAi2);
             Trend(m, 1, kAi1);
         }},
        // Warning 1: no analog output assigned.
        {"W01_NoAnalogOutput", W, 1, 2, [](M m) { Assign(m, kAo1, 0); }},
        {"W01_Ao3Only", W, 1, 0,
         [](M m) {
             // Any assigned AO keeps warning 1 quiet, AO3 as well as AO1.
             Assign(m, kAo1, 0);
             Assign(m, kAo3, 1);
         }},
        // Warning 2: loop settings without the loop's PID unit.
        {"W02_Egp1WithoutPid1", W, 2, 3, [](M m) { AddUnit(m, 2, formula::kEgp1); }},
        {"W02_Pmd1WithoutPid1", W, 2, 3, [](M m) { AddUnit(m, 2, formula::kPmd1); }},
        {"W02_Ep1OnTerminal", W, 2, 3, [](M m) { Carry(m, {kEp1_2}); }},
        {"W02_Ep1OnAo", W, 2, 3, [](M m) { Assign(m, kAo2, kEp1_0); }},
        {"W02_Ep1OnDoOnly", W, 2, 0, [](M m) { Assign(m, kDo1, kEp1_0); }},
        {"W02_Loop1SettingsWithPid1", W, 2, 0,
         [](M m) {
             // EGP1, PMD1 or an EP1 signal on a terminal or AO needs PID1, and the next cases show
             // PMD2 needs PID2; EP1 on a DO alone is not examined.
             AddUnit(m, 2, formula::kPid1);
             AddUnit(m, 3, formula::kEgp1, {kEp1_0});
             AddUnit(m, 4, formula::kPmd1);
         }},
        {"W02_Pmd2WithPid1Only", W, 2, 3,
         [](M m) {
             AddUnit(m, 2, formula::kPid1);
             AddUnit(m, 3, formula::kPmd2);
         }},
        {"W02_Pmd2WithPid2", W, 2, 0,
         [](M m) {
             AddUnit(m, 2, formula::kPid2);
             AddUnit(m, 3, formula::kPmd2);
         }},
    };
}

// Parameterised fixture: each Case becomes its own test named after it.
class CheckCase : public testing::TestWithParam<Case> {};

TEST_P(CheckCase, GivesItsCode)
{
    const Case& c = GetParam();
    // Every case changes a fresh base, so no case sees another's changes.
    ConfigImage image = CleanBase();
    c.prepare(image);
    const int code = c.kind == Kind::Error ? EvaluateErrorCheck(image, Defs(), c.number)
                                           : EvaluateWarningCheck(image, Defs(), c.number);
    EXPECT_EQ(code, c.expected);
}

// Test names come from Case::name, so each must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(ConfigurationCheck, CheckCase, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                             return std::string(param.param.name);
                         });

// The error checks that test something; every other number always passes.
constexpr int kActiveErrorChecks[] = {0,  1,  2,  10, 15, 20, 22, 23, 24, 25, 26,
                                      27, 28, 29, 30, 35, 36, 37, 38, 39, 40, 41};

// One configuration that breaks every check at once.
ConfigImage EverythingWrong()
{
    // Built from startup defaults, not CleanBase, so input 1 is unused and no AO is assigned; the
    // steps break all 22 active error checks and the first three warnings.
    ConfigImage m;
    ApplyStartupDefaults(m);
    SetC06(m, 2);                  // 2 (C03 = 0)
    // With unit 1 a PID2, no unit terminal reads AI1, which sets up warning 0 once AI1 appears
    // only on a trend.
    AddUnit(m, 1, formula::kPid2); // 1 (C03 < 2)
    AddUnit(m, 2, formula::kEgp1); // loop 1 in use without PID1: 15, warning 2
    SetPvIn(m, 1, 2);              // 15: input 2 unused
    UseInput(m, 3);                // 10: input 3 compensates…
    SetTempComp(m, 3, 2);          // …from unused input 2
    Trend(m, 1, kAi1);             // 36 (input 1 unused); warning 0: only on a trend
    AddUnit(m, 3, formula::kTbr1); // 20, 23
    SetYPoint(m, 1, 5, 0);         // 20: table 1 dips
    SetCain(m, 1, 2);              // 22, 23 with the default tables
    // Nine DED units, 4 to 12, exceed the type B limit of eight.
    AddUnits(m, 4, 9, kDed);       // 35
    AddUnit(m, 13, kAdd, {kAo2Signal, kMfb, kComErr, kCky}); // 37, 28, 29, 30 + 40
    AddUnit(m, 14, kAdd, {kAtKy, kMv, kSp1, kUf1Ky});        // 41, 39, 38, 24
    AddUnit(m, 15, kAdd, {kDix1});                           // 26
    AddUnit(m, 16, kExp);                                    // 0
    Lock(m, 3);                                              // 30
    SetUfItem(m, 1, 1, 901);                                 // 25
    SetDi(m, 2, 12, 2);                                      // 27
    return m;                                                // warning 1: no AO assigned
}

} // namespace

TEST(ConfigurationCheck, CleanBaseGivesNoLines)
{
    // CleanBase must give no error, warning or line in either language, so each pass case above
    // starts from a configuration that passes every check.
    const ConfigImage image = CleanBase();
    for (Language lang : {Language::English, Language::Japanese}) {
        const CheckResult result = RunConfigurationCheck(image, Defs(), lang);
        EXPECT_TRUE(result.clean());
        EXPECT_TRUE(result.errors.empty());
        EXPECT_TRUE(result.warnings.empty());
        EXPECT_TRUE(result.lines.empty());
    }
}

TEST(ConfigurationCheck, OnlyTheListedChecksReport)
{
    const ConfigImage image = EverythingWrong();
    std::vector<int> expectedErrors;
    // Inactive numbers must pass even on this image, so only the listed checks can ever report.
    for (int n = 0; n < kErrorCheckCount; ++n) {
        const bool active = std::find(std::begin(kActiveErrorChecks), std::end(kActiveErrorChecks),
                                      n) != std::end(kActiveErrorChecks);
        EXPECT_EQ(EvaluateErrorCheck(image, Defs(), n), active ? n + 1 : 0) << "check " << n;
        if (active)
            expectedErrors.push_back(n + 1);
    }
    for (int n = 0; n < kWarningCheckCount; ++n)
        EXPECT_EQ(EvaluateWarningCheck(image, Defs(), n), n < 3 ? n + 1 : 0) << "warning " << n;
    // -1 and the check counts themselves lie outside the checks and return 0 rather than failing.
    EXPECT_EQ(EvaluateErrorCheck(image, Defs(), -1), 0);
    EXPECT_EQ(EvaluateErrorCheck(image, Defs(), kErrorCheckCount), 0);
    EXPECT_EQ(EvaluateWarningCheck(image, Defs(), kWarningCheckCount), 0);

    const CheckResult result = RunConfigurationCheck(image, Defs(), Language::English);
    EXPECT_EQ(result.errors, expectedErrors);
    EXPECT_EQ(result.warnings, (std::vector<int>{1, 2, 3}));
    // 22 error lines, 3 warning lines and the summary; this image produces no out-of-range lines.
    ASSERT_EQ(result.lines.size(), 22u + 3u + 1u);
    EXPECT_EQ(result.lines.back(), "ERROR: 22 ,WARNING: 3");
    // Each line carries its row's number, in check order.
    for (std::size_t k = 0; k < result.errors.size(); ++k) {
        char number[8];
        // Row numbers print as four digits with leading zeros, for example 601 as 0601.
        std::snprintf(number, sizeof number, "%04d", ErrorMessage(result.errors[k]).number);
        EXPECT_EQ(result.lines[k], ErrorLine(number, ErrorMessage(result.errors[k]).en));
    }
}

TEST(ConfigurationCheck, LinesAndSummaryInBothLanguages)
{
    ConfigImage image = CleanBase();
    // Three errors and one warning from different checks, to pin line order and both languages.
    SetC06(image, 2);                           // check 2
    SetUfItem(image, 1, 1, 901);                // check 25
    UnitRecordRef(image, 1).setSource(H2, kMv); // check 39
    Assign(image, kAo1, 0);                     // warning 1

    const CheckResult en = RunConfigurationCheck(image, Defs(), Language::English);
    // Codes are check number plus one, listed in ascending check order, with warnings after errors
    // in the lines.
    EXPECT_EQ(en.errors, (std::vector<int>{3, 26, 40}));
    EXPECT_EQ(en.warnings, (std::vector<int>{2}));
    EXPECT_EQ(en.lines,
              (std::vector<std::string>{
                  ErrorLine("2005", "Illegal preset mode value set in control type."),
                  ErrorLine("3602", "Unavailable item is assigned to UF key."),
                  ErrorLine("1004", "Invalid int. sig. when no manual unit(MAN) is used."),
                  WarningLine("4002", "No analog outputs (AO1 - AO3) are used."),
                  "ERROR: 3 ,WARNING: 1",
              }));

    // Only texts and the summary change with the language; the ERROR and WARNING prefixes and the
    // numbers stay the same.
    const CheckResult ja = RunConfigurationCheck(image, Defs(), Language::Japanese);
    EXPECT_EQ(ja.lines,
              (std::vector<std::string>{
                  ErrorLine("2005", "ｺﾝﾄﾛｰﾙﾀｲﾌﾟに対してﾌﾟﾘｾｯﾄﾓｰﾄﾞの設定値が不正です。"),
                  ErrorLine("3602", "存在しない項目をＵＦキーに割り付けています。"),
                  ErrorLine("1004", "ﾏﾆｭｱﾙﾕﾆｯﾄ(MAN)未使用時での無効な内部信号があります。"),
                  WarningLine("4002", "アナログ出力(AO1～AO3)が全て未使用です。"),
                  "ｴﾗｰ : 3 個、ﾜｰﾆﾝｸﾞ : 1 個",
              }));

    // WithoutTags drops the font tags and keeps the prefix, number and text with their blanks.
    EXPECT_EQ(WithoutTags(en.lines[0]),
              "ERROR   2005   Illegal preset mode value set in control type.");
    EXPECT_EQ(WithoutTags(en.lines[3]), "WARNING 4002   No analog outputs (AO1 - AO3) are used.");
    EXPECT_EQ(WithoutTags(en.lines[4]), "ERROR: 3 ,WARNING: 1");
}

TEST(ConfigurationCheck, WarningsAloneStillGiveASummary)
{
    ConfigImage image = CleanBase();
    Assign(image, kAo1, 0);
    const CheckResult result = RunConfigurationCheck(image, Defs(), Language::English);
    // A warning alone makes the result not clean, and the summary line still follows it.
    EXPECT_FALSE(result.clean());
    EXPECT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(result.lines.back(), "ERROR: 0 ,WARNING: 1");
}

// The dynamic-area row has no text: the line ends after the number and three blanks.
TEST(ConfigurationCheck, DynamicAreaLineHasNoText)
{
    // 21 TIM (type A) or 9 DED (type B) units each break the dynamic-area limit on their own.
    for (const auto& [f, count] : {std::pair{kTim, 21}, std::pair{kDed, 9}}) {
        ConfigImage image = CleanBase();
        AddUnits(image, 2, count, f);
        for (Language lang : {Language::English, Language::Japanese}) {
            const CheckResult result = RunConfigurationCheck(image, Defs(), lang);
            ASSERT_EQ(result.errors, (std::vector<int>{36})) << "formula " << f;
            ASSERT_EQ(result.lines.size(), 2u);
            // An empty text still leaves the three blanks inside the black span.
            EXPECT_EQ(result.lines[0], "<font color=\"#FF0000\">ERROR   0601</font>"
                                       "<font color=\"#000000\">   </font>");
            EXPECT_EQ(WithoutTags(result.lines[0]), "ERROR   0601   ");
        }
    }
}

TEST(ConfigurationCheck, ACheckGivesOneLineHoweverManyViolate)
{
    ConfigImage image = CleanBase();
    // Loop signals without PID units sit on terminals, an AO, a DO and a trend, across both loops,
    // yet check 38 yields a single code 39 and one line.
    AddUnit(image, 2, kAdd, {kSp1, kSp1, kPv1});
    AddUnit(image, 3, kAdd, {kSp1, kSp2}); // both loops
    Assign(image, kAo2, kSp1);
    Assign(image, kDo1, kAlmh1);
    Trend(image, 1, kPv1);
    const CheckResult result = RunConfigurationCheck(image, Defs(), Language::English);
    EXPECT_EQ(result.errors, (std::vector<int>{39}));
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_EQ(result.lines.size(), 2u);
    EXPECT_EQ(result.lines.back(), "ERROR: 1 ,WARNING: 0");
}

TEST(CheckMessages, TableRows)
{
    // The rows checks produce have numbers and texts (the dynamic-area row has no text).
    for (int n : kActiveErrorChecks) {
        const CheckMessage& row = ErrorMessage(n + 1);
        EXPECT_NE(row.number, 0) << "code " << n + 1;
        // Check 35's row, code 36, is the only active row with a number but no text.
        if (n != 35) {
            EXPECT_STRNE(row.en, "") << "code " << n + 1;
            EXPECT_STRNE(row.ja, "") << "code " << n + 1;
        }
    }
    EXPECT_EQ(ErrorMessage(1).number, 2002);
    EXPECT_STREQ(ErrorMessage(1).en, "Computation time was exceeded.");
    EXPECT_STREQ(ErrorMessage(1).ja, "演算時間がオーバーしています。");
    EXPECT_EQ(ErrorMessage(36).number, 601);
    EXPECT_STREQ(ErrorMessage(36).en, "");
    EXPECT_STREQ(ErrorMessage(36).ja, "");
    EXPECT_EQ(ErrorMessage(42).number, 1006);
    // Texts are compared exactly as stored, spelling included.
    EXPECT_STREQ(ErrorMessage(16).en, "There is an unused engineering unit unmber.");

    // Three rows no check produces stay in the table.
    EXPECT_EQ(ErrorMessage(12).number, 2106);
    EXPECT_STREQ(ErrorMessage(12).en, "Illegal d.pt. in temp. compensation input.");
    EXPECT_STREQ(ErrorMessage(12).ja, "温度補正用入力の小数点位置指定が正しくありません。");
    EXPECT_EQ(ErrorMessage(13).number, 2109);
    EXPECT_STREQ(ErrorMessage(13).en, "Illegal d.pt in pressure compensation input.");
    EXPECT_STREQ(ErrorMessage(13).ja, "圧力補正用入力の小数点位置指定が正しくありません。");
    EXPECT_EQ(ErrorMessage(43).number, 1007);
    EXPECT_STREQ(ErrorMessage(43).en, "");
    EXPECT_STREQ(ErrorMessage(43).ja, "");

    // Every other row of the 51 is empty, and so is anything outside the table.
    const auto isKept = [](int code) {
        // A row is kept if its code is 12, 13 or 43, or one above an active check.
        return code == 12 || code == 13 || code == 43 ||
               std::find(std::begin(kActiveErrorChecks), std::end(kActiveErrorChecks), code - 1) !=
                   std::end(kActiveErrorChecks);
    };
    // Codes outside the table give an empty row rather than failing; 51 already lies outside.
    for (int code : {-1, 51, 1000}) {
        EXPECT_EQ(ErrorMessage(code).number, 0) << code;
        EXPECT_STREQ(ErrorMessage(code).en, "") << code;
        EXPECT_STREQ(ErrorMessage(code).ja, "") << code;
    }
    int kept = 0;
    // Runs from code 0 to kErrorCheckCount; code 0 and each row not kept must have number 0 and
    // empty texts.
    for (int code = 0; code <= kErrorCheckCount; ++code) {
        const CheckMessage& row = ErrorMessage(code);
        kept += row.number != 0 ? 1 : 0;
        EXPECT_EQ(row.number != 0, isKept(code)) << code;
        if (!isKept(code)) {
            EXPECT_STREQ(row.en, "") << code;
            EXPECT_STREQ(row.ja, "") << code;
        }
    }
    // 22 active checks plus the three rows no check produces.
    EXPECT_EQ(kept, 22 + 3);

    EXPECT_EQ(WarningMessage(1).number, 4001);
    EXPECT_EQ(WarningMessage(2).number, 4002);
    EXPECT_EQ(WarningMessage(3).number, 4003);
    EXPECT_STREQ(WarningMessage(3).ja, "制御演算ﾕﾆｯﾄ未使用時に関連の設定をしています。");
    // Warning rows exist only for codes 1 to 3; 0, negative and larger codes give an empty row.
    for (int code : {-1, 0, 4, 25, 26}) {
        EXPECT_EQ(WarningMessage(code).number, 0) << code;
        EXPECT_STREQ(WarningMessage(code).en, "") << code;
    }
}

TEST(CheckMessages, WithoutTagsRemovesEveryTag)
{
    // Any tag is removed, not only font tags, and the text between tags is kept.
    EXPECT_EQ(WithoutTags("<b>a</b><font color=\"#FF0000\">b</font>c"), "abc");
    EXPECT_EQ(WithoutTags("no tags"), "no tags");
    EXPECT_EQ(WithoutTags("x < y"), "x < y"); // an unclosed '<' is text
    EXPECT_EQ(WithoutTags(""), "");
}

// Every value outside its valid settings is an error line of its own, after the numbered errors,
// and counts in the summary; a clean configuration has none.
TEST(ConfigurationCheck, EveryValueOutsideItsRangeIsListed)
{
    ConfigImage image = CleanBase();
    SetC06(image, 2); // check 2
    // -21808 lies below C01's 0 to 30000; 1101 is one tenth above C07's +110.0, since the value is
    // stored in tenths.
    StoreRaw(image, *Find(1, 1, 1), -21808);
    StoreRaw(image, *Find(1, 1, 7), 1101);
    const CheckResult en = RunConfigurationCheck(image, Defs(), Language::English);
    EXPECT_EQ(en.errors, (std::vector<int>{3}));
    // Out-of-range parameters are listed separately from the numbered errors, in catalogue order.
    EXPECT_EQ(en.outOfRange, (std::vector<const ParameterDef*>{Find(1, 1, 1), Find(1, 1, 7)}));
    EXPECT_TRUE(en.hasErrors());
    // One numbered error, two range lines and the summary; range lines count as errors, which
    // makes 3.
    ASSERT_EQ(en.lines.size(), 4u);
    // A range line shows the parameter's label after ERROR, its name, the stored value in its
    // display format and the accepted range.
    EXPECT_EQ(WithoutTags(en.lines[1]),
              "ERROR   C01    ADMINISTRATION NO. = -21808: outside 0 to 30000");
    EXPECT_EQ(WithoutTags(en.lines[2]), "ERROR   C07    PRESET OUTPUT = 110.1: outside -10.0 to "
                                        "+110.0(%)");
    EXPECT_EQ(en.lines.back(), "ERROR: 3 ,WARNING: 0");
    const CheckResult ja = RunConfigurationCheck(image, Defs(), Language::Japanese);
    EXPECT_EQ(WithoutTags(ja.lines[1]),
              "ERROR   C01    管理番号 = -21808: 設定範囲 0～30000 の外です");
    EXPECT_EQ(ja.lines.back(), "ｴﾗｰ : 3 個、ﾜｰﾆﾝｸﾞ : 0 個");
}
