// The built-in formula catalogue, and the 51-byte records made from it.

#include "units/ComputationDefinition.h"

#include "model/TextEncoding.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace vk6 {
namespace {

// Terminal formats as the table below writes them.
constexpr uint8_t Pc = kFormatPercent, Fl = kFormatFlag, Tm = kFormatTime, Mx = kFormatMixed,
                  Ix = kFormatIndex, Cv = kFormatControlVariable, No = kFormatUnused;
// The default fixed value of an unused terminal.
constexpr float U = 32768.0f;

// One catalogue row as written in source. BuildBuiltIn copies each row into the 51-byte record of
// its number, and the static asserts below check that this can be done without overlap.
struct FormulaSpec {
    int number;
    const char* name;
    const char* line1; // Japanese description, UTF-8 here, CP932 in the records
    const char* line2;
    uint8_t formats[4]; // H1, H2, P1, P2
    float defaults[4];
    uint8_t flags;
    uint16_t time;
};

// Formula numbers that are not listed (46..50, 60, 71..80, 89, 90, 99) have all-zero records.
constexpr FormulaSpec kFormulas[] = {
    {1, "ADD", "加算", "", {Pc, Pc, Pc, Pc}, {0, 0, 100, 100}, 0x01, 3},
    {2, "SUB", "減算", "", {Pc, Pc, Pc, Pc}, {0, 0, 100, 100}, 0x01, 3},
    {3, "MUL", "乗算", "", {Pc, Pc, No, No}, {100, 100, U, U}, 0x01, 2},
    {4, "DIV", "除算", "", {Pc, Pc, Pc, No}, {100, 100, 0, U}, 0x01, 3},
    {5, "ABS", "絶対値", "", {Pc, No, No, No}, {0, U, U, U}, 0x01, 1},
    {6, "SQR", "開平", "", {Pc, No, Pc, No}, {0, U, 0, U}, 0x01, 8},
    {7, "MAX", "最大値", "", {Pc, Pc, Pc, Pc}, {0, 0, 0, 0}, 0x01, 2},
    {8, "MIN", "最小値", "", {Pc, Pc, Pc, Pc}, {100, 100, 100, 100}, 0x01, 2},
    {9, "SGM", "４点加算", "", {Pc, Pc, Pc, Pc}, {0, 0, 0, 0}, 0x01, 2},
    {10, "HSE", "高位選択", "", {Pc, Pc, No, No}, {0, 0, U, U}, 0x01, 1},
    {11, "LSE", "低位選択", "", {Pc, Pc, No, No}, {100, 100, U, U}, 0x01, 1},
    {12, "HLLM", "上下限", "リミッタ", {Pc, No, Pc, Pc}, {0, U, 100, 0}, 0x01, 2},
    {13, "HMS", "ハイモニタ", "", {Pc, Pc, No, Pc}, {100, 100, U, 0}, 0x02, 2},
    {14, "LMS", "ローモニタ", "", {Pc, Pc, No, Pc}, {0, 0, U, 0}, 0x02, 2},
    {15, "DMS", "偏差モニタ", "", {Pc, Pc, Pc, Pc}, {0, 0, 100, 0}, 0x02, 3},
    {16, "DRL", "変化率", "リミッタ", {Pc, Pc, Pc, No}, {0, 0, 0, U}, 0x41, 3},
    {17, "DRM", "変化率", "モニタ", {Pc, Pc, Pc, Pc}, {0, 0, 0, 0}, 0x62, 5},
    {18, "MAN", "操作出力", "", {Pc, Pc, Pc, Fl}, {0, 0, 0, 0}, 0x01, 3},
    {19, "PID1", "ＰＩＤ演算", "#1", {Pc, Pc, Pc, Fl}, {0, 0, 0, 0}, 0x01, 36},
    {20, "PID2", "ＰＩＤ演算", "#2", {Pc, Pc, Pc, Fl}, {0, 0, 0, 0}, 0x01, 36},
    {21, "DED", "むだ時間", "", {Pc, No, Tm, No}, {0, U, 0, U}, 0x61, 4},
    {22, "L/L", "進み遅れ", "", {Pc, No, Tm, Tm}, {0, U, 0, 0}, 0x41, 5},
    {23, "LED", "微分", "", {Pc, No, Tm, Tm}, {0, U, 0, 0}, 0x41, 4},
    {24, "INT", "積分", "", {Pc, Pc, Tm, Fl}, {0, 0, 0, 0}, 0x41, 4},
    {25, "MAV", "移動平均", "", {Pc, No, Tm, No}, {0, U, 0, U}, 0x61, 11},
    {26, "RS", "ラッチ", "", {Fl, Fl, No, No}, {0, 0, U, U}, 0x02, 1},
    {27, "AND", "論理積", "", {Fl, Fl, Fl, Fl}, {0, 0, 0, 0}, 0x02, 1},
    {28, "OR", "論理和", "", {Fl, Fl, Fl, Fl}, {0, 0, 0, 0}, 0x02, 1},
    {29, "XOR", "排他的", "論理和", {Fl, Fl, No, No}, {0, 0, U, U}, 0x02, 1},
    {30, "NOT", "反転", "", {Fl, No, No, No}, {0, U, U, U}, 0x02, 1},
    {31, "SW", "２点切換え", "スイッチ", {Pc, Pc, Fl, No}, {0, 0, 0, U}, 0x01, 1},
    {32, "SFT", "緩和型", "スイッチ", {Pc, Pc, Fl, Pc}, {0, 0, 0, 100}, 0x41, 3},
    {33, "TSW", "時間型", "スイッチ", {Tm, Tm, Fl, No}, {0, 0, 0, U}, 0x03, 1},
    {34, "FSW", "フラグ型", "スイッチ", {Fl, Fl, Fl, No}, {0, 0, 0, U}, 0x02, 1},
    {35, "ALSW", "警報", "スイッチ", {Fl, No, Fl, No}, {0, U, 0, U}, 0x42, 2},
    {36, "TIM", "タイマー", "", {Fl, No, Tm, No}, {0, U, 0, U}, 0x42, 2},
    {37, "ONDT", "ｵﾝﾃﾞｨﾚｲ", "ﾀｲﾏ", {Fl, No, Tm, No}, {0, U, 0, U}, 0x42, 2},
    {38, "OFDT", "ｵﾌﾃﾞｨﾚｲ", "ﾀｲﾏ", {Fl, No, Tm, No}, {0, U, 0, U}, 0x42, 2},
    {39, "OST", "ﾜﾝｼｮｯﾄﾀｲﾏ", "", {Fl, No, Tm, No}, {0, U, 0, U}, 0x42, 2},
    {40, "CPO", "積算パルス", "出力Ⅰ", {Pc, No, Pc, Fl}, {100, U, 100, 0}, 0x42, 4},
    {41, "CPX", "積算パルス", "出力Ⅱ", {Pc, Ix, Ix, Fl}, {0, 1, 1, 0}, 0x42, 4},
    {42, "PWN", "パルス幅", "変調", {Pc, No, Tm, No}, {0, U, 0, U}, 0x42, 2},
    {43, "RMP", "三角波発生", "", {Fl, Fl, Tm, Pc}, {0, 0, 0, 100}, 0x41, 3},
    {44, "LOG", "対数", "", {Pc, No, Fl, No}, {0, U, 0, U}, 0x01, 8},
    {45, "EXP", "指数", "", {Pc, No, Fl, No}, {0, U, 0, U}, 0x01, 18},
    {51, "PMD1", "制御変数", "変更#１", {Mx, No, Fl, Cv}, {0, U, 0, 1}, 0x01, 2},
    {52, "PMD2", "制御変数", "変更#2", {Mx, No, Fl, Cv}, {0, U, 0, 1}, 0x01, 2},
    {53, "MOD", "ﾓｰﾄﾞ切替え", "ｽﾃｰﾀｽ検出", {Fl, Fl, Fl, Fl}, {0, 0, 0, 0}, 0x00, 2},
    {54, "MODX", "ﾓｰﾄﾞ切替え", "ｴｯｼﾞ検出", {Fl, Fl, Fl, Fl}, {0, 0, 0, 0}, 0x00, 2},
    {55, "AT1", "ｵｰﾄﾁｭｰﾆﾝｸﾞ", "発停 1", {Fl, No, Fl, Ix}, {0, U, 0, 1}, 0x00, 1},
    {56, "AT2", "ｵｰﾄﾁｭｰﾆﾝｸﾞ", "発停 2", {Fl, No, Fl, Ix}, {0, U, 0, 1}, 0x00, 1},
    {57, "HOLD", "データ", "ホールド", {Mx, No, No, Ix}, {0, U, U, 1}, 0x01, 1},
    {58, "RL", "ﾚｲｽﾞﾛﾜｰ", "ﾕﾆｯﾄ", {Fl, Fl, Pc, Fl}, {0, 0, 0, 0}, 0x41, 3},
    {59, "RST", "リセット", "ユニット", {Fl, No, No, No}, {0, U, U, U}, 0x00, 1},
    {61, "TBL1", "折線", "ﾃ-ﾌﾞﾙ#1", {Pc, No, No, No}, {0, U, U, U}, 0x01, 8},
    {62, "TBL2", "折線", "ﾃ-ﾌﾞﾙ#2", {Pc, No, No, No}, {0, U, U, U}, 0x01, 8},
    {63, "TBL3", "折線", "ﾃ-ﾌﾞﾙ#3", {Pc, No, No, No}, {0, U, U, U}, 0x01, 8},
    {64, "TBR1", "逆折線", "ﾃ-ﾌﾞﾙ#1", {Pc, No, No, No}, {0, U, U, U}, 0x01, 8},
    {65, "TBR2", "逆折線", "ﾃ-ﾌﾞﾙ#2", {Pc, No, No, No}, {0, U, U, U}, 0x01, 8},
    {66, "TBR3", "逆折線", "ﾃ-ﾌﾞﾙ#3", {Pc, No, No, No}, {0, U, U, U}, 0x01, 8},
    {67, "TTP", "時間形→%形", "変換", {Tm, No, Tm, Tm}, {0, U, 0, 0}, 0x01, 2},
    {68, "PTT", "%形→時間形", "変換", {Pc, No, Tm, Tm}, {0, U, 0, 0}, 0x03, 2},
    {69, "EGP1", "工業単位", "選択#1", {Ix, No, No, No}, {0, U, U, U}, 0x01, 1},
    {70, "EGP2", "工業単位", "選択#2", {Ix, No, No, No}, {0, U, U, U}, 0x01, 1},
    {81, "PTB1", "%→%", "テーブル#1", {Pc, No, No, No}, {0, U, U, U}, 0x01, 5},
    {82, "PTB2", "%→%", "テーブル#2", {Pc, No, No, No}, {0, U, U, U}, 0x01, 5},
    {83, "PTB3", "%→%", "テーブル#3", {Pc, No, No, No}, {0, U, U, U}, 0x01, 5},
    {84, "PTB4", "%→%", "テーブル#4", {Pc, No, No, No}, {0, U, U, U}, 0x01, 5},
    {85, "TTB1", "%→時間", "テーブル#1", {Pc, No, No, No}, {0, U, U, U}, 0x03, 5},
    {86, "TTB2", "%→時間", "テーブル#2", {Pc, No, No, No}, {0, U, U, U}, 0x03, 5},
    {87, "TTB3", "%→時間", "テーブル#3", {Pc, No, No, No}, {0, U, U, U}, 0x03, 5},
    {88, "TTB4", "%→時間", "テーブル#4", {Pc, No, No, No}, {0, U, U, U}, 0x03, 5},
    {91, "UF1", "ﾕｰｻﾞｰﾗﾝﾌﾟ", "出力#1", {Fl, No, Fl, No}, {0, U, 0, U}, 0x00, 1},
    {92, "UF2", "ﾕｰｻﾞｰﾗﾝﾌﾟ", "出力#2", {Fl, No, Fl, No}, {0, U, 0, U}, 0x00, 1},
    {93, "UF3", "ﾕｰｻﾞｰﾗﾝﾌﾟ", "出力#3", {Fl, No, Fl, No}, {0, U, 0, U}, 0x00, 1},
    {94, "BLED", "バーグラフ", "表示切替え", {Pc, No, Fl, Ix}, {0, U, 0, 1}, 0x00, 2},
    {95, "DSP1", "基本表示", "追加#1", {Pc, Pc, Ix, Ix}, {0, 0, 0, 0}, 0x00, 4},
    {96, "DSP2", "基本表示", "追加#2", {Pc, Pc, Ix, Ix}, {0, 0, 0, 0}, 0x00, 4},
    {97, "DSP3", "基本表示", "追加#3", {Pc, Pc, Ix, Ix}, {0, 0, 0, 0}, 0x00, 4},
    {98, "DSP4", "基本表示", "追加#4", {Pc, Pc, Ix, Ix}, {0, 0, 0, 0}, 0x00, 4},
};

// Evaluated only at compile time by the static_assert below, so a bad row stops the build instead
// of corrupting a record.
constexpr bool NumbersAscendAndFit()
{
    int last = 0;
    for (const FormulaSpec& f : kFormulas) {
        // The strict comparison rejects a repeated number as well as a descending one, and a
        // number above 99 would index past the 99 records.
        if (f.number <= last || f.number > kFormulaCount)
            return false;
        last = f.number;
        // Names longer than six bytes would run into the description at byte 6.
        if (std::char_traits<char>::length(f.name) > 6)
            return false;
        for (int t = 0; t < 4; ++t)
            if ((f.formats[t] == No) != (f.defaults[t] == U))
                return false; // exactly the unused terminals carry 32768.0
    }
    return true;
}
static_assert(NumbersAscendAndFit(), "formula table: ascending numbers, short names, defaults");
// The 80 rows plus the 19 numbers left out make the 99 records.
static_assert(std::size(kFormulas) == 80, "80 formula numbers are used");

// Copies a description line as CP932 into an 11-byte field (longer text is cut).
void PutDescription(uint8_t* field, const char* utf8)
{
    // Text of 11 or more CP932 bytes fills the field with no terminating zero; TrimmedField stops
    // at the field's size, so such text still reads back whole.
    const std::string bytes = EncodeCp932(utf8).text;
    std::memcpy(field, bytes.data(), std::min<std::size_t>(11, bytes.size()));
}

ComputationDefinitionTable BuildBuiltIn()
{
    // Every record starts as zero bytes, so unlisted numbers stay empty (used() is false and
    // name() is "") and short names and descriptions are zero-padded.
    ComputationDefinitionTable table;
    for (const FormulaSpec& f : kFormulas) {
        // Numbers are 1-based: formula f lands in records[f - 1], the same slot operator[] reads.
        auto& b = table.records[static_cast<std::size_t>(f.number - 1)].bytes;
        // The name goes in without its terminating zero; the zeroed record supplies one for any
        // name shorter than six bytes.
        std::memcpy(b.data(), f.name, std::strlen(f.name));
        // Record layout: name at 0..5, description lines at 6..16 and 17..27, terminal formats at
        // 28..31, four float defaults at 32..47, class flags at 48 and time at 49..50.
        PutDescription(b.data() + 6, f.line1);
        PutDescription(b.data() + 17, f.line2);
        for (int t = 0; t < 4; ++t) {
            b[28 + t] = f.formats[t];
            std::memcpy(b.data() + 32 + 4 * t, &f.defaults[t], 4); // little-endian hosts only
        }
        b[48] = f.flags;
        // Time is stored low byte first, the order time() reads it back: PID1's 36 becomes 0x24,
        // 0x00.
        b[49] = static_cast<uint8_t>(f.time & 0xFF);
        b[50] = static_cast<uint8_t>(f.time >> 8);
    }
    return table;
}

// The defaults above are copied in host byte order, so this stops the build on any host where that
// would not give little-endian records.
static_assert(std::endian::native == std::endian::little, "records are little-endian");

// Returns the bytes up to the first zero or the field's end, whichever comes first; an all-zero
// field gives an empty string.
std::string TrimmedField(const uint8_t* field, std::size_t size)
{
    std::size_t n = 0;
    while (n < size && field[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

} // namespace

std::string ComputationDefinition::name() const
{
    return TrimmedField(bytes.data(), 6);
}

std::string ComputationDefinition::description(int line) const
{
    return DecodeCp932(TrimmedField(bytes.data() + (line == 2 ? 17 : 6), 11)).text;
}

uint8_t ComputationDefinition::formatCode(int t) const
{
    // An out-of-range terminal reads as 0, the same value as kFormatUnused.
    return t >= 0 && t < 4 ? bytes[static_cast<std::size_t>(28 + t)] : 0;
}

float ComputationDefinition::defaultValue(int t) const
{
    // Out-of-range terminals give 0.0, not the 32768.0 of an unused terminal.
    if (t < 0 || t >= 4)
        return 0.0f;
    float f;
    // memcpy reads the bytes in host order, the same order BuildBuiltIn wrote them in.
    std::memcpy(&f, bytes.data() + 32 + 4 * t, 4);
    return f;
}

const ComputationDefinition& ComputationDefinitionTable::operator[](int formula) const
{
    // One shared zero record answers every number outside 1..99, so lookups never fail: its name
    // is empty, and its time and class flags are 0.
    static const ComputationDefinition kEmpty{};
    if (formula < 1 || formula > kFormulaCount)
        return kEmpty;
    return records[static_cast<std::size_t>(formula - 1)];
}

ComputationDefinition* ComputationDefinitionTable::record(int formula)
{
    // Unlike operator[], a bad number gives nullptr here, so a caller that writes through the
    // pointer must check it.
    if (formula < 1 || formula > kFormulaCount)
        return nullptr;
    return &records[static_cast<std::size_t>(formula - 1)];
}

const ComputationDefinitionTable& BuiltInDefinitions()
{
    // Built once on the first call (function-local static initialisation is thread-safe) and
    // shared by every later call.
    static const ComputationDefinitionTable table = BuildBuiltIn();
    return table;
}

std::string FormulaLabel(const ComputationDefinitionTable& definitions, int formula)
{
    // 5 gives " 5:ABS" and 42 gives "42:PWN"; an unlisted number such as 46 gives "46:" with an
    // empty name.
    std::string label = std::to_string(formula);
    if (label.size() < 2)
        label.insert(0, 1, ' ');
    return label + ":" + definitions[formula].name();
}

// Only the first two characters count. Leading spaces are skipped, and the first non-digit ends
// the number, giving the digits read so far or 0.
int FormulaFromLabel(const std::string& label)
{
    const std::string head = label.substr(0, 2);
    int value = 0;
    bool digits = false;
    // " 5:ABS" gives 5, "7:" gives 7 because the colon stops the scan, and "A1" gives 0.
    for (char c : head) {
        if (c == ' ' && !digits)
            continue;
        if (c < '0' || c > '9')
            return digits ? value : 0;
        value = value * 10 + (c - '0');
        digits = true;
    }
    return value;
}

} // namespace vk6
