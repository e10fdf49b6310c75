// The parameter catalogue and the category table.
//
// Categories 1..4 and 13..18 are written out row by row (rows that repeat per instance are written
// once); categories 5..12 are regular and are generated. Device addresses and storage offsets are
// not written anywhere: they are derived while the catalogue is built, by the running position
// inside each category, and checked against the known category starts below.

#include "model/FixedText.h"
#include "model/ParameterCatalogue.h"

#include <array>
#include <string_view>

namespace vk6 {
namespace {

// One row of a category as it is written in the tables below.
struct Row {
    // When the code, en or ja arguments of Builder::add or place are not null, they replace these
    // row texts for that one entry.
    const char* code;
    const char* en;
    const char* ja;
    int32_t min;
    int32_t max;
    int32_t decimals;
    int32_t def;
    // Members from unit on have defaults, so a row that stops after def is a signed word with no
    // unit, list, applicability rule, range rule, decimal source or after-edit step. To set a
    // later member, a row must give every earlier one, as the {..., 0, 0, 0, 0, StorageUnsigned}
    // rows do.
    int32_t unit = UnitNone;
    // Choice list number. ValueText shows "value: text" when this list has a text for the stored
    // value, and the bare number otherwise.
    int32_t list = 0;
    // Applicability rule that Applicability() evaluates against the image; 0 gives Editable and 1
    // gives NotApplicable.
    int32_t appl = 0;
    // Range rule that Range() evaluates at edit time. 0 keeps min..max; other rules take their
    // limits from other stored values.
    int32_t rangeKind = 0;
    // Where Decimals() takes the decimal count from. 0 uses decimals; other values read IN02 of
    // some input group.
    int32_t decimalSource = 0;
    // Storage type. Builder::add gives StorageFloat rows four bytes of the parameter area and
    // every other type two.
    int32_t type = StorageSigned;
    // Step that AfterStore runs once SetFromText or TakeStoredValue has stored a value.
    int32_t afterEdit = AfterEditNone;
};

// One-letter unit aliases that keep the rows below on one line.
constexpr int32_t P = UnitPercent;
constexpr int32_t S = UnitSeconds;
constexpr int32_t U = UnitEngineering;

// ---- Category 1, SETUP DATA ---------------------------------------------------------------------
// code, English, Japanese, min, max, decimals, default, unit, list, appl., range kind, dec. source,
// storage type, after-edit
constexpr Row kSetup[] = {
    {"C01", "ADMINISTRATION NO.", "管理番号", 0, 30000, 0, 0},
    {"C02", "COMPUTATION PROCESSING CYCLE", "演算周期", 1, 5, 0, 1, 0, 1},
    {"C03", "CONTROL TYPE", "コントロールタイプ", 0, 3, 0, 0, 0, 2},
    {"C04", "IM MODE TRANSITION SETTING", "ＩＭモード移行設定", 0, 3, 0, 0, 0, 3},
    {"C05", "STARTUP METHOD", "起動方法", 0, 1, 0, 0, 0, 4},
    {"C06", "PRESET MODE", "プリセットモード", 0, 2, 0, 0, 0, 5, 0, 8},
    {"C07", "PRESET OUTPUT", "プリセット出力", -100, 1100, 1, 0, P},
    {"C08", "PRESET LSP1", "プリセットＬＳＰ１", 0, 1000, 1, 0, P},
    {"C09", "PRESET LSP2", "プリセットＬＳＰ２", 0, 1000, 1, 0, P},
    {"C10", "INPUT 1 RANGE TYPE", "入力レンジ１種類", 0, 73, 0, 0, 0, 6, 0, 0, 0, StorageSigned,
     AfterEditInput1Range},
    {"C11", "INPUT 1 TEMP. UNIT", "入力１温度単位", 0, 1, 0, 0, 0, 7, 11, 0, 0, StorageSigned,
     AfterEditInput1Range},
    {"C12", "INPUT 1 CONTACT COMP.", "入力１冷接点補償", 0, 1, 0, 0, 0, 8, 12},
    {"C13", "OPE-IN 1 DURING LINE BREAK", "入力１断線時ＯＰＥ－ＩＮ", 0, 1, 0, 0, 0, 9, 13},
    {"C14", "INPUT 2 RANGE TYPE", "入力レンジ２種類", 0, 1, 0, 0, 0, 10},
    {"C15", "LSP1 SETTING METHOD", "ＬＳＰ１設定方法", 0, 2, 0, 0, 0, 37},
    {"C16", "LSP2 SETTING METHOD", "ＬＳＰ２設定方法", 0, 2, 0, 0, 0, 37},
    {"C17", "PV/AI DISPLAY SELECTION", "ＰＶ／ＡＩ表示選択", 0, 4, 0, 0, 0, 13},
    {"C18", "AUTO-TUNING METHOD SELECTION", "オートチューニング方式選択", 0, 6, 0, 0, 0, 14},
    {"C19", "MOTOR CONTROL METHOD SELECT.", "モータ制御方法選択", 0, 2, 0, 0, 0, 15, 2},
    {"C20", "AUTOMATIC MOTOR OPENING ADJ.", "モータ開度自動調整", 0, 1, 0, 0, 0, 38, 15},
    {"C21", "MOTOR ADJ. COMPLETELY CLOSED", "モータ調整全閉値", 0, 10000, 0, 1000, 0, 0, 3, 5},
    {"C22", "MOTOR ADJ. COMPLETELY OPEN", "モータ調整全開値", 0, 10000, 0, 9000, 0, 0, 3, 4},
    {"C23", "MOTOR ADJ. COMPL. O-TO-C. T", "モータ全開全閉時間", 50, 2400, 1, 300, S, 0, 2},
    {"C24", "POSITION PROP CTRL D-ZONE", "位置比例制御不感帯", 5, 250, 1, 50, P, 0, 2},
    {"C25", "CPL COMMUNICATIONS ADDRESS", "ＣＰＬ通信アドレス", 0, 127, 0, 0, 0, 0, 4},
    {"C26", "CPL TRANSMISSION RATE, CODE", "ＣＰＬ伝送速度・コード", 0, 3, 0, 0, 0, 16, 4},
    {"C27", "CPL TRANSMISSION WR. EN/PREV.", "ＣＰＬ伝送書込み許可／禁止", 0, 1, 0, 0, 0, 17, 4},
    {"C28", "[UNUSED]", "［未使用］", 1, 60, 0, 10, 0, 0, 1},
    {"C29", "[UNUSED]", "［未使用］", 0, 1, 0, 0, 0, 0, 1},
    {"C30", "[UNUSED]", "［未使用］", 2, 22, 0, 15, 0, 0, 1},
    {"C31", "[EXPANSION SETTING]", "［拡張用設定］", 0, 1, 0, 0, 0, 0, 1},
    {"C32", "[SPECIAL FUNCTION]", "［特殊機能］", 0, 255, 0, 0, 0, 0, 1},
    {"C33", "[SPECIAL FUNCTION]", "［特殊機能］", -19999, 32000, 3, 0, 0, 0, 1},
};

// ---- Category 2, INPUT PROCESSING DATA (6 input groups) -----------------------------------------
// Written for input group 1; InputRow() applies what differs for the other groups.
constexpr Row kInput[] = {
    {"IN01", "INPUT", "入力使用", 0, 1, 0, 0, 0, 18},
    {"IN02", "EU DISPLAY DECIMAL P-P", "工業単位値表示  小数点位置", 0, 4, 0, 1, 0, 0, 5},
    {"IN03", "EU DISPLAY LOW LIMIT 0%", "工業単位値表示  下限値０％", -19999, 26000, 0, 0, U, 0, 5,
     0, 1},
    {"IN04", "EU DISPLAY HIGH LIMIT 100%", "工業単位値表示  上限値１００％", -19999, 26000, 0,
     12000, U, 0, 5, 0, 1},
    {"IN05", "LINEARIZATION TABLE", "折線テーブル", 0, 3, 0, 0, 0, 31, 5},
    {"IN06", "TEMPERATURE COMP. INPUT", "温度補正入力", 0, 3, 0, 0, 0, 19, 5, 11},
    {"IN07", "TEMP. COMP. TEMP. UNIT", "温度補正温度単位", 0, 1, 0, 0, 0, 7, 5},
    {"IN08", "TEMP. COMP. DESIGN TEMP.", "温度補正設計温度", -19999, 26000, 0, 0, U, 0, 5, 0, 4},
    {"IN09", "PRESSURE COMP. INPUT", "圧力補正入力", 0, 3, 0, 0, 0, 21, 5, 11},
    {"IN10", "PRESSURE COMP. PRESSURE UNIT", "圧力補正圧力単位", 0, 4, 0, 0, 0, 22, 5},
    {"IN11", "PRESS. COMP. DESIGN PRESS.", "圧力補正設計圧力", -19999, 26000, 0, 0, U, 0, 5, 0, 5},
    {"IN12", "SQUARE-ROOT EXTRACTION COMPT.", "開平演算", 0, 1, 0, 0, 0, 23, 5},
    {"IN13", "SQUARE-ROOT EXTRACTION DV", "開平演算ドロップアウト", 0, 1000, 1, 0, P, 0, 5},
    {"IN14", "DIGITAL FILTER", "デジタルフィルタ", 0, 1200, 1, 0, S, 0, 5},
    {"IN15", "INPUT FAILURE DIAGNOSIS", "入力異常診断", 0, 1, 0, 0, 0, 24, 5},
};

// Input groups differ in defaults and applicability: group 1 carries the input-1 range (IN02 = 1,
// IN04 = 12000); items IN02..IN04 use rule 5 for group 1 and rule 6 for the others; items IN05..
// IN15 use rule 5, 6, 6, 1, 1, 1 for groups 1..6; groups 4..6 have no linearization list and no
// "not itself" range on the compensation inputs.
constexpr Row InputRow(int item, int group)
{
    // item is 1-based. The group-1 row is copied, then patched for the other groups.
    Row row = kInput[item - 1];
    // IN01 is written the same for every group, so it keeps rule 0 and list 18 everywhere.
    if (group == 1 || item == 1)
        return row;
    if (item == 2)
        row.def = 0;
    if (item == 4)
        row.def = 10000;
    // Example: group 2 item 3 gets rule 6, group 3 item 10 gets rule 6, and group 4 item 7 gets
    // rule 1, which makes it never applicable.
    row.appl = (item <= 4 || group <= 3) ? 6 : 1;
    if (group >= 4) {
        // With the list cleared, LINEARIZATION TABLE shows a bare number in groups 4..6.
        if (item == 5)
            row.list = 0;
        // Without range rule 11, the compensation inputs of groups 4..6 may name their own group,
        // while in groups 1..3 SetFromText refuses that value.
        if (item == 6 || item == 9)
            row.rangeKind = 0;
    }
    return row;
}

// ---- Category 3, CONTROL COMPUTATIONAL DATA (2 PID controls, identical) -------------------------
constexpr Row kControl[] = {
    {"PID.TP", "PID COMPUTATION METHOD", "ＰＩＤ演算方式", 0, 1, 0, 0, 0, 25},
    {"PID.NO", "PID GROUP SPECIFICATION", "ＰＩＤ組指定", 0, 7, 0, 0},
    {"   ACT", "CONTROL", "制御動作", 0, 1, 0, 0, 0, 26},
    {" PV-IN", "EUNIT NO. SPECIFICATION", "工業単位番号指定", 1, 6, 0, 1},
    {" PV-TR", "PV TRACKING", "ＰＶトラッキング", 0, 1, 0, 0, 0, 27},
    {"    RA", "RATIO", "比率", -9999, 9999, 1, 1000, P},
    {"  BIAS", "BIAS", "バイアス", -9999, 9999, 1, 0, P},
    {"DEV.AL", "DEVIATION ALARM", "偏差警報", 0, 1000, 1, 100, P},
    {"PVL.AL", "PV ALARM LOW LIMIT", "ＰＶ下限警報", -100, 1100, 1, 0, P},
    {"PVH.AL", "PV ALARM HIGH LIMIT", "ＰＶ上限警報", -100, 1100, 1, 1000, P},
    {"AL.HYS", "ALARM HYSTERESIS", "警報ヒステリシス", 0, 1000, 1, 10, P},
    {"  IOUT", "PID COMPT. INITIAL CV", "ＰＩＤ演算初期出力", 0, 1000, 1, 0, P},
    {"  RPID", "PID COMPT. INITIALIZE METHOD", "ＰＩＤ演算初期化方法", 0, 2, 0, 0, 0, 28},
    {"    ST", "SMART TUNING METHOD", "スマートチューニング方式", 0, 2, 0, 0, 0, 29, 7},
    {"  2PID", "PID WITH 2-DEG. OF FREEDOM", "２自由度ＰＩＤ", 0, 1, 0, 0, 0, 30, 7},
};

// ---- Category 4, PID PARAMETERS (8 PID groups, identical) ---------------------------------------
constexpr Row kPid[] = {
    {"   P", "PROPORTIONAL BAND", "比例帯", 1, 9999, 1, 1000, P},
    {"   I", "INTEGRAL TIME", "積分時間", 0, 60000, 1, 0, S, 0, 0, 0, 0, StorageUnsigned},
    {"   D", "DERIVATIVE TIME", "微分時間", 0, 60000, 1, 0, S, 0, 0, 0, 0, StorageUnsigned},
    {"  RL", "INTEGRAL LOW LIMIT", "積分下限", -2000, 2000, 1, 0, P, 0, 0, 9},
    {"  RH", "INTEGRAL HIGH LIMIT", "積分上限", -2000, 2000, 1, 1000, P, 0, 0, 10},
    {" GAP", "DEAD BAND", "不感帯", 0, 1000, 1, 0, P},
    {" OTL", "OUTPUT DEVIATION RATE-L", "出力変化率制限", 0, 1000, 1, 1000, P},
    {"  RE", "MANUAL RESET", "マニュアルリセット", 0, 1000, 1, 500, P, 0, 8},
    {"  BR", "BRAKE", "ブレーキ", 0, 30, 0, 0},
    {"  DP", "DISTURBANCE SUPPR PROP BD", "外乱抑制比例帯", 1, 9999, 1, 1000, P},
    {"  DI", "DISTURBANCE SUPPR I.T", "外乱抑制積分時間", 1, 60000, 1, 1200, S, 0, 9, 0, 0,
     StorageUnsigned},
    {"  DD", "DISTURBANCE SUPPR D.T", "外乱抑制微分時間", 0, 60000, 1, 0, S, 0, 0, 0, 0,
     StorageUnsigned},
};

// ---- Numbered texts of the regular categories ---------------------------------------------------
using Text = FixedText<64>;

// prefix + number (zero-padded to width; full-width digits when wide) + suffix, for
// first..first+N-1.
template <int N>
constexpr std::array<Text, N> Numbered(std::string_view prefix, int first, int width = 1,
                                       std::string_view suffix = "", bool wide = false)
{
    std::array<Text, N> out{};
    // Example: Numbered<16>("TL.A", 1, 2) yields TL.A01 through TL.A16, and a width of 1 prints
    // numbers unpadded.
    for (int k = 0; k < N; ++k) {
        out[k].append(prefix);
        // Only Japanese texts pass wide = true.
        if (wide)
            out[k].appendWideNumber(first + k);
        else
            out[k].appendNumber(first + k, width);
        out[k].append(suffix);
    }
    return out;
}

// Codes of the linearization (TL), PTB (PT) and TTB (TT) tables: X points A01..A16, Y points
// B01..B16.
constexpr auto kTlA = Numbered<16>("TL.A", 1, 2);
// The A codes cover items 1..16 of each table and the B codes items 17..32; AddTable pairs each
// code with the shared X and Y point names.
constexpr auto kTlB = Numbered<16>("TL.B", 1, 2);
constexpr auto kPtA = Numbered<16>("PT.A", 1, 2);
constexpr auto kPtB = Numbered<16>("PT.B", 1, 2);
constexpr auto kTtA = Numbered<16>("TT.A", 1, 2);
constexpr auto kTtB = Numbered<16>("TT.B", 1, 2);
constexpr auto kXPointEn = Numbered<16>("X axis point A", 1, 2);
constexpr auto kYPointEn = Numbered<16>("Y axis point B", 1, 2);
// All three table kinds share these English and Japanese point names; only the codes differ.
constexpr auto kXPointJa = Numbered<16>("X軸折点A", 1, 2);
constexpr auto kYPointJa = Numbered<16>("Y軸折点B", 1, 2);

// Codes are padded to two digits (PPA01..PPA40), while the English and Japanese names end in plain
// numbers 1..40.
constexpr auto kPpaCode = Numbered<40>("PPA", 1, 2);
constexpr auto kPpaEn = Numbered<40>("Variable parameter (% format) ", 1);
constexpr auto kPpaJa = Numbered<40>("可変パラメータ(％形)", 1);
constexpr auto kTpaCode = Numbered<10>("TPA", 1, 2);
constexpr auto kTpaEn = Numbered<10>("Variable parameter (time format) ", 1);
constexpr auto kTpaJa = Numbered<10>("可変パラメータ(時間形)", 1);
constexpr auto kFpaCode = Numbered<20>("FPA", 1, 2);
constexpr auto kFpaEn = Numbered<20>("Variable parameter (flag format) ", 1);
constexpr auto kFpaJa = Numbered<20>("可変パラメータ(ﾌﾗｸﾞ形)", 1);
constexpr auto kIpaCode = Numbered<10>("IPA", 1, 2);
constexpr auto kIpaEn = Numbered<10>("Variable parameter (index format) ", 1);
constexpr auto kIpaJa = Numbered<10>("可変パラメータ(ｲﾝﾃﾞｯｸｽ形)", 1);
// Engineering unit codes count from 0: EP1-0..EP1-7 become items 1..8 of category 12, and
// EP2-0..EP2-7 become items 9..16.
constexpr auto kEp1Code = Numbered<8>("EP1-", 0);
constexpr auto kEp2Code = Numbered<8>("EP2-", 0);
constexpr auto kEp1En = Numbered<8>("Engineering unit parameter 1-", 0);
constexpr auto kEp2En = Numbered<8>("Engineering unit parameter 2-", 0);
constexpr auto kEp1Ja = Numbered<8>("工業単位パラメータ1-", 0);
constexpr auto kEp2Ja = Numbered<8>("工業単位パラメータ2-", 0);

// Category 13: the eight assignment items of each UF key.
constexpr auto kUfCode = Numbered<8>("UF-", 1, 2);
// The UF1 and UF2 items share the codes UF-01..UF-08 and differ only in their names.
constexpr auto kUf1En = Numbered<8>("UF1KEY ASSIGNMENT ITEM ", 1);
constexpr auto kUf2En = Numbered<8>("UF2KEY ASSIGNMENT ITEM ", 1);
// The Japanese name of item k ends in k as a full-width number.
constexpr auto kUf1Ja = Numbered<8>("ＵＦ１割付け内容", 1, 1, "", true);
constexpr auto kUf2Ja = Numbered<8>("ＵＦ２割付け内容", 1, 1, "", true);

// Category 14: start point and count of the six digital-input programs.
constexpr auto kDiTopEn = Numbered<6>("DI PRO-", 1, 1, " S.PT");
constexpr auto kDiNbrEn = Numbered<6>("DI PRO-", 1, 1, " NO.");
constexpr auto kDiTopJa = Numbered<6>("ﾃﾞｼﾞﾀﾙ入力処理", 1, 1, "始点", true);
constexpr auto kDiNbrJa = Numbered<6>("ﾃﾞｼﾞﾀﾙ入力処理", 1, 1, "個数", true);

// Category 17: the three trend assignments.
constexpr auto kTrdCode = Numbered<3>("TRD.", 1, 2);
// TRD.01..TRD.03 become items 1..3 of category 17, which IsMenuOnly marks as menu-only.
constexpr auto kTrdEn = Numbered<3>("TREND ", 1, 1, " ASSIGN");
constexpr auto kTrdJa = Numbered<3>("トレンド", 1, 1, "割付", true);

// Category 18: analog and digital output sources.
constexpr auto kAoCode = Numbered<3>("AO", 1);
// AO1..AO3 name items 1..3 of category 18 and DO1..DO8 name items 4..11; these codes have no zero
// padding.
constexpr auto kAoEn = Numbered<3>("ANALOG OUTPUT", 1);
constexpr auto kAoJa = Numbered<3>("アナログ出力", 1);
constexpr auto kDoCode = Numbered<8>("DO", 1);
constexpr auto kDoEn = Numbered<8>("DIGITAL OUTPUT", 1);
constexpr auto kDoJa = Numbered<8>("デジタル出力", 1);

// ---- Categories 15 and 16 -----------------------------------------------------------------------
constexpr Row kId[] = {
    {"Id-01", "HARDWARE TYPE 1", "ハードウエアタイプ１", -32768, 32767, 0, 3076, 0, 0, 14, 0, 0,
     StorageHex},
    {"Id-02", "HARDWARE TYPE 2", "ハードウエアタイプ２", -32768, 32767, 0, 575, 0, 0, 14, 0, 0,
     StorageHex},
    {"Id-03", "ROM ID", "ＲＯＭ  ＩＤ", -32768, 32767, 0, 0, 0, 0, 14},
    {"Id-04", "ROM ITEM", "ＲＯＭ  アイテム", -32768, 32767, 0, 0, 0, 0, 14},
    {"Id-05", "ROM REVISION", "ＲＯＭ  リビジョン", -32768, 32767, 0, 0, 0, 0, 14},
};

// Item 1 of category 16, a plain word placed before the shared KEYLOCK word.
constexpr Row kProtectSel = {"SEL", "SETTING TRANSITION SELECTION", "設定遷移選択", 0, 5, 0, 0, 0,
                             34};
// All five rows share the code Loc. Their bit positions 0..4 and their mask of 1 come from the
// place call in BuildCatalogue, not from these rows.
constexpr Row kKeylock[] = {
    {"Loc", "KEYLOCK [PARA]", "キーロック [PARA]", 0, 1, 0, 0, 0, 35, 0, 0, 0, StorageBit},
    {"Loc", "KEYLOCK [CAS ]", "キーロック [CAS ]", 0, 1, 0, 0, 0, 35, 0, 0, 0, StorageBit},
    {"Loc", "KEYLOCK [AUTO]", "キーロック [AUTO]", 0, 1, 0, 0, 0, 35, 0, 0, 0, StorageBit},
    {"Loc", "KEYLOCK [MAN ]", "キーロック [MAN ]", 0, 1, 0, 0, 0, 35, 0, 0, 0, StorageBit},
    {"Loc", "KEYLOCK [ AT ]", "キーロック [ AT ]", 0, 1, 0, 0, 0, 35, 0, 0, 0, StorageBit},
};

// ---- Building -----------------------------------------------------------------------------------

constexpr int32_t kAddressBase[kCategoryCount + 1] = {0,    2001, 2101, 2201, 2301, 2501, 2701,
                                                      2901, 3101, 3201, 3301, 3401, 3501, 3601,
                                                      3701, 3801, 3901, 4801, 4901};

// Where each of categories 1..17 starts in the ParameterArea, and where category 17 ends.
constexpr int32_t kCategoryStart[kCategoryCount] = {0,    66,   246,  306,  498,  702,
                                                    958,  1214, 1374, 1394, 1434, 1454,
                                                    1518, 1554, 1578, 1588, 1592, 1600};

// Category 18 item n is stored at 1600 + 65 * n, for example item 1 at 1665 and item 11 at 2315.
// This lies outside the running offset, which ends category 17 at 1600.
constexpr int32_t kOutputTerminalBase = 1600; // output-terminal records in the ParameterArea
// Size in bytes of one output-terminal record, the same unit as the storage offsets.
constexpr int32_t kOutputTerminalSize = 65;

// Builds the catalogue in a constant evaluation. Each add derives the device address as
// kAddressBase[category] + position and the storage offset from the running byte offset, so the
// order of the add and skip calls alone fixes both. place writes an entry at an explicit address
// and offset without advancing either counter.
struct Builder {
    // Filled from index 0. By the time BuildCatalogue returns, count entries are set.
    std::array<ParameterDef, kParameterCount> defs{};
    int count = 0;
    int32_t offset = 0;   // next free byte of the parameter words
    int32_t position = 0; // running position inside the current category
    int category = 0;
    bool startsOk = true; // every category began at its known offset

    // Must be called before the first entry of each category, in rising order, because it resets
    // position and compares offset with the category's known start.
    constexpr void beginCategory(int c)
    {
        category = c;
        position = 0;
        // Category 18 is placed at explicit record offsets, so it has no start to check. A
        // mismatch fails the static_assert on startsOk: if category 4 wrote one word fewer,
        // category 5 would begin at 496 instead of 498.
        if (c <= 17 && offset != kCategoryStart[c - 1])
            startsOk = false;
    }

    // Appends one entry taking the next position and the next word(s).
    constexpr void add(const Row& r, int instance, int item, const char* code = nullptr,
                       const char* en = nullptr, const char* ja = nullptr)
    {
        // Example: the first entry of category 2 gets address 2101 and storage 66, and its
        // fifteenth gets 2115 and 94.
        place(r, instance, item, code, en, ja, kAddressBase[category] + position, offset);
        ++position;
        // A float takes two words, so the 40 category-8 floats span 160 bytes, from 1214 to 1374.
        offset += r.type == StorageFloat ? 4 : 2;
    }

    // Skips one position and one word that carry no entry.
    constexpr void skip()
    {
        // Used where a word has an address but no catalogue entry: the 17th X point of each
        // linearization table and the shared KEYLOCK word.
        ++position;
        offset += 2;
    }

    constexpr void place(const Row& r, int instance, int item, const char* code, const char* en,
                         const char* ja, int32_t address, int32_t storage, int32_t bitShift = 0,
                         int32_t bitMask = 0)
    {
        // A throw during the constant evaluation makes kBuilt ill-formed, so too many rows stop
        // the build rather than write past defs.
        if (count >= kParameterCount)
            throw "too many catalogue entries";
        // Non-null code, en and ja arguments replace the row's texts, which is how the empty texts
        // of the generated rows get filled.
        defs[count++] = ParameterDef{ja ? ja : r.ja,
                                     en ? en : r.en,
                                     code ? code : r.code,
                                     category,
                                     item,
                                     instance,
                                     address,
                                     bitShift,
                                     bitMask,
                                     storage,
                                     r.min,
                                     r.max,
                                     r.rangeKind,
                                     r.decimals,
                                     r.decimalSource,
                                     r.def,
                                     0,
                                     r.type,
                                     r.unit,
                                     r.list,
                                     r.appl,
                                     r.afterEdit};
    }
};

// The rows of the linearization, PTB and TTB tables.
constexpr Row XPoint(int k)
{
    // Point 1 defaults to -9999 and points 2..16 to 9999, with one decimal in percent.
    return {"", "", "", -9999, 9999, 1, k == 1 ? -9999 : 9999, P};
}
constexpr Row YPoint(int k, bool time)
{
    if (time)
        return {"", "", "", 0, 60000, 1, k == 1 ? 0 : 60000, S, 0, 0, 0, 0, StorageUnsigned};
    return XPoint(k);
}

// Adds one table as items 1..16 (X), 17..32 (Y) and, for linearization tables only, item 33
// (CAIN). Example: table 1 of category 5 puts X at addresses 2501..2516, skips 2517, puts Y at
// 2518..2533 and CAIN at 2534, and table 2 starts at 2535.
constexpr void AddTable(Builder& b, int table, const std::array<Text, 16>& codeA,
                        const std::array<Text, 16>& codeB, bool linearization, bool timeY)
{
    for (int k = 1; k <= 16; ++k)
        b.add(XPoint(k), table, k, codeA[k - 1].c_str(), kXPointEn[k - 1].c_str(),
              kXPointJa[k - 1].c_str());
    if (linearization)
        b.skip(); // the 17th X point has a word and an address but no entry
    for (int k = 1; k <= 16; ++k)
        b.add(YPoint(k, timeY), table, 16 + k, codeB[k - 1].c_str(), kYPointEn[k - 1].c_str(),
              kYPointJa[k - 1].c_str());
    if (linearization)
        b.add({"CAIN", "Connection number", "接続番号", 0, 3, 0, 0, 0, 31}, table, 33);
}

// Adds N entries of one row shape as instance 1, items firstItem..firstItem+N-1, each with its own
// code and names.
template <std::size_t N>
constexpr void AddNumbered(Builder& b, const Row& row, const std::array<Text, N>& code,
                           const std::array<Text, N>& en, const std::array<Text, N>& ja,
                           int firstItem = 1)
{
    for (std::size_t k = 0; k < N; ++k)
        b.add(row, 1, firstItem + static_cast<int>(k), code[k].c_str(), en[k].c_str(),
              ja[k].c_str());
}

// The calls below set the catalogue order that ShapesMatch checks: category by category, instance
// by instance, item by item. Each category must also begin at its kCategoryStart offset.
constexpr Builder BuildCatalogue()
{
    Builder b;

    b.beginCategory(1);
    // 33 entries at offsets 0..64 and addresses 2001..2033.
    for (int n = 1; n <= 33; ++n)
        b.add(kSetup[n - 1], 1, n);

    b.beginCategory(2);
    // Six groups of 15 words make 90 entries that end at offset 246, where category 3 starts.
    for (int g = 1; g <= 6; ++g)
        for (int n = 1; n <= 15; ++n)
            b.add(InputRow(n, g), g, n);

    b.beginCategory(3);
    // Both PID controls use identical rows; only the instance differs.
    for (int c = 1; c <= 2; ++c)
        for (int n = 1; n <= 15; ++n)
            b.add(kControl[n - 1], c, n);

    b.beginCategory(4);
    // Eight PID groups of 12 words take 192 bytes, so category 5 starts at 498.
    for (int g = 1; g <= 8; ++g)
        for (int n = 1; n <= 12; ++n)
            b.add(kPid[n - 1], g, n);

    b.beginCategory(5);
    // Three linearization tables of 34 words fill 204 bytes (498..702). PTB and TTB tables take 32
    // words each, so four tables take 256 bytes per category.
    for (int t = 1; t <= 3; ++t)
        AddTable(b, t, kTlA, kTlB, true, false);
    b.beginCategory(6);
    for (int t = 1; t <= 4; ++t)
        AddTable(b, t, kPtA, kPtB, false, false);
    b.beginCategory(7);
    for (int t = 1; t <= 4; ++t)
        AddTable(b, t, kTtA, kTtB, false, true);

    b.beginCategory(8);
    // PPA values are float32. At one decimal, SetFromText turns typed 12.5 into s = 125 and stores
    // 0.125, and ValueText multiplies by 1000 to show 12.5 again.
    AddNumbered(b, {"", "", "", -9999, 9999, 1, 0, P, 0, 0, 0, 0, StorageFloat}, kPpaCode, kPpaEn,
                kPpaJa);
    b.beginCategory(9);
    AddNumbered(b, {"", "", "", 0, 60000, 1, 0, S, 0, 0, 0, 0, StorageUnsigned}, kTpaCode, kTpaEn,
                kTpaJa);
    b.beginCategory(10);
    AddNumbered(b, {"", "", "", 0, 1, 0, 0, 0, 32}, kFpaCode, kFpaEn, kFpaJa);
    b.beginCategory(11);
    AddNumbered(b, {"", "", "", 0, 30000, 0, 0}, kIpaCode, kIpaEn, kIpaJa);
    b.beginCategory(12);
    // EP1 and EP2 floats use decimal source and range rule 2 and 3, which name the input that
    // PV-IN of PID control 1 or 2 points to. Their limits and stored fractions come from that
    // input's IN03..IN04.
    AddNumbered(b, {"", "", "", 0, 0, 0, 0, 0, 0, 0, 2, 2, StorageFloat}, kEp1Code, kEp1En, kEp1Ja);
    AddNumbered(b, {"", "", "", 0, 0, 0, 0, 0, 0, 0, 3, 3, StorageFloat}, kEp2Code, kEp2En, kEp2Ja,
                9);

    b.beginCategory(13);
    // UF1.SET is item 1 and UF2.SET item 10. The eight assignment items after each one (rules 16
    // and 17) are editable only while their SET value is 0.
    b.add({"UF.SET", "UF1KEY BASIC REGISTRATION", "ＵＦ１キー基本登録", 0, 1, 0, 0, 0, 33}, 1, 1);
    AddNumbered(b, {"", "", "", 600, 4000, 0, 600, 0, 0, 16}, kUfCode, kUf1En, kUf1Ja, 2);
    b.add({"UF.SET", "UF2KEY BASIC REGISTRATION", "ＵＦ２キー基本登録", 0, 1, 0, 0, 0, 33}, 1, 10);
    AddNumbered(b, {"", "", "", 600, 4000, 0, 600, 0, 0, 17}, kUfCode, kUf2En, kUf2Ja, 11);

    b.beginCategory(14);
    for (int k = 0; k < 6; ++k)
        b.add({"DI.TOP", "", "", 0, 12, 0, 0}, 1, 1 + k, nullptr, kDiTopEn[k].c_str(),
              kDiTopJa[k].c_str());
    for (int k = 0; k < 6; ++k)
        b.add({"DI.NBR", "", "", 1, 13, 0, 1, UnitNoText, 0, 10, 7}, 1, 7 + k, nullptr,
              kDiNbrEn[k].c_str(), kDiNbrJa[k].c_str());

    b.beginCategory(15);
    // ID words are read-only (rule 14). Id-01 and Id-02 default to 3076 and 575 and are shown in
    // hex.
    for (int n = 1; n <= 5; ++n)
        b.add(kId[n - 1], 1, n);

    // The five KEYLOCK bits share one word and one address.
    b.beginCategory(16);
    // SEL takes address 3901 and offset 1588.
    b.add(kProtectSel, 1, 1);
    for (int bit = 0; bit < 5; ++bit)
        b.place(kKeylock[bit], 1, 2 + bit, nullptr, nullptr, nullptr, kAddressBase[16] + 1,
                b.offset, bit, 1);
    // Moves past the shared word, so category 17 starts at offset 1592 as kCategoryStart expects.
    b.skip();

    b.beginCategory(17);
    for (int k = 0; k < 3; ++k)
        b.add({"", "", "", 0, 32767, 0, 0, 0, 39}, 1, 1 + k, kTrdCode[k].c_str(), kTrdEn[k].c_str(),
              kTrdJa[k].c_str());
    b.add({"TRD.TM", "TREND CYCLE", "トレンド周期", 1, 30000, 0, 1, S}, 1, 4);

    // Category 18 lives in the first word of output-terminal record k = item.
    b.beginCategory(18);
    for (int item = 1; item <= 11; ++item) {
        // Items 1..3 are analog outputs with list 40, and items 4..11 are digital outputs with
        // list 41.
        const bool ao = item <= 3;
        const Row row{"",
                      "",
                      "",
                      0,
                      32767,
                      0,
                      0,
                      0,
                      ao ? 40 : 41,
                      0,
                      0,
                      0,
                      StorageSigned,
                      AfterEditUnitProgram};
        // k indexes the AO or DO texts: item 3 gives AO3 (k = 2) and item 4 gives DO1 (k = 0).
        const int k = ao ? item - 1 : item - 4;
        // Addresses run 4901..4911. Storage uses the record offset, not b.offset, so the running
        // counters stay at 1600.
        b.place(row, 1, item, ao ? kAoCode[k].c_str() : kDoCode[k].c_str(),
                ao ? kAoEn[k].c_str() : kDoEn[k].c_str(), ao ? kAoJa[k].c_str() : kDoJa[k].c_str(),
                kAddressBase[18] + item - 1, kOutputTerminalBase + kOutputTerminalSize * item);
    }
    return b;
}

// Evaluated at compile time, so any throw or failed check in BuildCatalogue stops the build.
constexpr Builder kBuilt = BuildCatalogue();
constexpr std::array<ParameterDef, kParameterCount> kCatalogue = kBuilt.defs;

// 33+90+30+96+99+128+128+40+10+20+10+16+18+12+5+6+4+11 entries make 756.
static_assert(kBuilt.count == kParameterCount, "the catalogue has 756 entries");
static_assert(kBuilt.startsOk, "every category starts at its known offset");

// Each category's name, menu accelerator and outline level, then the name as the data sheet's
// outline writes it, then as the transfer's running text writes it.
constexpr CategoryDef kCategories[kCategoryRowCount] = {
    {0, 0, 0, "データシート", "DATA SHEET", "", 1, "データシート", "DATA SHEET", "", ""},
    {1, 1, 33, "セットアップデータ", "SETUP DATA", "(&A)", 2, "セットアップデータ", "SETUP DATA",
     "セットアップデータ", "SETUP DATA"},
    {2, 6, 15, "入力処理データ", "INPUT PROCESSING DATA", "(&B)", 2, "入力処理データ",
     "INPUT PROCESSING DATA", "入力処理データ", "INPUT PROCESSING DATA"},
    {3, 2, 15, "制御演算データ", "CONTROL COMPUTATIONAL DATA", "(&D)", 2, "制御演算データ",
     "CONTROL COMPUTATIONAL DATA", "制御演算データ", "CONTROL COMPUTATIONAL DATA"},
    {4, 8, 12, "ＰＩＤパラメータ", "PID PARAMETERS", "(&E)", 2, "ＰＩＤパラメータ",
     "PID PARAMETERS", "ＰＩＤパラメータ", "PID PARAMETERS"},
    {5, 3, 33, "折線テーブルデータ", "LINEARIZATION TABLE DATA", "(&F)", 2, "折線テーブルデータ",
     "LINEARIZATION TABLE DATA", "折線テーブルデータ", "LINEARIZATION TABLE DATA"},
    {6, 4, 32, "ＰＴＢテーブルデータ", "PTB TABLE DATA", "(&G)", 2, "ＰＴＢテーブルデータ",
     "PTB TABLE DATA", "ＰＴＢテーブルデータ", "PTB TABLE DATA"},
    {7, 4, 32, "ＴＴＢテーブルデータ", "TTB TABLE DATA", "(&H)", 2, "ＴＴＢテーブルデータ",
     "TTB TABLE DATA", "ＴＴＢテーブルデータ", "TTB TABLE DATA"},
    {8, 1, 40, "可変パラメータ（％形）", "VARIABLE PARAMETERS(% FORMAT)", "(&I)", 2,
     "可変パラメータ(％形)", "VARIABLE PARAMETERS(% FORMAT)", "可変パラメータ(％形)",
     "VARIABLE PARAMETERS(% FMT)"},
    {9, 1, 10, "可変パラメータ（時間形）", "VARIABLE PARAMETERS(T FORMAT)", "(&J)", 2,
     "可変パラメータ(時間形)", "VARIABLE PARAMETERS(T FORMAT)", "可変パラメータ（時間形）",
     "VARIABLE PARAMETERS(T FMT)"},
    {10, 1, 20, "可変パラメータ（フラグ形）", "VARIABLE PARAMETERS(F FORMAT)", "(&K)", 2,
     "可変パラメータ(ﾌﾗｸﾞ形)", "VARIABLE PARAMETERS(F FORMAT)", "可変パラメータ（フラグ形）",
     "VARIABLE PARAMETERS(F FMT)"},
    {11, 1, 10, "可変パラメータ（インデックス形）", "VARIABLE PARAMETERS(I FORMAT)", "(&L)", 2,
     "可変パラメータ(ｲﾝﾃﾞｯｸｽ形)", "VARIABLE PARAMETERS(I FORMAT)", "可変パラメータ（ｲﾝﾃﾞｯｸｽ形）",
     "VARIABLE PARAMETERS(I FMT)"},
    {12, 1, 16, "工業単位パラメータ", "ENGINEERING UNIT PARAMETERS", "(&M)", 2,
     "工業単位パラメータ", "ENGINEERING UNIT PARAMETERS", "工業単位パラメータ",
     "ENGINEERING UNIT PARAMETERS"},
    {13, 1, 18, "ＵＦキー処理データ", "UF KEY PROCESSING DATA", "(&N)", 2, "ＵＦキー処理データ",
     "UF KEY PROCESSING DATA", "ＵＦキー処理データ", "UF KEY PROCESSING DATA"},
    {14, 1, 12, "デジタル入力処理データ", "DIGITAL INPUT PROCESSING DATA", "(&O)", 2,
     "デジタル入力処理データ", "DIGITAL INPUT PROCESSING DATA", "デジタル入力処理データ",
     "DIGITAL IN. PROCESSING DATA"},
    {15, 1, 5, "ＩＤデータ", "ID DATA", "(&P)", 2, "ＩＤデータ", "ID DATA", "ＩＤデータ",
     "ID DATA"},
    {16, 1, 6, "プロテクト", "PROTECT", "(&Q)", 2, "プロテクト", "PROTECT", "プロテクトデータ",
     "PROTECT"},
    {17, 1, 4, "トレンド処理データ", "TREND PROCESSING DATA", "(&R)", 2, "トレンド処理データ",
     "TREND PROCESSING DATA", "トレンド処理データ", "TREND PROCESSING DATA"},
    {18, 1, 11, "アナログ出力・デジタル出力", "ANALOG OUTPUT/DIGITAL OUTPUT", "(&S)", 2,
     "アナログ出力・デジタル出力", "ANALOG OUTPUT/DIGITAL OUTPUT", "出力処理データ",
     "OUTPUT PROCESSING DATA"},
};

// Every category holds exactly columns x rows entries, in catalogue order.
constexpr bool ShapesMatch()
{
    // index walks kCatalogue in step with the expected (category, instance, item) order.
    int index = 0;
    for (int c = 1; c <= kCategoryCount; ++c) {
        // Row 0 of kCategories is the DATA SHEET heading, so category c is row c. columns counts
        // instances and rows counts items.
        const CategoryDef& cat = kCategories[c];
        for (int i = 1; i <= cat.columns; ++i)
            for (int n = 1; n <= cat.rows; ++n, ++index) {
                const ParameterDef& d = kCatalogue[index];
                if (d.category != c || d.instance != i || d.item != n)
                    return false;
            }
    }
    // Also fails when the catalogue holds entries beyond the last category's shape.
    return index == kParameterCount;
}
static_assert(ShapesMatch(), "catalogue order follows the category table");

} // namespace

std::span<const ParameterDef> Catalogue()
{
    return kCatalogue;
}

const CategoryDef* CategoryRow(int row)
{
    // Rows out of range give nullptr. Row 0 is the heading and has 0 columns.
    if (row < 0 || row >= kCategoryRowCount)
        return nullptr;
    return &kCategories[row];
}

std::string ColumnMark(int category, int instance)
{
    const CategoryDef* def = CategoryRow(category);
    // Single-instance categories, row 0 and unknown numbers get no mark.
    if (!def || def->columns <= 1)
        return {};
    return "[" + std::to_string(ColumnNumber(category, instance)) + "]";
}

CatalogueIndex::CatalogueIndex()
{
    // -1 marks a (category, instance) pair that has no entry.
    m_slots.fill(-1);
    // Walking from the last entry to the first leaves each slot on the first entry of its group.
    for (int k = kParameterCount - 1; k >= 0; --k) {
        const ParameterDef& d = kCatalogue[k];
        // Pairs outside the slot grid are left out, and firstOf returns nullptr for them.
        if (d.category >= 0 && d.category < kCategorySlots && d.instance >= 0 &&
            d.instance < kInstanceSlots)
            m_slots[d.category * kInstanceSlots + d.instance] = static_cast<int16_t>(k);
    }
}

const ParameterDef* CatalogueIndex::firstOf(int category, int instance) const
{
    if (category < 0 || category >= kCategorySlots || instance < 0 || instance >= kInstanceSlots)
        return nullptr;
    // Index into kCatalogue; all 756 entries fit in int16_t.
    const int16_t k = m_slots[category * kInstanceSlots + instance];
    return k < 0 ? nullptr : &kCatalogue[k];
}

const ParameterDef* CatalogueIndex::find(int category, int instance, int item) const
{
    const ParameterDef* first = firstOf(category, instance);
    if (!first)
        return nullptr;
    // Scans forward from the group's first entry. ShapesMatch keeps each group contiguous, so a
    // match lies among that group's items, and an unknown item scans to the end of the catalogue
    // and returns nullptr.
    for (auto k = first - kCatalogue.data(); k < kParameterCount; ++k) {
        const ParameterDef& d = kCatalogue[k];
        if (d.category == category && d.item == item && d.instance == instance)
            return &d;
    }
    return nullptr;
}

const CatalogueIndex& Index()
{
    // Built once, on the first call; C++ runs this initialization exactly once even when callers
    // are concurrent.
    static const CatalogueIndex index;
    return index;
}

} // namespace vk6
