/*
 * Converts signal codes between the configuration image's signed numbering and the instrument's
 * 16-bit numbering, in both directions. Each direction first searches the shared pair table and
 * then applies range rules that shift a block of codes by a fixed offset. A code that matches
 * neither passes through with its bits unchanged.
 */
#include "sim/SimCodeTable.h"

#include <iterator>

namespace vk6::sim {

namespace {

// One signal under both numberings; the table is read from the front in both directions, so of two
// pairs sharing a code the earlier one wins.
struct CodePair {
    int16_t image;
    uint16_t instrument;
};

// Searched from the start, in both directions; the first match wins. The flag signals become a
// register group in the high byte and a bit in the low byte.
// clang-format off
constexpr CodePair kCodePairs[] = {
    {9201, 0x0001}, {9202, 0x0002},
    {9902, 0x0101}, {9601, 0x0102}, {9602, 0x0104}, {9903, 0x0108}, {9914, 0x0110},
    {9901, 0x0501}, {9301, 0x0502}, {9302, 0x0504}, {9303, 0x0508}, {9304, 0x0510},
    {9305, 0x0520}, {9311, 0x0540}, {9312, 0x0580},
    {9313, 0x0401}, {9314, 0x0402}, {9315, 0x0404}, {9321, 0x0408}, {9322, 0x0410},
    {9323, 0x0420}, {9603, 0x0480},
    {9401, 0x0701}, {9402, 0x0702}, {9403, 0x0704},
    {9411, 0x0901}, {9412, 0x0902}, {9413, 0x0904},
    {9907, 0x0A01}, {9912, 0x0A02},
    {9501, 0x1001}, {9502, 0x1002}, {9503, 0x1004}, {9504, 0x1008},
    {9505, 0x1010}, {9506, 0x1020}, {9507, 0x1040}, {9508, 0x1080},
    {9509, 0x1101}, {9510, 0x1102}, {9511, 0x1104}, {9512, 0x1108},
    {9551, 0x1201}, {9552, 0x1202}, {9553, 0x1204}, {9554, 0x1208},
    {9555, 0x1210}, {9556, 0x1220}, {9557, 0x1240}, {9558, 0x1280},
    {9559, 0x1301}, {9560, 0x1302}, {9561, 0x1304}, {9562, 0x1308},
    {9913, 0x1501}, {9910, 0x1502}, {9904, 0x1504}, {9905, 0x1508}, {9906, 0x1510},
    {9911, 0x1520},
    {9701, 0x2001}, {9702, 0x2002}, {9703, 0x2004}, {9704, 0x2008},
    {9705, 0x2010}, {9706, 0x2020}, {9707, 0x2040}, {9708, 0x2080},
    {9709, 0x2101}, {9710, 0x2102}, {9711, 0x2104}, {9712, 0x2108},
    {9713, 0x2110}, {9714, 0x2120}, {9715, 0x2140}, {9716, 0x2180},
    {9717, 0x2201}, {9718, 0x2202}, {9719, 0x2204}, {9720, 0x2208},
    {9001, 0x8000}, {9002, 0x8001}, {9003, 0x8002}, {9004, 0x8003}, {5010, 0x8004},
    {5011, 0x8005},
    {9011, 0x800C}, {9012, 0x800D}, {9013, 0x800E}, {9014, 0x800F}, {5110, 0x8010},
    {5111, 0x8011},
    {3009, 0x8018}, {8004, 0x801D},
    {9527, 0x500C}, {9528, 0x500D},
    {0, 0x0000},
};
// clang-format on

static_assert(std::size(kCodePairs) == 97);

} // namespace

uint16_t ToInstrumentCode(int16_t code, int unit, int terminal)
{
    // The table is consulted before the ranges, so an image code in a range that also has a table
    // entry takes the table's value.
    for (const CodePair& pair : kCodePairs)
        if (pair.image == code)
            return pair.instrument;
    const int c = code;
    auto in = [c](int lo, int hi) { return c >= lo && c <= hi; };
    int out = c;
    // Image codes 9521..9526 become 20480..20485, that is 0x5000..0x5005; 9523 gives 9523 + 10959
    // = 0x5002.
    if (in(9521, 9526))
        out = c + 10959;
    else if (in(7101, 7111))
        out = 0x6000 + (c - 7101);
    else if (in(10101, 10111))
        out = 0x600A + (c - 10101);
    else if (in(9101, 9103))
        out = 0x9000 + (c - 9101);
    else if (in(9111, 9113))
        out = 0x9003 + (c - 9111);
    else if (in(8001, 8003))
        out = 0x900C + (c - 8001);
    else if (in(1, 50))
        out = 0x9015 + c;
    else if (in(7001, 7041))
        out = 0xA000 + (c - 7001);
    else if (in(10201, 10217))
        out = 0xA028 + (c - 10201);
    else if (c == -32768)
        out = 0xC000 + 4 * (unit - 1) + terminal;
    // A code that matches no rule is kept; a negative image code keeps its bit pattern in the 16
    // bits.
    return static_cast<uint16_t>(out);
}

int16_t FromInstrumentCode(uint16_t code)
{
    // The table comes first here too, so 0x500C and 0x500D reach 9527 and 9528 before the 0x5000
    // range rule would map them to 9533 and 9534.
    for (const CodePair& pair : kCodePairs)
        if (pair.instrument == code)
            return pair.image;
    const int c = code;
    auto in = [c](int lo, int hi) { return c >= lo && c <= hi; };
    int out = c;
    // The reverse ranges are wider than the forward ones, so the instrument codes reach image
    // codes the forward rules never produce, and each range ends at the top of its block.
    if (in(0x5000, 0x5FFF))
        out = 9521 + (c - 0x5000);
    else if (in(0x6000, 0x6009))
        out = 7101 + (c - 0x6000);
    else if (in(0x600A, 0x6FFF))
        out = 10101 + (c - 0x600A);
    else if (in(0x9000, 0x9002))
        out = 9101 + (c - 0x9000);
    else if (in(0x9003, 0x9005))
        out = 9111 + (c - 0x9003);
    else if (in(0x900C, 0x900E))
        out = 8001 + (c - 0x900C);
    else if (in(0x9015, 0x9FFF))
        out = c - 0x9015;
    else if (in(0xA000, 0xA027))
        out = 7001 + (c - 0xA000);
    else if (in(0xA028, 0xAFFF))
        out = 10201 + (c - 0xA028);
    else if (in(0xC000, 0xCFFF))
        out = -32768;
    // Going through uint16_t first keeps the bit pattern, so -32768 comes back as 0x8000
    // reinterpreted, not as a clamped value.
    return static_cast<int16_t>(static_cast<uint16_t>(out));
}

} // namespace vk6::sim
