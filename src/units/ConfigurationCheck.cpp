/*
 * Runs the numbered error and warning checks over a configuration image and turns their findings
 * into report lines. Each check is a function that reads the configuration through an Examined
 * view: parameters through the catalogue, registered units through UnitView, and output
 * assignments and trend settings directly. kErrorChecks and kWarningChecks map a check number to
 * its function. Evaluate turns a failure of check n into code n + 1, which indexes the message
 * tables built from kErrorRows and kWarningRows. RunConfigurationCheck runs every error number and
 * then every warning number, and adds the values outside their ranges. Only when something was
 * found does it write one colored line per finding and a totals line; WithoutTags strips that
 * markup.
 */
#include "units/ConfigurationCheck.h"

#include "model/FilledText.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterSearch.h"
#include "model/ParameterStorage.h"
#include "model/ParameterValues.h"
#include "units/ComputationBudget.h"
#include "units/UnitRecord.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <span>

namespace vk6 {
namespace {

// ---- Message tables -----------------------------------------------------------------------------

struct MessageRow {
    int code;
    CheckMessage message;
};

// The rows a check can produce (code = check number + 1), plus the three rows no check produces
// that the table keeps all the same (codes 12, 13 and 43).
constexpr MessageRow kErrorRows[] = {
    {1, {2002, "Computation time was exceeded.", "演算時間がオーバーしています。"}},
    {2,
     {2003, "Illegal C.U. (PID1/PID2) in control type.",
      "ｺﾝﾄﾛｰﾙﾀｲﾌﾟに対して演算ﾕﾆｯﾄ(PID1,PID2)が不正です。"}},
    {3,
     {2005, "Illegal preset mode value set in control type.",
      "ｺﾝﾄﾛｰﾙﾀｲﾌﾟに対してﾌﾟﾘｾｯﾄﾓｰﾄﾞの設定値が不正です。"}},
    {11,
     {2101, "Unused input number in compensation input.",
      "未使用の入力番号が補正用入力指定されています。"}},
    {12,
     {2106, "Illegal d.pt. in temp. compensation input.",
      "温度補正用入力の小数点位置指定が正しくありません。"}},
    {13,
     {2109, "Illegal d.pt in pressure compensation input.",
      "圧力補正用入力の小数点位置指定が正しくありません。"}},
    {16,
     {2202, "There is an unused engineering unit unmber.",
      "未使用の入力番号が工業単位番号に指定されています。"}},
    {21, {2501, "Illegal linearization data in I.L.", "逆折線に使われる折線データが不正です"}},
    {23, {2534, "There are unconnected L. T.", "折線接続できなかったテーブルがあります。"}},
    {24, {2535, "There are unconnected I. L. T.", "逆折線接続できなかったテーブルがあります。"}},
    {25,
     {3601, "Invalid signal set in basic UF key setting.",
      "ＵＦキー基本登録設定により無効な信号があります。"}},
    {26,
     {3602, "Unavailable item is assigned to UF key.",
      "存在しない項目をＵＦキーに割り付けています。"}},
    {27,
     {3701, "Unprocessed digital input (index) is used.",
      "未処理のﾃﾞｼﾞﾀﾙ入力(ｲﾝﾃﾞｯｸｽ形)が使用されています。"}},
    {28,
     {3702, "Dig. input process setting DI exceeds DI12.",
      "ﾃﾞｼﾞﾀﾙ入力処理の指定DIがDI12をこえています。"}},
    {29, {3801, "Invalid signal in control output.", "制御出力に対して無効な信号があります。"}},
    {30,
     {3802, "Invalid signal in non-communications model.",
      "通信なしの形番に対して無効な信号があります。"}},
    {31, {3901, "Keylocked key signal is used.", "ｷｰﾛｯｸされたｷｰ信号を使用しています。"}},
    {36, {601, "", ""}}, // the dynamic areas: the line shows the number only
    {37,
     {1001, "Unused analog inputs (AI1 - AI3) are used.",
      "未使用のｱﾅﾛｸﾞ入力(AI1～AI3)が使われています。"}},
    {38,
     {1002, "Unused analog outputs (AO1 - AO3) are used.",
      "未使用のｱﾅﾛｸﾞ出力(AO1～AO3)が使われています。"}},
    {39,
     {1003, "Invalid int. sig. when no C.C.U. is used.",
      "制御演算ﾕﾆｯﾄ未使用時での無効な内部信号があります。"}},
    {40,
     {1004, "Invalid int. sig. when no manual unit(MAN) is used.",
      "ﾏﾆｭｱﾙﾕﾆｯﾄ(MAN)未使用時での無効な内部信号があります。"}},
    {41,
     {1005, "Invalid int. sig. when no mode sel. unit is used.",
      "ﾓｰﾄﾞ切替えﾕﾆｯﾄ未使用時での無効な内部信号があります。"}},
    {42,
     {1006, "Invalid int. sig. when no auto tuning unit is used.",
      "ｵｰﾄﾁｭｰﾆﾝｸﾞﾕﾆｯﾄ未使用時での無効な内部信号があります。"}},
    {43, {1007, "", ""}},
};

// Warning codes 1..3, produced by warning checks 0..2.
constexpr MessageRow kWarningRows[] = {
    {1,
     {4001, "No analog inputs (AI1 - AI3) are used.", "アナログ入力(AI1～AI3)が全て未使用です。"}},
    {2,
     {4002, "No analog outputs (AO1 - AO3) are used.", "アナログ出力(AO1～AO3)が全て未使用です。"}},
    {3,
     {4003, "Invalid st. made when no C.C.U. is used.",
      "制御演算ﾕﾆｯﾄ未使用時に関連の設定をしています。"}},
};

// Message number 0 with empty texts: it fills every unlisted slot and answers any code out of
// range.
constexpr CheckMessage kEmptyMessage{0, "", ""};

// %1, %2 and %3 take the parameter's name, its value text and its valid settings, in the order
// OutOfRangeText passes them.
constexpr BiText kOutOfRange{"%1 = %2: 設定範囲 %3 の外です", "%1 = %2: outside %3"};

// The full table of N rows: the listed rows in place, every other row empty.
template <std::size_t N, std::size_t M>
constexpr std::array<CheckMessage, N> MessageTable(const MessageRow (&rows)[M])
{
    std::array<CheckMessage, N> table{};
    // Filling first leaves every slot that no row names, slot 0 among them, as the empty message;
    // the rows then go in by code, so each table is indexed directly by code.
    table.fill(kEmptyMessage);
    for (const MessageRow& row : rows)
        table[static_cast<std::size_t>(row.code)] = row.message;
    return table;
}

// Each table has one slot more than there are checks, so codes 1..kErrorCheckCount each have a
// slot and slot 0 stands for a passing check.
constexpr auto kErrorTable = MessageTable<kErrorCheckCount + 1>(kErrorRows);
constexpr auto kWarningTable = MessageTable<kWarningCheckCount + 1>(kWarningRows);

// ---- Signal codes and parameter places ----------------------------------------------------------

namespace sig {
// Signal codes as they appear on unit terminals, output records and trend settings; the checks
// only compare these for equality.
inline constexpr int kSp1 = 9001, kPv1 = 9002, kDev1 = 9003, kPb1 = 9004, kRatio1 = 5010,
                     kBias1 = 5011;
inline constexpr int kSp2 = 9011, kPv2 = 9012, kDev2 = 9013, kPb2 = 9014, kRatio2 = 5110,
                     kBias2 = 5111;
inline constexpr int kMv = 3009, kMan = 9302, kFlw = 9303, kMchg = 9312, kFchg = 9313;
inline constexpr int kAlmd1 = 9401, kAlml1 = 9402, kAlmh1 = 9403, kAlmd2 = 9411, kAlml2 = 9412,
                     kAlmh2 = 9413;
inline constexpr int kPid1No = 9527, kPid2No = 9528;
inline constexpr int kComErr = 9902, kMky = 9904, kAky = 9905, kCky = 9906, kMfbEs = 9907,
                     kUf2Ky = 9910, kAtKy = 9911, kMfbAt = 9912, kUf1Ky = 9913;
inline constexpr int kMfb = 8004;
// Numbered signals: base + n.
inline constexpr int kAirBase = 9100; // AIR1..AIR3
inline constexpr int kAiBase = 9110;  // AI1..AI3
inline constexpr int kAoBase = 8000;  // AO1..AO3
inline constexpr int kDixBase = 9520; // DIX1..DIX6
} // namespace sig

// Categories of the parameter catalogue.
inline constexpr int kSetupCategory = 1, kInputCategory = 2, kControlCategory = 3,
                     kTableCategory = 5, kUfKeyCategory = 13, kDigitalInputCategory = 14,
                     kIdCategory = 15, kProtectCategory = 16, kTrendCategory = 17;
// Items.
inline constexpr int kC03 = 3, kC06 = 6, kC10 = 10;
inline constexpr int kIn01 = 1, kIn06 = 6, kIn09 = 9;
inline constexpr int kPvIn = 4;
inline constexpr int kId01 = 1, kId02 = 2;
inline constexpr int kTrd01 = 1, kTrendCount = 3;
inline constexpr int kTlA01 = 1, kTlB01 = 17, kCain = 33, kTablePoints = 16;
inline constexpr int kKeylock = 2; // the first KEYLOCK entry; all five share its word
inline constexpr int kInputCount = 6, kTableCount = 3;

// The eleven output records: AO1..AO3, then DO1..DO8.
inline constexpr int kFirstAo = 1, kLastAo = 3, kFirstDo = 4, kLastDo = 11;

inline constexpr int kInputRangeLinear = 64; // C10 from here on: input 1 is a linear input

// ---- Data of the individual checks --------------------------------------------------------------

// What belongs to each control loop.
inline constexpr int kLoop1TerminalSignals[] = {sig::kSp1,   sig::kPv1,    sig::kDev1,
                                                sig::kPb1,   sig::kRatio1, sig::kBias1,
                                                sig::kAlmd1, sig::kAlml1,  sig::kPid1No};
inline constexpr int kLoop1OutputSignals[] = {sig::kSp1,   sig::kPv1,    sig::kDev1,
                                              sig::kPb1,   sig::kRatio1, sig::kBias1,
                                              sig::kAlmd1, sig::kAlml1,  sig::kAlmh1};
inline constexpr int kLoop2TerminalSignals[] = {sig::kSp2,    sig::kPv2,   sig::kDev2,  sig::kPb2,
                                                sig::kRatio2, sig::kBias2, sig::kAlmd2, sig::kAlml2,
                                                sig::kAlmh2,  sig::kPid2No};
inline constexpr int kLoop2OutputSignals[] = {sig::kSp2,   sig::kPv2,    sig::kDev2,
                                              sig::kPb2,   sig::kRatio2, sig::kBias2,
                                              sig::kAlmd2, sig::kAlml2,  sig::kAlmh2};

// One control loop. kLoops holds loop 1 and then loop 2, and the loop checks walk it in that
// order.
struct Loop {
    int pidFormula;
    int egpFormula; // engineering-unit selection of the loop
    int pmdFormula; // control-variable change of the loop
    int firstEp;    // EPn-0; EPn-0..EPn-7 follow
    // The signals that make no sense without the loop's PID unit: on a unit terminal, and on an
    // output or trend (the two lists differ).
    std::span<const int> terminalSignals;
    std::span<const int> outputSignals;
};

// With firstEp + k for k = 0..7, loop 1 covers 10201..10208 and loop 2 covers 10209..10216.
inline constexpr Loop kLoops[] = {
    {formula::kPid1, formula::kEgp1, formula::kPmd1, 10201, kLoop1TerminalSignals,
     kLoop1OutputSignals},
    {formula::kPid2, formula::kEgp2, formula::kPmd2, 10209, kLoop2TerminalSignals,
     kLoop2OutputSignals},
};
inline constexpr int kEpCount = 8;

struct UfKey {
    int setItem; // UF.SET; its UF-01..UF-08 follow it
    int signal;  // the key's signal
};
// UF1's assignments are items 2..9 and UF2's are items 11..18.
inline constexpr UfKey kUfKeys[] = {{1, sig::kUf1Ky}, {10, sig::kUf2Ky}};
inline constexpr int kUfAssignments = 8;

// Both ends are inclusive.
struct Range {
    int low;
    int high;
};
// The item numbers a UF key may be assigned to.
inline constexpr Range kUfItemRanges[] = {
    {600, 900},   {1001, 1033}, {2001, 2033}, {2101, 2190}, {2201, 2230}, {2301, 2396},
    {2501, 2602}, {2701, 2796}, {2901, 2996}, {3101, 3140}, {3201, 3210}, {3301, 3320},
    {3401, 3410}, {3501, 3516}, {3601, 3618}, {3701, 3712}, {3801, 3805}, {3901, 3902},
};

inline constexpr int kDigitalInputProcesses = 6;
inline constexpr int kDigitalInputs = 12; // DI01..DI12

struct LockedKey {
    unsigned bit; // bit of the KEYLOCK word that locks the key
    int signal;
};
inline constexpr LockedKey kLockedKeys[] = {
    {0x02, sig::kCky}, {0x04, sig::kAky}, {0x08, sig::kMky}, {0x10, sig::kAtKy}};

// Id-01 of the position-proportional model: it has the motor feedback (MFB) and no AO2.
inline constexpr int kPositionProportional = 2056;
// Id-02 of the model without communications.
inline constexpr int kWithoutCommunications = 575;
inline constexpr int kTypeBAreas = 8, kTypeAAreas = 20;

// ---- The configuration as the checks see it ----------------------------------------------------

class Examined {
public:
    // Keeps references only, so the image and the table must outlive the view; Evaluate builds a
    // new view for each check it runs.
    Examined(const ConfigImage& image, const ComputationDefinitionTable& defs)
        : m_image(image), m_defs(defs)
    {
    }

    const ConfigImage& image() const { return m_image; }
    const ComputationDefinitionTable& defs() const { return m_defs; }

    // A parameter unknown to the catalogue reads as 0, so it looks like an unset or unused
    // setting.
    int param(int category, int instance, int item) const
    {
        const ParameterDef* def = Find(category, instance, item);
        return def ? RawValue(m_image, *def) : 0;
    }

    // fn(UnitView) for every registered unit, unit 1 first.
    template <typename Fn> void forEachUnit(Fn&& fn) const
    {
        // Every unit number up to kUnitCount is visited, not only those up to the highest
        // registered in the unit order.
        for (int u = 1; u <= static_cast<int>(kUnitCount); ++u) {
            const UnitView unit(m_image, u);
            if (unit.registered())
                fn(unit);
        }
    }

    int unitsWithFormula(int f) const
    {
        int count = 0;
        forEachUnit([&](const UnitView& unit) { count += unit.formula() == f ? 1 : 0; });
        return count;
    }
    bool hasFormula(int f) const { return unitsWithFormula(f) > 0; }

    // True when any terminal of any registered unit takes the code as its source; each call
    // rescans all units.
    bool byUnitTerminal(int code) const
    {
        bool found = false;
        forEachUnit([&](const UnitView& unit) {
            for (int t = 0; t < kTerminalCount; ++t)
                found = found || unit.source(t) == code;
        });
        return found;
    }

    // The signal assigned to output record k (1..11); 0 = unassigned.
    int assigned(int output) const
    {
        // The output record's terminal holds the assigned signal as a signed 16-bit word.
        return m_image.parameters.i16(
            ConfigImage::outputTerminal(static_cast<std::size_t>(output)));
    }
    bool byOutputs(int first, int last, int code) const
    {
        for (int k = first; k <= last; ++k)
            if (assigned(k) == code)
                return true;
        return false;
    }
    // Output records 1..3 are AO1..AO3 and records 4..11 are DO1..DO8; byOutput covers all eleven.
    bool byAoOutput(int code) const { return byOutputs(kFirstAo, kLastAo, code); }
    bool byDoOutput(int code) const { return byOutputs(kFirstDo, kLastDo, code); }
    bool byOutput(int code) const { return byOutputs(kFirstAo, kLastDo, code); }

    // The three trend settings are items 1..3 of the trend category.
    bool byTrend(int code) const
    {
        for (int k = 0; k < kTrendCount; ++k)
            if (param(kTrendCategory, 1, kTrd01 + k) == code)
                return true;
        return false;
    }

    // Used means IN01 = 1 only, so any IN01 other than 0 and 1 makes an input neither used nor
    // unused.
    bool inputUsed(int input) const { return param(kInputCategory, input, kIn01) == 1; }
    // IN01 = 0. An input number outside 1..6 (a damaged PV-IN) names no input and counts as an
    // unused input: the loop takes its value from nowhere.
    bool inputUnused(int input) const
    {
        return input < 1 || input > kInputCount || param(kInputCategory, input, kIn01) == 0;
    }

    // A PMD unit alone does not put a loop in use.
    bool loopInUse(const Loop& loop) const
    {
        return hasFormula(loop.pidFormula) || hasFormula(loop.egpFormula) ||
               engineeringUnitsCarried(loop);
    }
    // EPn-0..EPn-7 on a unit terminal or an AO output.
    bool engineeringUnitsCarried(const Loop& loop) const
    {
        for (int k = 0; k < kEpCount; ++k)
            if (byUnitTerminal(loop.firstEp + k) || byAoOutput(loop.firstEp + k))
                return true;
        return false;
    }

    // ---- Linearization tables 1..3 ----
    bool inverseUsed(int table) const { return hasFormula(formula::kTbr1 - 1 + table); }
    // Point k (1..16) keeps X at item k and Y at item 16 + k, so B16 is item 32, just below CAIN
    // at 33.
    int pointA(int table, int k) const { return param(kTableCategory, table, kTlA01 + k - 1); }
    int pointB(int table, int k) const { return param(kTableCategory, table, kTlB01 + k - 1); }
    // The table that CAIN connects to, 0 for none. A CAIN outside 1..3 names no table and
    // connects to nothing.
    int connection(int table) const
    {
        // A CAIN of 0, 4 or -1 reads as no connection.
        const int c = param(kTableCategory, table, kCain);
        return c >= 1 && c <= kTableCount ? c : 0;
    }
    // The direction comes from the first two Y points alone, and equal points count as rising.
    bool rising(int table) const { return pointB(table, 2) >= pointB(table, 1); }
    int largestA(int table) const
    {
        int largest = pointA(table, 1);
        for (int k = 2; k <= kTablePoints; ++k)
            largest = std::max(largest, pointA(table, k));
        return largest;
    }
    int largestB(int table) const
    {
        int largest = pointB(table, 1);
        for (int k = 2; k <= kTablePoints; ++k)
            largest = std::max(largest, pointB(table, k));
        return largest;
    }
    // The running minimum of the Y points, starting at 9999.
    int smallestB(int table) const
    {
        int smallest = 9999;
        for (int k = 1; k <= kTablePoints; ++k)
            smallest = std::min(smallest, pointB(table, k));
        return smallest;
    }

private:
    const ConfigImage& m_image;
    const ComputationDefinitionTable& m_defs;
};

bool AnyByUnitTerminal(const Examined& c, std::span<const int> codes)
{
    return std::any_of(codes.begin(), codes.end(), [&](int s) { return c.byUnitTerminal(s); });
}
bool AnyByOutputOrTrend(const Examined& c, std::span<const int> codes)
{
    return std::any_of(codes.begin(), codes.end(),
                       [&](int s) { return c.byOutput(s) || c.byTrend(s); });
}
// Only DO outputs are searched here, not AO outputs.
bool AnyByUnitTerminalOrDo(const Examined& c, std::initializer_list<int> codes)
{
    return std::any_of(codes.begin(), codes.end(),
                       [&](int s) { return c.byUnitTerminal(s) || c.byDoOutput(s); });
}

// ---- Error checks (each returns true when the check fails) --------------------------------------

bool ComputationTimeExceeded(const Examined& c)
{
    return ComputeRemainingTime(c.image(), c.defs()) < 0;
}

bool PidUnitsUnfitForControlType(const Examined& c)
{
    // A C03 of 2 or more needs exactly two PID units in total, so two PID1 units pass just as one
    // of each does. Below 2, only a PID2 unit fails the check.
    const int controlType = c.param(kSetupCategory, 1, kC03);
    if (controlType >= 2)
        return c.unitsWithFormula(formula::kPid1) + c.unitsWithFormula(formula::kPid2) != 2;
    return c.hasFormula(formula::kPid2);
}

bool PresetModeUnfitForControlType(const Examined& c)
{
    // Only control type 0 limits C06, to 0 or 1.
    return c.param(kSetupCategory, 1, kC03) == 0 && c.param(kSetupCategory, 1, kC06) > 1;
}

bool CompensationFromUnusedInput(const Examined& c)
{
    const bool input1Linear = c.param(kSetupCategory, 1, kC10) >= kInputRangeLinear;
    // Fails when a used input among 1..3 names an unused input among 1..3 in IN06 or IN09. For
    // example, input 3 with IN01 = 0, named by input 2's IN06, fails.
    for (int p = 1; p <= 3; ++p) {
        if (!c.inputUnused(p))
            continue;
        for (int r = 1; r <= 3; ++r) {
            // Input 1 compensates only as a linear input.
            if (!c.inputUsed(r) || (r == 1 && !input1Linear))
                continue;
            if (c.param(kInputCategory, r, kIn06) == p || c.param(kInputCategory, r, kIn09) == p)
                return true;
        }
    }
    return false;
}

bool LoopPvFromUnusedInput(const Examined& c)
{
    for (int n = 1; n <= 2; ++n) {
        // Loop n's PV-IN is item 4 of control instance n; a loop that is not in use is not
        // checked.
        if (c.loopInUse(kLoops[n - 1]) && c.inputUnused(c.param(kControlCategory, n, kPvIn)))
            return true;
    }
    return false;
}

// Walks the chain of inverse linearization that starts at table `start`: every table on it must
// be monotonic in the starting table's direction. A table joins the chain when its first Y point
// lies strictly beyond where the previous table ended, so B01 strictly grows (falls) along the
// chain and no table is visited twice.
bool InverseChainMonotonic(const Examined& c, int start)
{
    // Every table on the chain is held to the starting table's direction, not to its own.
    const bool rising = c.rising(start);
    int table = start;
    for (;;) {
        // The running point restarts for each table, so points are compared only within one table.
        int running = rising ? -9999 : 9999;
        for (int k = 1; k <= kTablePoints; ++k) {
            const int point = c.pointB(table, k);
            // Equal neighbours pass: on a rising table 0, 10, 10, 20 passes, while 0, 10, 5 fails
            // at the 5.
            if (rising ? point < running : point > running)
                return false;
            running = point;
        }
        const int next = c.connection(table);
        if (next == 0)
            return true;
        const int first = c.pointB(next, 1);
        // A rising table ending at 500 takes its connection on only when that table's B01 exceeds
        // 500. At 500 or below, the walk stops and passes without checking the connected table.
        if (rising ? first <= running : first >= running)
            return true;
        table = next;
    }
}

bool InverseChainNotMonotonic(const Examined& c)
{
    // Each inverse-used table starts its own walk, so a table on two chains is checked once for
    // each.
    for (int t = 1; t <= kTableCount; ++t) {
        if (c.inverseUsed(t) && !InverseChainMonotonic(c, t))
            return true;
    }
    return false;
}

bool LinearizationNotConnected(const Examined& c)
{
    for (int t = 1; t <= kTableCount; ++t) {
        const int next = c.connection(t);
        // Every table with a connection is checked, used or not. With X points up to 800, the next
        // table's A01 must be at least 800, so 750 fails.
        if (next != 0 && c.pointA(next, 1) < c.largestA(t))
            return true;
    }
    return false;
}

bool InverseNotConnected(const Examined& c)
{
    // The inverse-used tables and the tables they connect to.
    std::array<bool, kTableCount + 1> marked{};
    for (int t = 1; t <= kTableCount; ++t) {
        if (c.inverseUsed(t)) {
            marked[static_cast<std::size_t>(t)] = true;
            // Marking the connected table as well puts each table one step from an inverse-used
            // table under the check below.
            marked[static_cast<std::size_t>(c.connection(t))] = true; // slot 0 is "none"
        }
    }
    for (int t = 1; t <= kTableCount; ++t) {
        const int next = c.connection(t);
        if (!marked[static_cast<std::size_t>(t)] || next == 0)
            continue;
        // With a rising table whose largest Y is 500, a next B01 of 500 passes and 499 fails. With
        // a falling table whose smallest Y is 100, 99 passes and 100 fails.
        const int first = c.pointB(next, 1);
        // A rising table may continue at its own largest point; a falling one must go below its
        // smallest.
        if (c.rising(t) ? first < c.largestB(t) : first >= c.smallestB(t))
            return true;
    }
    return false;
}

bool UfKeySignalWithoutBasicRegistration(const Examined& c)
{
    for (const UfKey& key : kUfKeys) {
        // Any UF.SET other than 1 makes the key's signal a failure when it appears on a unit
        // terminal or a DO output.
        if (c.param(kUfKeyCategory, 1, key.setItem) != 1 && AnyByUnitTerminalOrDo(c, {key.signal}))
            return true;
    }
    return false;
}

bool UfKeyItemUnavailable(const Examined& c)
{
    const auto available = [](int item) {
        return std::any_of(std::begin(kUfItemRanges), std::end(kUfItemRanges),
                           [&](const Range& r) { return item >= r.low && item <= r.high; });
    };
    for (const UfKey& key : kUfKeys) {
        if (c.param(kUfKeyCategory, 1, key.setItem) != 0)
            continue; // a basic registration replaces the assignments
        // All eight assignments must fall in a range, so an assignment left at 0 fails, as does
        // one such as 950, which lies between 900 and 1001.
        for (int k = 1; k <= kUfAssignments; ++k)
            if (!available(c.param(kUfKeyCategory, 1, key.setItem + k)))
                return true;
    }
    return false;
}

// Process p keeps its first DI at item p and its count at item 6 + p, so process 2 uses items 2
// and 8.
int DiTop(const Examined& c, int p)
{
    return c.param(kDigitalInputCategory, 1, p);
}
int DiCount(const Examined& c, int p)
{
    return c.param(kDigitalInputCategory, 1, kDigitalInputProcesses + p);
}

bool UnprocessedDigitalInputUsed(const Examined& c)
{
    // A process whose first DI is 0 is unprocessed, and only unit terminals are searched for its
    // DIX signal.
    for (int p = 1; p <= kDigitalInputProcesses; ++p)
        if (DiTop(c, p) == 0 && c.byUnitTerminal(sig::kDixBase + p))
            return true;
    return false;
}

bool DigitalInputBeyondDi12(const Examined& c)
{
    for (int p = 1; p <= kDigitalInputProcesses; ++p) {
        const int top = DiTop(c, p);
        // A first DI of 10 with a count of 4 ends at DI13 and fails; with a count of 3 it ends at
        // DI12 and passes.
        if (top != 0 && top + DiCount(c, p) - 1 > kDigitalInputs) // its last input past DI12
            return true;
    }
    return false;
}

bool InvalidControlOutputSignal(const Examined& c)
{
    const bool positionProportional = c.param(kIdCategory, 1, kId01) == kPositionProportional;
    // The position-proportional model forbids the AO2 signal and every other model forbids the MFB
    // signal. The MFB-ES and MFB-AT checks below apply only to the other models and do not search
    // trends.
    const int forbidden = positionProportional ? sig::kAoBase + 2 : sig::kMfb;
    if (c.byUnitTerminal(forbidden) || c.byOutput(forbidden) || c.byTrend(forbidden))
        return true;
    if (positionProportional)
        return false;
    for (int s : {sig::kMfbEs, sig::kMfbAt})
        if (c.byUnitTerminal(s) || c.byOutput(s))
            return true;
    return false;
}

bool CommunicationSignalWithoutCommunication(const Examined& c)
{
    return c.param(kIdCategory, 1, kId02) == kWithoutCommunications &&
           AnyByUnitTerminalOrDo(c, {sig::kComErr});
}

bool KeylockedKeySignalUsed(const Examined& c)
{
    const ParameterDef* def = Find(kProtectCategory, 1, kKeylock);
    // The whole KEYLOCK word is read raw so that each key's bit can be tested; an unknown
    // parameter reads as 0, meaning nothing is locked.
    const unsigned keylock =
        def ? c.image().parameters.u16(static_cast<std::size_t>(def->storage)) : 0;
    if (keylock == 0)
        return false;
    for (const LockedKey& key : kLockedKeys)
        if ((keylock & key.bit) != 0 && AnyByUnitTerminalOrDo(c, {key.signal}))
            return true;
    return false;
}

bool DynamicAreasExceeded(const Examined& c)
{
    int typeA = 0, typeB = 0;
    c.forEachUnit([&](const UnitView& unit) {
        // A unit whose formula is outside 1..99 gets the zero record's flags and counts as neither
        // type.
        const uint8_t flags = c.defs()[unit.formula()].classFlags();
        // Class flags 0x41 make type A, 0x61 and 0x62 make type B, and 0x01 makes neither. So nine
        // DED units (0x61) exceed the eight type B areas.
        typeA += IsTypeA(flags) ? 1 : 0;
        typeB += IsTypeB(flags) ? 1 : 0;
    });
    return typeB > kTypeBAreas || typeA > kTypeAAreas;
}

bool UnusedAnalogInputUsed(const Examined& c)
{
    for (int n = 1; n <= 3; ++n) {
        if (!c.inputUnused(n))
            continue;
        // Both AIn and AIRn of an unused input are searched on unit terminals, AO outputs and
        // trends; DO outputs are not searched.
        for (int s : {sig::kAiBase + n, sig::kAirBase + n})
            if (c.byUnitTerminal(s) || c.byAoOutput(s) || c.byTrend(s))
                return true;
    }
    return false;
}

bool UnusedAnalogOutputUsed(const Examined& c)
{
    for (int n = 1; n <= 3; ++n) {
        const int signal = sig::kAoBase + n;
        // AOn is signal 8000 + n in output record n, so AO2 is signal 8002 in record 2.
        if (c.assigned(kFirstAo - 1 + n) == 0 && (c.byUnitTerminal(signal) || c.byTrend(signal)))
            return true;
    }
    return false;
}

bool LoopSignalWithoutPidUnit(const Examined& c)
{
    for (const Loop& loop : kLoops) {
        if (c.hasFormula(loop.pidFormula))
            continue;
        // Unit terminals are searched for the loop's terminal list, and outputs and trends for its
        // output list.
        if (AnyByUnitTerminal(c, loop.terminalSignals) || AnyByOutputOrTrend(c, loop.outputSignals))
            return true;
    }
    return false;
}

bool ManualSignalWithoutManUnit(const Examined& c)
{
    if (c.hasFormula(formula::kMan))
        return false;
    for (int s : {sig::kMv, sig::kMan, sig::kMchg, sig::kFlw, sig::kFchg})
        if (c.byUnitTerminal(s) || c.byOutput(s))
            return true;
    // Among these signals, only MV fails when it appears on a trend alone.
    return c.byTrend(sig::kMv);
}

bool ModeKeyWithoutModeUnit(const Examined& c)
{
    // Either a MOD unit or a MODX unit allows the mode keys.
    return !c.hasFormula(formula::kMod) && !c.hasFormula(formula::kModx) &&
           AnyByUnitTerminalOrDo(c, {sig::kCky, sig::kAky, sig::kMky});
}

bool TuningKeyWithoutTuningUnit(const Examined& c)
{
    return !c.hasFormula(formula::kAt1) && !c.hasFormula(formula::kAt2) &&
           AnyByUnitTerminalOrDo(c, {sig::kAtKy});
}

// ---- Warning checks -----------------------------------------------------------------------------

bool NoAnalogInputUsed(const Examined& c)
{
    // Unlike the error check, trends do not count here, so an analog input that appears only on a
    // trend still raises the warning.
    for (int n = 1; n <= 3; ++n)
        for (int s : {sig::kAiBase + n, sig::kAirBase + n})
            if (c.byUnitTerminal(s) || c.byAoOutput(s))
                return false;
    return true;
}

bool NoAnalogOutputAssigned(const Examined& c)
{
    for (int k = kFirstAo; k <= kLastAo; ++k)
        if (c.assigned(k) != 0)
            return false;
    return true;
}

// The warning counterpart of LoopSignalWithoutPidUnit: a loop with an EGP or PMD unit, or carried
// EP signals, but no PID unit.
bool LoopSettingWithoutPidUnit(const Examined& c)
{
    for (const Loop& loop : kLoops) {
        if (c.hasFormula(loop.pidFormula))
            continue;
        if (c.hasFormula(loop.egpFormula) || c.hasFormula(loop.pmdFormula) ||
            c.engineeringUnitsCarried(loop))
            return true;
    }
    return false;
}

// ---- Check tables -------------------------------------------------------------------------------

using Check = bool (*)(const Examined&);

// The check's number and the function that returns true when the check fails.
struct NumberedCheck {
    int number;
    Check fails;
};

// Every number not listed always passes.
constexpr NumberedCheck kErrorChecks[] = {
    {0, ComputationTimeExceeded},
    {1, PidUnitsUnfitForControlType},
    {2, PresetModeUnfitForControlType},
    {10, CompensationFromUnusedInput},
    {15, LoopPvFromUnusedInput},
    {20, InverseChainNotMonotonic},
    {22, LinearizationNotConnected},
    {23, InverseNotConnected},
    {24, UfKeySignalWithoutBasicRegistration},
    {25, UfKeyItemUnavailable},
    {26, UnprocessedDigitalInputUsed},
    {27, DigitalInputBeyondDi12},
    {28, InvalidControlOutputSignal},
    {29, CommunicationSignalWithoutCommunication},
    {30, KeylockedKeySignalUsed},
    {35, DynamicAreasExceeded},
    {36, UnusedAnalogInputUsed},
    {37, UnusedAnalogOutputUsed},
    {38, LoopSignalWithoutPidUnit},
    {39, ManualSignalWithoutManUnit},
    {40, ModeKeyWithoutModeUnit},
    {41, TuningKeyWithoutTuningUnit},
};

constexpr NumberedCheck kWarningChecks[] = {
    {0, NoAnalogInputUsed},
    {1, NoAnalogOutputAssigned},
    {2, LoopSettingWithoutPidUnit},
};

// The first entry with number n decides, and an unlisted n gives 0. Failing check 20 gives code
// 21, whose row carries message number 2501.
int Evaluate(std::span<const NumberedCheck> checks, const ConfigImage& image,
             const ComputationDefinitionTable& defs, int n)
{
    for (const NumberedCheck& check : checks)
        if (check.number == n)
            return check.fails(Examined(image, defs)) ? n + 1 : 0;
    return 0;
}

// Measures the text with a first vsnprintf, then writes it into a string of that length; va_copy
// keeps a second argument list because the first pass uses up args.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative size from a formatting error gives an empty string.
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    // The + 1 lets vsnprintf put its terminating zero on the string's own terminator.
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

const char* TextOf(const CheckMessage& row, Language lang)
{
    return lang == Language::Japanese ? row.ja : row.en;
}

// "ADMINISTRATION NO. = -21808: outside 0 to 30000"
std::string OutOfRangeText(const ConfigImage& image, const ParameterDef& def, Language lang)
{
    // Fills kOutOfRange with the name, value text and valid settings of def in the chosen
    // language.
    return FilledText(
        kOutOfRange, lang,
        {def.name(lang), ValueText(image, def, lang), ValidSettingsText(image, def, lang)});
}

} // namespace

const CheckMessage& ErrorMessage(int code)
{
    // Code 0 and any code past the table give the empty message.
    if (code < 0 || code > kErrorCheckCount)
        return kEmptyMessage;
    return kErrorTable[static_cast<std::size_t>(code)];
}

const CheckMessage& WarningMessage(int code)
{
    if (code < 0 || code > kWarningCheckCount)
        return kEmptyMessage;
    return kWarningTable[static_cast<std::size_t>(code)];
}

// Returns code n + 1 when error check n fails, and 0 when the check passes or n has no check.
int EvaluateErrorCheck(const ConfigImage& image, const ComputationDefinitionTable& defs, int n)
{
    return Evaluate(kErrorChecks, image, defs, n);
}

int EvaluateWarningCheck(const ConfigImage& image, const ComputationDefinitionTable& defs, int n)
{
    return Evaluate(kWarningChecks, image, defs, n);
}

CheckResult RunConfigurationCheck(const ConfigImage& image, const ComputationDefinitionTable& defs,
                                  Language lang)
{
    CheckResult result;
    // Check numbers run from 0 and codes from 1, and codes are collected in ascending check order.
    for (int n = 0; n < kErrorCheckCount; ++n)
        if (const int code = EvaluateErrorCheck(image, defs, n))
            result.errors.push_back(code);
    for (int n = 0; n < kWarningCheckCount; ++n)
        if (const int code = EvaluateWarningCheck(image, defs, n))
            result.warnings.push_back(code);
    result.outOfRange = ValuesOutsideRanges(image);
    // When clean() holds, the result comes back without any lines, not even the totals line.
    if (result.clean())
        return result;

    // Lines go in this order: errors by code, values out of range, warnings, then the totals.
    for (int code : result.errors) {
        const CheckMessage& row = ErrorMessage(code);
        // %04d pads the message number to four digits, so 601 shows as 0601.
        result.lines.push_back(Format(
            "<font color=\"#FF0000\">ERROR   %04d</font><font color=\"#000000\">   %s</font>",
            row.number, TextOf(row, lang)));
    }
    // A value outside its range: the code in the number's place, the value and its range.
    for (const ParameterDef* def : result.outOfRange)
        result.lines.push_back(
            Format("<font color=\"#FF0000\">ERROR   %-6s</font><font color=\"#000000\"> %s</font>",
                   CodeText(*def).c_str(), OutOfRangeText(image, *def, lang).c_str()));
    for (int code : result.warnings) {
        const CheckMessage& row = WarningMessage(code);
        result.lines.push_back(Format(
            "<font color=\"#FF0000\">WARNING %04d</font><font color=\"#000000\">   %s</font>",
            row.number, TextOf(row, lang)));
    }
    // Values outside their ranges count as errors in the totals.
    const int errors = static_cast<int>(result.errors.size() + result.outOfRange.size());
    const int warnings = static_cast<int>(result.warnings.size());
    // %01d prints the plain count, as in "ERROR: 2 ,WARNING: 1".
    result.lines.push_back(lang == Language::Japanese
                               ? Format("ｴﾗｰ : %01d 個、ﾜｰﾆﾝｸﾞ : %01d 個", errors, warnings)
                               : Format("ERROR: %01d ,WARNING: %01d", errors, warnings));
    return result;
}

// Drops every span from '<' to the next '>' and keeps everything else, so the line for message 601
// becomes "ERROR   0601" followed by three spaces. A '>' with no '<' before it stays as text.
std::string WithoutTags(const std::string& line)
{
    std::string text;
    text.reserve(line.size());
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] != '<') {
            text += line[i++];
            continue;
        }
        const std::size_t close = line.find('>', i);
        if (close == std::string::npos) {
            text.append(line, i, std::string::npos); // an unclosed '<' is text
            break;
        }
        i = close + 1;
    }
    return text;
}

} // namespace vk6
