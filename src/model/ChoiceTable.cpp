#include "model/ChoiceList.h"
#include "model/FixedText.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

// The choice-list table: the texts of every coded parameter value, one list after the other in the
// instrument's menu order. Most lists are written out below as plain rows. The long regular runs
// (the JPt100 ranges, the Japanese range texts, the numbered unit, variable-parameter and digital
// input names) are composed from their rule at compile time into arrays of FixedText, and the
// table points at those.

namespace vk6 {
namespace {

constexpr int kHeader = -1; // the value of a menu entry that only opens a submenu

// Lists 1..5, in table order.
constexpr ChoiceEntry kListsBeforeRanges[] = {
    // 1: C02 computation processing cycle (values from 1)
    MakeChoice(1, 1, 0, "0.1秒(100ms)", "0.1s(100ms)"),
    MakeChoice(1, 2, 0, "0.2秒(200ms)", "0.2s(200ms)"),
    MakeChoice(1, 3, 0, "0.3秒(300ms)", "0.3s(300ms)"),
    MakeChoice(1, 4, 0, "0.4秒(400ms)", "0.4s(400ms)"),
    MakeChoice(1, 5, 0, "0.5秒(500ms)", "0.5s(500ms)"),
    // 2: C03 control type
    MakeChoice(2, 0, 0, "ｺﾝﾄﾛｰﾙﾀｲﾌﾟ0 PID演算1個(A/M)", "CONTROL TYPE0 one PID computation(A/M)"),
    MakeChoice(2, 1, 0, "ｺﾝﾄﾛｰﾙﾀｲﾌﾟ1 PID演算1個(A/M/C)",
               "CONTROL TYPE1 one PID computation(A/M/C)"),
    MakeChoice(2, 2, 0, "ｺﾝﾄﾛｰﾙﾀｲﾌﾟ2 PID演算2個(A/M/C)",
               "CONTROL TYPE2 two PID computations(A/M/C)"),
    MakeChoice(2, 3, 0, "ｺﾝﾄﾛｰﾙﾀｲﾌﾟ3 PID演算2個(A/M/C)",
               "CONTROL TYPE3 two PID computations(A/M/C)"),
    // 3: C04 IM mode transition
    MakeChoice(3, 0, 0, "移行しない", "no change"),
    MakeChoice(3, 1, 0, "ﾒﾓﾘ関連異常で移行", "changed on memory-related error"),
    MakeChoice(3, 2, 0, "ﾒﾓﾘ関連異常、ｱﾅﾛｸﾞ入力異常で移行",
               "changed on memory-related error and analog input error"),
    MakeChoice(3, 3, 0, "ﾒﾓﾘ関連異常、ｱﾅﾛｸﾞ入力異常、演算異常で移行",
               "changed on memory-related error,analog input error and computation error"),
    // 4: C05 startup method
    MakeChoice(4, 0, 0, "ｺｰﾙﾄﾞｽﾀｰﾄ", "cold start"),
    MakeChoice(4, 1, 0, "ﾎｯﾄｽﾀｰﾄ", "hot start"),
    // 5: C06 preset mode
    MakeChoice(5, 0, 0, "自動(AUTO)", "auto(AUTO)"),
    MakeChoice(5, 1, 0, "手動(MAN)", "manual(MAN)"),
    MakeChoice(5, 2, 0, "ｶｽｹｰﾄﾞ(CAS)", "cascade(CAS)"),
};

// List 6, C10 input 1 range type: three headers, then the ranges. The value is the range code.
constexpr ChoiceEntry kRangeHeaders[] = {
    MakeChoice(6, kHeader, 0, "T/C", "T/C  "),
    MakeChoice(6, kHeader, 0, "RTD", "RTD  "),
    MakeChoice(6, kHeader, 0, "LIN", "LIN  "),
};

// Thermocouples, codes 0..19 (submenu 1).
constexpr auto kThermocoupleRanges = std::to_array<std::string_view>({
    "K(CA)      K09    0.0 to  1200.0'C    0 to  2400'F",
    "K(CA)      K08    0.0 to   800.0'C    0 to  1600'F",
    "K(CA)      K04    0.0 to   400.0'C    0 to   750'F",
    "K(CA)      K29 -200.0 to +1200.0'C -300 to +2400'F",
    "K(CA)      K44 -200.0 to  +300.0'C -300 to  +700'F",
    "K(CA)      K46 -200.0 to  +200.0'C -300 to  +400'F",
    "E(CRC)     E08    0.0 to   800.0'C    0 to  1800'F",
    "J(IC)      J08    0.0 to   800.0'C    0 to  1600'F",
    "T(CC)      T44 -200.0 to  +300.0'C -300 to  +700'F",
    "B(PR30-6)  B18    0.0 to  1800.0'C    0 to  3300'F",
    "R(PR13)    R16    0.0 to  1600.0'C    0 to  3100'F",
    "S(PR-10)   S16    0.0 to  1600.0'C    0 to  3100'F",
    "W(WRe5-26) W23    0.0 to  2300.0'C    0 to  4200'F",
    "W(WRe5-26) W14    0.0 to  1400.0'C    0 to  2552'F",
    "PR40-20    D19    0.0 to  1900.0'C    0 to  3400'F",
    "Ni-Ni.Mo   Z13    0.0 to  1300.0'C   32 to  2372'F",
    "N          U13    0.0 to  1300.0'C   32 to  2372'F",
    "PL2        Y13    0.0 to  1300.0'C   32 to  2372'F",
    "DIN U      Z08 -200.0 to  +400.0'C -300 to  +750'F",
    "DIN L      Z07 -200.0 to  +800.0'C -300 to +1600'F",
});

// Pt100 resistance thermometers, codes 32..40 (submenu 2).
constexpr auto kPt100Ranges = std::to_array<std::string_view>({
    "Pt100   F50 -200.0 to +500.0 'C -300.0 to +900.0 'F",
    "Pt100   F46 -200.0 to +200.0 'C -300.0 to +400.0 'F",
    "Pt100   F32 -100.0 to +150.0 'C -150.0 to +300.0 'F",
    "Pt100   F36  -50.0 to +200.0 'C  -50.0 to +400.0 'F",
    "Pt100   F38 -60.00 to  +40.00'C -76.00 to +104.00'F",
    "Pt100   F33 -40.00 to  +60.00'C -40.00 to +140.00'F",
    "Pt100   F05    0.0 to  500.0 'C    0.0 to  900.0 'F",
    "Pt100   F03    0.0 to  300.0 'C    0.0 to  500.0 'F",
    "Pt100   F01   0.00 to  100.00'C   0.00 to  200.00'F",
});

// Linear inputs, codes 64..73 (submenu 3).
constexpr auto kLinearRanges = std::to_array<std::string_view>({
    "  4 to  20mA     C01",
    "  0 to  20mA     C08",
    "  0 to  10mV     M01",
    "-10 to  10mV     L02",
    "  0 to 100mV     L01",
    "  0 to   1V      L04",
    " -1 to   1V      L08",
    "  1 to   5V      V01",
    "  0 to   5V      L05",
    "  0 to  10V      L07",
});

using RangeText = FixedText<64>;

// JPt100 (codes 48..56) has the nine Pt100 ranges under its own name, with P codes for F codes.
constexpr RangeText JPt100Range(std::string_view pt100)
{
    return RangeText().appendReplacing(pt100, "Pt100   F", "JPt100  P");
}

// The Japanese range text shows the Celsius range only, written with "～" and "℃".
constexpr RangeText JapaneseRange(std::string_view english)
{
    const std::size_t celsius = english.find("'C");
    RangeText text;
    text.appendReplacing(english.substr(0, celsius), " to ", "～");
    if (celsius != std::string_view::npos)
        text.append("℃");
    return text;
}

constexpr std::string_view ViewOf(std::string_view text)
{
    return text;
}
template <std::size_t N> constexpr std::string_view ViewOf(const FixedText<N>& text)
{
    return text.view();
}

template <typename Text, std::size_t N>
constexpr std::array<RangeText, N> Derive(const std::array<Text, N>& from,
                                          RangeText (*rule)(std::string_view))
{
    std::array<RangeText, N> texts{};
    for (std::size_t i = 0; i < N; ++i)
        texts[i] = rule(ViewOf(from[i]));
    return texts;
}

constexpr auto kJPt100Ranges = Derive(kPt100Ranges, JPt100Range);
constexpr auto kThermocoupleRangesJa = Derive(kThermocoupleRanges, JapaneseRange);
constexpr auto kPt100RangesJa = Derive(kPt100Ranges, JapaneseRange);
constexpr auto kJPt100RangesJa = Derive(kJPt100Ranges, JapaneseRange);
constexpr auto kLinearRangesJa = Derive(kLinearRanges, JapaneseRange);

// Lists 7..35, in table order.
constexpr ChoiceEntry kListsAfterRanges[] = {
    // 7: C11, IN07 temperature unit
    MakeChoice(7, 0, 0, "ﾟＣ(摂氏)", "Degree Celsius"),
    MakeChoice(7, 1, 0, "使用しないでください", "Degree Fahrenheit"),
    // 8: C12 contact compensation
    MakeChoice(8, 0, 0, "内部補償", "internally compensated"),
    MakeChoice(8, 1, 0, "外部補償", "externally compensated"),
    // 9: C13 operation input during line break
    MakeChoice(9, 0, 0, "ｱｯﾌﾟｽｹｰﾙ", "upscale"),
    MakeChoice(9, 1, 0, "ﾀﾞｳﾝｽｹｰﾙ", "downscale"),
    // 10: C14 input 2 range type
    MakeChoice(10, 0, 0, "4～20(mA)", "4 to 20(mA)"),
    MakeChoice(10, 1, 0, "1～5(V)", "1 to 5(V)"),
    // 37: C15, C16 LSP setting method
    MakeChoice(37, 0, 0, "ﾀﾞｲﾚｸﾄ変更無効", "direct change disabled"),
    MakeChoice(37, 1, 0, "ﾀﾞｲﾚｸﾄ変更有効", "direct change enabled"),
    MakeChoice(37, 2, 0, "LSP変更禁止", "LSP modify-prevent"),
    // 13: C17 PV/AI display selection
    MakeChoice(13, 0, 0, "PV1(PID1演算ﾕﾆｯﾄ)", "PV1(PID1 computational unit)"),
    MakeChoice(13, 1, 0, "PV2(PID2演算ﾕﾆｯﾄ)", "PV2(PID2 computational unit)"),
    MakeChoice(13, 2, 0, "AI1(入力処理後)", "AI1(processed inputs)"),
    MakeChoice(13, 3, 0, "AI2(入力処理後)", "AI2(processed inputs)"),
    MakeChoice(13, 4, 0, "AI3(入力処理後)", "AI3(processed inputs)"),
    // 14: C18 auto-tuning method
    MakeChoice(14, 0, 0, "ATしない", "AT not performed"),
    MakeChoice(14, 1, 0, "通常AT(PID1演算ﾕﾆｯﾄ)",
               "normal AT performed         (for PID1 computational unit)"),
    MakeChoice(14, 2, 0, "ｵｰﾊﾞｰｼｭｰﾄ防止AT(PID1演算ﾕﾆｯﾄ)",
               "overshoot-proof AT performed(for PID1 computational unit)"),
    MakeChoice(14, 3, 0, "ﾆｭｰﾗﾙﾈｯﾄAT(PID1演算ﾕﾆｯﾄ)",
               "neural network AT performed (for PID1 computational unit)"),
    MakeChoice(14, 4, 0, "通常AT(PID2演算ﾕﾆｯﾄ)",
               "normal AT performed         (for PID2 computational unit)"),
    MakeChoice(14, 5, 0, "ｵｰﾊﾞｰｼｭｰﾄ防止AT(PID2演算ﾕﾆｯﾄ)",
               "overshoot-proof AT performed(for PID2 computational unit)"),
    MakeChoice(14, 6, 0, "ﾆｭｰﾗﾙﾈｯﾄAT(PID2演算ﾕﾆｯﾄ)",
               "neural network AT performed (for PID2 computational unit)"),
    // 15: C19 motor control method
    MakeChoice(15, 0, 0, "MFB制御(従来)+推定位置制御",
               "MFB control(conv.) + est.pos.control performed"),
    MakeChoice(15, 1, 0, "MFB制御(従来)のみ", "MFB control(conv.) only performed"),
    MakeChoice(15, 2, 0, "推定位置制御(MFBなし)", "est.pos.control(without MFB)"),
    // 38: C20 automatic motor opening adjustment
    MakeChoice(38, 0, 0, "調整しない", "adjustment disabled"),
    MakeChoice(38, 1, 0, "調整開始", "adjustment started"),
    // 16: C26 CPL transmission rate and code
    MakeChoice(16, 0, 0, "9600bps  偶数ﾊﾟﾘﾃｨ  1ｽﾄｯﾌﾟ", "9600bps, even parity, 1stop bit"),
    MakeChoice(16, 1, 0, "9600bps  ﾊﾟﾘﾃｨなし  2ｽﾄｯﾌﾟ", "9600bps, no parity, 2stop bit"),
    MakeChoice(16, 2, 0, "4800bps  偶数ﾊﾟﾘﾃｨ  1ｽﾄｯﾌﾟ", "4800bps, even parity, 1stop bit"),
    MakeChoice(16, 3, 0, "4800bps  ﾊﾟﾘﾃｨなし  2ｽﾄｯﾌﾟ", "4800bps, no parity, 2stop bit"),
    // 17: C27 CPL write enable/prevent
    MakeChoice(17, 0, 0, "書込み許可", "write-enable"),
    MakeChoice(17, 1, 0, "書込み禁止", "write-prevent"),
    // 18: IN01 input used
    MakeChoice(18, 0, 0, "使用しない", "not used"),
    MakeChoice(18, 1, 0, "使用する", "used"),
    // 31: IN05, CAIN linearization table connection
    MakeChoice(31, 0, 0, "接続しない", "not connected"),
    MakeChoice(31, 1, 0, "折線ﾃｰﾌﾞﾙ1に接続", "connected to linearization table 1"),
    MakeChoice(31, 2, 0, "折線ﾃｰﾌﾞﾙ2に接続", "connected to linearization table 2"),
    MakeChoice(31, 3, 0, "折線ﾃｰﾌﾞﾙ3に接続", "connected to linearization table 3"),
    // 19: IN06 temperature compensation input
    MakeChoice(19, 0, 0, "温度補正しない", "temp. not compensated         "),
    MakeChoice(19, 1, 0, "入力1で温度補正", "temp. compensated with input 1"),
    MakeChoice(19, 2, 0, "入力2で温度補正", "temp. compensated with input 2"),
    MakeChoice(19, 3, 0, "入力3で温度補正", "temp. compensated with input 3"),
    // 21: IN09 pressure compensation input
    MakeChoice(21, 0, 0, "圧力補正しない", "pressure not compensated         "),
    MakeChoice(21, 1, 0, "入力1で圧力補正", "pressure compensated with input 1"),
    MakeChoice(21, 2, 0, "入力2で圧力補正", "pressure compensated with input 2"),
    MakeChoice(21, 3, 0, "入力3で圧力補正", "pressure compensated with input 3"),
    // 22: IN10 pressure unit
    MakeChoice(22, 0, 0, "MPa", "MPa     "),
    MakeChoice(22, 1, 0, "kPa", "kPa     "),
    MakeChoice(22, 2, 0, "Pa", "Pa     "),
    MakeChoice(22, 3, 0, "使用しないでください", "kgf/cm2"),
    MakeChoice(22, 4, 0, "使用しないでください", "mmH2O"),
    // 23: IN12 square-root extraction
    MakeChoice(23, 0, 0, "開平演算しない", "square-root extraction not performed"),
    MakeChoice(23, 1, 0, "開平演算する", "square-root extraction computation performed"),
    // 24: IN15 input failure diagnosis
    MakeChoice(24, 0, 0, "診断しない", "diagnostics not performed"),
    MakeChoice(24, 1, 0, "診断する", "diagnostics performed"),
    // 25: PID.TP PID computation method
    MakeChoice(25, 0, 0, "通常PID", "normal PID"),
    MakeChoice(25, 1, 0, "微分先行型PID", "derivative-based PID"),
    // 26: ACT control action
    MakeChoice(26, 0, 0, "逆動作", "reverse operation"),
    MakeChoice(26, 1, 0, "正動作", "normal operation"),
    // 27: PV-TR PV tracking
    MakeChoice(27, 0, 0, "PVﾄﾗｯｷﾝｸﾞ使用しない", "PV tracking not used"),
    MakeChoice(27, 1, 0, "PVﾄﾗｯｷﾝｸﾞ使用する", "PV tracking used"),
    // 28: RPID PID initialization method
    MakeChoice(28, 0, 0, "自動判別で初期化", "initialization automatically detected"),
    MakeChoice(28, 1, 0, "LSP変更時に初期化", "initialized at LSP changes"),
    MakeChoice(28, 2, 0, "初期化しない", "not initialized"),
    // 29: ST smart tuning method
    MakeChoice(29, 0, 0, "ｽﾏｰﾄﾁｭｰﾆﾝｸﾞしない", "smart tuning not performed"),
    MakeChoice(29, 1, 0, "ﾌﾞﾚｰｷ値固定でｵｰﾊﾞｰｼｭｰﾄ抑制",
               "overshooting suppressed by fixing brake values"),
    MakeChoice(29, 2, 0, "ﾌﾞﾚｰｷ値常時ﾁｪｯｸでｵｰﾊﾞｰｼｭｰﾄ抑制",
               "overshooting suppressed by constant checking of brake values"),
    // 30: 2PID two degrees of freedom
    MakeChoice(30, 0, 0, "2自由度使用しない", "2 degrees of freedom not used"),
    MakeChoice(30, 1, 0, "2自由度使用する", "2 degrees of freedom used"),
    // 32: FPA01..FPA20 flag-format variable parameters
    MakeChoice(32, 0, 0, "OFF", "OFF"),
    MakeChoice(32, 1, 0, "ON", "ON"),
    // 33: UF.SET UF key basic registration
    MakeChoice(33, 0, 0, "設定項目として割付け", "assigned as setting items"),
    MakeChoice(33, 1, 0, "ﾕｰｻﾞｽｲｯﾁとして使用", "used as user switch"),
    // 34: SEL setting transition selection
    MakeChoice(34, 0, 0, "ﾌﾟﾛﾃｸﾄのみ設定可", "protect only made available"),
    MakeChoice(34, 1, 0, "制御演算ﾃﾞｰﾀ、PIDﾊﾟﾗﾒｰﾀ、可変ﾊﾟﾗﾒｰﾀ、工業単位ﾊﾟﾗﾒｰﾀ、ﾌﾟﾛﾃｸﾄ設定可",
               "control computational data,PID parameters,variable parameters,engineering unit "
               "parameters and protect made available"),
    MakeChoice(34, 2, 0, "折線ﾃｰﾌﾞﾙﾃﾞｰﾀ、PTBﾃｰﾌﾞﾙﾃﾞｰﾀ、TTBﾃｰﾌﾞﾙﾃﾞｰﾀ、ﾌﾟﾛﾃｸﾄ設定可",
               "linearization table data,PTB table data,TTB table data and protect made "
               "available"),
    MakeChoice(34, 3, 0,
               "ｾｯﾄｱｯﾌﾟﾃﾞｰﾀ、入力処理ﾃﾞｰﾀ、UFｷｰ処理ﾃﾞｰﾀ、ﾃﾞｼﾞﾀﾙ入力処理ﾃﾞｰﾀ、IDﾃﾞｰﾀ、ﾌﾟﾛﾃｸﾄ設定可",
               "setup data,input processing data,UF key processing data,digital input processing "
               "data,ID data and protect made available"),
    MakeChoice(34, 4, 0, "演算ﾕﾆｯﾄﾓﾆﾀ、入出力信号ﾓﾆﾀ、ﾌﾟﾛﾃｸﾄ設定可",
               "computational unit monitor,input/output signal monitor and protect made "
               "available"),
    MakeChoice(34, 5, 0, "全項目設定可", "all items made available"),
    // 35: Loc keylock
    MakeChoice(35, 0, 0, "ｷｰﾛｯｸ無効", "keylock disabled"),
    MakeChoice(35, 1, 0, "ｷｰﾛｯｸ有効", "keylock enabled"),
};

// Lists 39, 40, 41: the connection sources of TRD.01..03, AO1..AO3 and DO1..DO8. Their headers
// and signal names read the same in both languages.

struct Signal {
    int code;
    const char* name;
};

constexpr Signal kPidSignals[] = {
    {9001, "SP1"},    {9002, "PV1"},   {9003, "DEV1"}, {9004, "PB1"},  {5010, "RATIO1"},
    {5011, "BIAS1"},  {9011, "SP2"},   {9012, "PV2"},  {9013, "DEV2"}, {9014, "PB2"},
    {5110, "RATIO2"}, {5111, "BIAS2"}, {3009, "MV"},   {8004, "MFB"},
};

constexpr Signal kAnalogInputSignals[] = {
    {9111, "AI1"}, {9112, "AI2"}, {9113, "AI3"}, {9101, "AIR1"}, {9102, "AIR2"}, {9103, "AIR3"},
};

constexpr Signal kAnalogOutputSignals[] = {
    {8001, "AO1"},
    {8002, "AO2"},
    {8003, "AO3"},
};

constexpr Signal kModeAlarmSwitchSignals[] = {
    {9301, "IM"},    {9304, "AUT"},    {9302, "MAN"},    {9305, "CAS"},   {9303, "FLW"},
    {9311, "IMCHG"}, {9314, "ACHG"},   {9312, "MCHG"},   {9315, "CCHG"},  {9313, "FCHG"},
    {9321, "MDCHG"}, {9603, "RESTRT"}, {9322, "AT1"},    {9323, "AT2"},   {9907, "MFBES"},
    {9912, "MFBAT"}, {9401, "ALMD1"},  {9402, "ALML1"},  {9403, "ALMH1"}, {9411, "ALMD2"},
    {9412, "ALML2"}, {9413, "ALMH2"},  {9902, "COMERR"}, {9601, "SENS"},  {9602, "COVF"},
    {9903, "OVLD"},  {9914, "MEMERR"}, {9913, "UF1KY"},  {9910, "UF2KY"}, {9905, "AKY"},
    {9904, "MKY"},   {9906, "CKY"},    {9911, "ATKY"},
};

using SignalName = FixedText<8>;

// prefix + 1..N (zero-padded to `width`) + suffix: UNIT1, PPA01, DI01CG, ...
template <std::size_t N>
constexpr std::array<SignalName, N> NumberedNames(std::string_view prefix, int width,
                                                  std::string_view suffix = {})
{
    std::array<SignalName, N> names{};
    for (std::size_t i = 0; i < N; ++i)
        names[i].append(prefix).appendNumber(static_cast<int>(i) + 1, width).append(suffix);
    return names;
}

constexpr auto kUnitNames = NumberedNames<50>("UNIT", 1);                   // codes 1..50
constexpr auto kPercentParameterNames = NumberedNames<40>("PPA", 2);        // codes 7001..7040
constexpr auto kFlagParameterNames = NumberedNames<20>("FPA", 2);           // codes 9701..9720
constexpr auto kDigitalInputNames = NumberedNames<12>("DI", 2);             // codes 9501..9512
constexpr auto kDigitalInputChangeNames = NumberedNames<12>("DI", 2, "CG"); // codes 9551..9562

constexpr const char* kTrendSourceHeaders[] = {
    "PID CONTROL PARAMETERS  ",
    "ANALOG INPUT  ",
    "ANALOG OUTPUT  ",
    "COMP. UNIT OUTPUT DATA  ",
};

constexpr const char* kAnalogOutputSourceHeaders[] = {
    "PID CONTROL PARAMETERS  ",
    "ANALOG INPUT  ",
    "COMP. UNIT OUTPUT DATA  ",
    "VARIABLE PARAMETER (% FORMAT)  ",
};

constexpr const char* kDigitalOutputSourceHeaders[] = {
    "CONTROLLER MODE/ALARM/SWITCH  ",
    "DIGITAL INPUT  ",
    "COMP. UNIT OUTPUT DATA  ",
    "VARIABLE PARAMETER (F FORMAT)  ",
};

constexpr const char* kCancelConnectionJa = "接続解除";

// Fills the table front to back; running over or stopping short of its size does not compile.
class TableBuilder {
public:
    using Table = std::array<ChoiceEntry, kChoiceEntryCount>;

    constexpr void add(const ChoiceEntry& entry)
    {
        if (m_size == m_table.size())
            throw "choice table overfilled";
        m_table[m_size++] = entry;
    }

    constexpr void add(std::span<const ChoiceEntry> entries)
    {
        for (const ChoiceEntry& entry : entries)
            add(entry);
    }

    constexpr void addHeaders(int list, std::span<const char* const> texts)
    {
        for (const char* text : texts)
            add(MakeChoice(list, kHeader, 0, text, text));
    }

    // Range codes from `firstCode` on; the English texts are literals or composed ones.
    template <typename Text, std::size_t N>
    constexpr void addRanges(int submenu, int firstCode, const std::array<Text, N>& en,
                             const std::array<RangeText, N>& ja)
    {
        for (std::size_t i = 0; i < N; ++i)
            add(MakeChoice(6, firstCode + static_cast<int>(i), submenu, ja[i].data,
                           ViewOf(en[i]).data()));
    }

    constexpr void addSignals(int list, int submenu, std::span<const Signal> signals)
    {
        for (const Signal& signal : signals)
            add(MakeChoice(list, signal.code, submenu, signal.name, signal.name));
    }

    template <std::size_t N>
    constexpr void addNumbered(int list, int submenu, int firstCode,
                               const std::array<SignalName, N>& names)
    {
        for (std::size_t i = 0; i < N; ++i)
            add(MakeChoice(list, firstCode + static_cast<int>(i), submenu, names[i].data,
                           names[i].data));
    }

    constexpr Table finish() const
    {
        if (m_size != m_table.size())
            throw "choice table not filled";
        return m_table;
    }

private:
    Table m_table{};
    std::size_t m_size = 0;
};

constexpr std::array<ChoiceEntry, kChoiceEntryCount> kTable = [] {
    TableBuilder t;
    t.add(kListsBeforeRanges);

    t.add(kRangeHeaders);
    t.addRanges(1, 0, kThermocoupleRanges, kThermocoupleRangesJa);
    t.addRanges(2, 32, kPt100Ranges, kPt100RangesJa);
    t.addRanges(2, 48, kJPt100Ranges, kJPt100RangesJa);
    t.addRanges(3, 64, kLinearRanges, kLinearRangesJa);

    t.add(kListsAfterRanges);

    t.addHeaders(39, kTrendSourceHeaders);
    t.addSignals(39, 1, kPidSignals);
    t.addSignals(39, 2, kAnalogInputSignals);
    t.addSignals(39, 3, kAnalogOutputSignals);
    t.addNumbered(39, 4, 1, kUnitNames);
    t.add(MakeChoice(39, 0, 0, kCancelConnectionJa, "CANCEL CONNECTION  "));

    t.addHeaders(40, kAnalogOutputSourceHeaders);
    t.addSignals(40, 1, kPidSignals);
    t.addSignals(40, 2, kAnalogInputSignals);
    t.addNumbered(40, 3, 1, kUnitNames);
    t.addNumbered(40, 4, 7001, kPercentParameterNames);
    t.add(MakeChoice(40, 0, 0, kCancelConnectionJa, "CANCEL CONNECTION"));

    t.addHeaders(41, kDigitalOutputSourceHeaders);
    t.addSignals(41, 1, kModeAlarmSwitchSignals);
    t.addNumbered(41, 2, 9501, kDigitalInputNames);
    t.addNumbered(41, 2, 9551, kDigitalInputChangeNames);
    t.addNumbered(41, 3, 1, kUnitNames);
    t.addNumbered(41, 4, 9701, kFlagParameterNames);
    t.add(MakeChoice(41, 0, 0, kCancelConnectionJa, "CANCEL CONNECTION"));

    return t.finish();
}();

// The run of `list` in the table; lists are contiguous (checked below).
constexpr std::span<const ChoiceEntry> ListRun(int list)
{
    const auto first = std::find_if(kTable.begin(), kTable.end(),
                                    [list](const ChoiceEntry& e) { return e.list == list; });
    const auto last =
        std::find_if(first, kTable.end(), [list](const ChoiceEntry& e) { return e.list != list; });
    return {first, last};
}

// Where the run of each list number lies in the table, found once: the value menus ask for a
// run for every cell of the data sheet.
struct RunPlace {
    std::size_t first = 0;
    std::size_t size = 0;
};

constexpr int kListLimit = [] {
    int last = 0;
    for (const ChoiceEntry& e : kTable)
        last = std::max(last, int(e.list));
    return last + 1;
}();

constexpr std::array<RunPlace, kListLimit> kRuns = [] {
    std::array<RunPlace, kListLimit> runs{};
    for (int list = 0; list < kListLimit; ++list) {
        const std::span<const ChoiceEntry> run = ListRun(list);
        runs[std::size_t(list)] = {std::size_t(run.data() - kTable.data()), run.size()};
    }
    return runs;
}();

std::span<const ChoiceEntry> RunOf(int list)
{
    if (list < 0 || list >= kListLimit)
        return {};
    const RunPlace& place = kRuns[std::size_t(list)];
    return std::span<const ChoiceEntry>(kTable).subspan(place.first, place.size);
}

// ---- Shape checks ----

struct ListShape {
    int list;
    int entries;
    int headers;
};

constexpr ListShape kShape[] = {
    {1, 5, 0},    {2, 4, 0},    {3, 4, 0},  {4, 2, 0},  {5, 3, 0},  {6, 51, 3}, {7, 2, 0},
    {8, 2, 0},    {9, 2, 0},    {10, 2, 0}, {37, 3, 0}, {13, 5, 0}, {14, 7, 0}, {15, 3, 0},
    {38, 2, 0},   {16, 4, 0},   {17, 2, 0}, {18, 2, 0}, {31, 4, 0}, {19, 4, 0}, {21, 4, 0},
    {22, 5, 0},   {23, 2, 0},   {24, 2, 0}, {25, 2, 0}, {26, 2, 0}, {27, 2, 0}, {28, 3, 0},
    {29, 3, 0},   {30, 2, 0},   {32, 2, 0}, {33, 2, 0}, {34, 6, 0}, {35, 2, 0}, {39, 78, 4},
    {40, 115, 4}, {41, 132, 4},
};

// The lists follow one another in the order above with the counts above; each list starts with
// its headers (submenu 0), and every submenu number names one of them.
constexpr bool HasShape()
{
    std::size_t at = 0;
    for (const ListShape& shape : kShape) {
        const std::span<const ChoiceEntry> run = ListRun(shape.list);
        if (run.data() != kTable.data() + at || run.size() != std::size_t(shape.entries))
            return false;
        for (std::size_t i = 0; i < run.size(); ++i) {
            const bool header = i < std::size_t(shape.headers);
            if (run[i].isHeader() != header || run[i].submenu() > (header ? 0 : shape.headers))
                return false;
        }
        at += run.size();
    }
    return at == kTable.size();
}

constexpr std::size_t CountIn(int list, int submenu)
{
    return static_cast<std::size_t>(
        std::count_if(kTable.begin(), kTable.end(), [=](const ChoiceEntry& e) {
            return e.list == list && !e.isHeader() && e.submenu() == submenu;
        }));
}

// Every row carries a list number and both texts.
constexpr bool AllFilled()
{
    return std::all_of(kTable.begin(), kTable.end(), [](const ChoiceEntry& e) {
        return e.list > 0 && e.ja != nullptr && e.ja[0] != '\0' && e.en != nullptr &&
               e.en[0] != '\0';
    });
}

static_assert(AllFilled());
static_assert(HasShape()); // the per-list counts add up to all 477 rows
// List 6: 20 thermocouple, 2 x 9 resistance-thermometer and 10 linear ranges under 3 headers.
static_assert(CountIn(6, 0) == 0 && CountIn(6, 1) == 20 && CountIn(6, 2) == 18 &&
              CountIn(6, 3) == 10);

} // namespace

std::span<const ChoiceEntry> ChoiceTable()
{
    return kTable;
}

const ChoiceEntry* TextOf(int list, int value)
{
    for (const ChoiceEntry& entry : RunOf(list)) {
        if (entry.value() == value)
            return &entry;
    }
    return nullptr;
}

std::span<const ChoiceEntry> EntriesOf(int list)
{
    return RunOf(list);
}

} // namespace vk6
