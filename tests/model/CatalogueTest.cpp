/*
 * Checks the static parameter catalogue against fixed expectations: the category rows and their
 * column-by-row shapes, the ordering of entries by category, instance and item, the address and
 * byte-offset rules with their exceptions, coverage of the parameter word area, per-instance
 * differences, names in both languages and padded codes. Lookups through Find and FirstOf are
 * compared with a plain walk over Catalogue(). Category 18 entries are checked against
 * ConfigImage's output-terminal offsets rather than the word area.
 */
#include "model/ConfigImage.h"
#include "model/ParameterCatalogue.h"
#include "model/TextEncoding.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using namespace vk6;

namespace {

// Counts the entries of one category in a full ForEach pass; the lambda adds the bool comparison
// as 0 or 1, so an unknown category gives 0.
int CountOf(int category)
{
    int n = 0;
    ForEach([&](const ParameterDef& d) { n += d.category == category; });
    return n;
}

} // namespace

TEST(CategoryTable, NineteenRowsWithTheirShapes)
{
    // Row 0 is the outline root at level 1 with no grid, unlike the category rows that follow at
    // level 2.
    const CategoryDef* root = CategoryRow(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->columns, 0);
    EXPECT_EQ(root->rows, 0);
    EXPECT_EQ(root->outlineLevel, 1);
    EXPECT_STREQ(root->nameEn, "DATA SHEET");
    // CategoryRow returns nullptr for any index outside 0 to kCategoryRowCount - 1.
    EXPECT_EQ(CategoryRow(-1), nullptr);
    EXPECT_EQ(CategoryRow(kCategoryRowCount), nullptr);

    // Counts per category, and each category holds columns x rows entries.
    const int expected[19] = {0,  33, 90, 30, 96, 99, 128, 128, 40, 10,
                              20, 10, 16, 18, 12, 5,  6,   4,   11};
    // expected[0] is the root's zero and the loop starts at 1, so the sum over the categories
    // alone must equal kParameterCount.
    int total = 0;
    for (int c = 1; c <= kCategoryCount; ++c) {
        const CategoryDef* cat = CategoryRow(c);
        ASSERT_NE(cat, nullptr);
        EXPECT_EQ(cat->category, c);
        EXPECT_EQ(cat->outlineLevel, 2);
        // Shape and real count must agree; for category 2, 90 entries are six input instances of
        // fifteen items each, matching the nullptr results in FindAndFirstOf.
        EXPECT_EQ(cat->columns * cat->rows, expected[c]) << "category " << c;
        EXPECT_EQ(CountOf(c), expected[c]) << "category " << c;
        total += expected[c];
    }
    EXPECT_EQ(total, kParameterCount);
    EXPECT_EQ(static_cast<int>(Catalogue().size()), kParameterCount);
    EXPECT_STREQ(CategoryRow(4)->nameJp, "ＰＩＤパラメータ");
    EXPECT_STREQ(CategoryRow(18)->accelerator, "(&S)");
}

TEST(Catalogue, OrderIsCategoryThenInstanceThenItem)
{
    // Each entry is compared with the one before it, so the first entry has nothing to check
    // against.
    const ParameterDef* prev = nullptr;
    for (const ParameterDef& d : Catalogue()) {
        if (prev) {
            const auto key = [](const ParameterDef* p) {
                return std::tuple(p->category, p->instance, p->item);
            };
            // A strict less-than on the (category, instance, item) tuple proves both sorted order
            // and that no key appears twice.
            EXPECT_LT(key(prev), key(&d)) << d.code;
        }
        EXPECT_EQ(d.reserved, 0);
        prev = &d;
    }
}

// The examples of the catalogue's address and storage rules, and entries that carry exceptions.
TEST(Catalogue, AddressesAndStorageOfKnownEntries)
{
    // c, i and n are the category, instance and item that Find takes; storage is the byte offset
    // in the parameter area; bitShift is nonzero only for entries packed into a shared word.
    struct Case {
        int c, i, n;
        const char* code;
        int address, storage, bitShift;
    };
    // Worked rules: C01 sits at 2001 and offset 0, C33 at 2033 and 64, so in category 1 the offset
    // is 2 × (item - 1). In category 5, TL.A16 (2516, 528) is followed by TL.B01 at 2518 and 532,
    // skipping one address and one word, and instance 2 starts 34 addresses later at 2535. The Loc
    // rows share 3902 and 1590 and differ only by bitShift. Category 18 offsets such as 1860 lie
    // in output-terminal records.
    const Case cases[] = {
        {1, 1, 1, "C01", 2001, 0, 0},         {1, 1, 33, "C33", 2033, 64, 0},
        {2, 1, 1, "IN01", 2101, 66, 0},       {2, 4, 5, "IN05", 2150, 164, 0},
        {2, 6, 15, "IN15", 2190, 244, 0},     {3, 1, 3, "   ACT", 2203, 250, 0},
        {3, 2, 4, " PV-IN", 2219, 282, 0},    {4, 1, 1, "   P", 2301, 306, 0},
        {4, 8, 12, "  DD", 2396, 496, 0},     {5, 1, 1, "TL.A01", 2501, 498, 0},
        {5, 1, 16, "TL.A16", 2516, 528, 0},   {5, 1, 17, "TL.B01", 2518, 532, 0},
        {5, 1, 33, "CAIN", 2534, 564, 0},     {5, 2, 1, "TL.A01", 2535, 566, 0},
        {5, 3, 33, "CAIN", 2602, 700, 0},     {6, 4, 32, "PT.B16", 2828, 956, 0},
        {7, 1, 17, "TT.B01", 2917, 990, 0},   {8, 1, 1, "PPA01", 3101, 1214, 0},
        {8, 1, 2, "PPA02", 3102, 1218, 0},    {8, 1, 40, "PPA40", 3140, 1370, 0},
        {9, 1, 10, "TPA10", 3210, 1392, 0},   {10, 1, 20, "FPA20", 3320, 1432, 0},
        {11, 1, 1, "IPA01", 3401, 1434, 0},   {12, 1, 1, "EP1-0", 3501, 1454, 0},
        {12, 1, 9, "EP2-0", 3509, 1486, 0},   {12, 1, 16, "EP2-7", 3516, 1514, 0},
        {13, 1, 10, "UF.SET", 3610, 1536, 0}, {13, 1, 18, "UF-08", 3618, 1552, 0},
        {14, 1, 7, "DI.NBR", 3707, 1566, 0},  {15, 1, 1, "Id-01", 3801, 1578, 0},
        {16, 1, 1, "SEL", 3901, 1588, 0},     {16, 1, 2, "Loc", 3902, 1590, 0},
        {16, 1, 4, "Loc", 3902, 1590, 2},     {16, 1, 6, "Loc", 3902, 1590, 4},
        {17, 1, 4, "TRD.TM", 4804, 1598, 0},  {18, 1, 1, "AO1", 4901, 1665, 0},
        {18, 1, 4, "DO1", 4904, 1860, 0},     {18, 1, 11, "DO8", 4911, 2315, 0},
    };
    for (const Case& k : cases) {
        const ParameterDef* d = Find(k.c, k.i, k.n);
        ASSERT_NE(d, nullptr) << k.c << "/" << k.i << "/" << k.n;
        EXPECT_STREQ(d->code, k.code);
        EXPECT_EQ(d->address, k.address) << k.code;
        // For each case the EEPROM address is the register address plus 5000, e.g. C01 gives 2001
        // + 5000 = 7001.
        EXPECT_EQ(d->eepromAddress(), k.address + 5000);
        EXPECT_EQ(d->storage, k.storage) << k.code;
        EXPECT_EQ(d->bitShift, k.bitShift) << k.code;
    }
    // KEYLOCK [AUTO] is a one-bit field (mask 1) at shift 2 of the shared word at 1590.
    EXPECT_EQ(Find(16, 1, 4)->bitMask, 1);
    EXPECT_STREQ(Find(16, 1, 4)->nameEn, "KEYLOCK [AUTO]");
}

TEST(Catalogue, FindAndFirstOf)
{
    EXPECT_EQ(Find(2, 7, 1), nullptr);  // only six input groups
    EXPECT_EQ(Find(2, 1, 16), nullptr); // only fifteen items
    // Category 0 is the root row, which holds no parameters, and 19 is past the last category.
    EXPECT_EQ(Find(0, 0, 0), nullptr);
    EXPECT_EQ(Find(19, 1, 1), nullptr);
    EXPECT_EQ(Find(-1, 1, 1), nullptr);
    // Category 1 has no instance 9, so an in-range category with a bad instance also gives
    // nullptr.
    EXPECT_EQ(Find(1, 9, 1), nullptr);
    // FirstOf(c, i) gives the item-1 entry of an instance, and nullptr for instance 0 or an
    // unknown category.
    EXPECT_EQ(FirstOf(3, 2), Find(3, 2, 1));
    EXPECT_EQ(FirstOf(4, 0), nullptr);
    EXPECT_EQ(FirstOf(31, 8), nullptr);
    // Round trip: every entry's own key must find that very object, so Find hands back pointers
    // into the table and no two entries share a key.
    for (const ParameterDef& d : Catalogue())
        ASSERT_EQ(Find(d.category, d.instance, d.item), &d) << d.code;
}

// The parameter words 0..1599 are covered exactly once, except the shared KEYLOCK word and the
// three uncatalogued 17th X points; category 18 lives in the output-terminal records.
TEST(Catalogue, StorageCoversEveryWordOnce)
{
    // Maps the byte offset of each parameter word to the number of entries stored there.
    std::map<int, int> users;
    for (const ParameterDef& d : Catalogue()) {
        // Category 18 entries point into output-terminal records instead, so they are matched to
        // outputTerminal(item) and not counted; e.g. DO1, item 4, is at 1860.
        if (d.category == 18) {
            EXPECT_EQ(d.storage, static_cast<int>(ConfigImage::outputTerminal(d.item)));
            continue;
        }
        // A float spans two 16-bit words and marks both offset and offset + 2; PPA01 at 1214
        // covers 1214 and 1216, which is why PPA02 starts at 1218.
        const int words = d.storageType == StorageFloat ? 2 : 1;
        for (int w = 0; w < words; ++w)
            ++users[d.storage + 2 * w];
    }
    // 800 words less the three unused 17th X points leaves 797 distinct offsets, the lowest 0 and
    // the highest 1598.
    EXPECT_EQ(users.size(), 800u - 3u);
    EXPECT_EQ(users.begin()->first, 0);
    EXPECT_EQ(users.rbegin()->first, 1598);
    for (int off = 0; off < static_cast<int>(kParameterWordsSize); off += 2) {
        const bool uncatalogued = off == 530 || off == 598 || off == 666;
        // Offset 1590 is the KEYLOCK word, counted once for each of its five bit-field entries;
        // the three gaps must have no user at all.
        const int expected = uncatalogued ? 0 : (off == 1590 ? 5 : 1);
        const auto it = users.find(off);
        EXPECT_EQ(it == users.end() ? 0 : it->second, expected) << "offset " << off;
    }
}

TEST(Catalogue, AddressesAreUniqueApartFromKeylock)
{
    std::set<int> seen;
    int keylock = 0;
    for (const ParameterDef& d : Catalogue()) {
        // 3902 is the KEYLOCK address shared by five bit-field entries; they are counted apart,
        // and every other address must be new to the set.
        if (d.address == 3902) {
            ++keylock;
            continue;
        }
        EXPECT_TRUE(seen.insert(d.address).second) << d.code << " " << d.address;
    }
    EXPECT_EQ(keylock, 5);
    // Each linearization table leaves its 17th X point's address unused.
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(seen.count(2501 + 34 * t + 16), 0u);
}

// Rows that differ between the instances of a category.
TEST(Catalogue, PerInstanceDifferences)
{
    // The compared fields; e.g. IN04 defaults to 12000 in instance 1 but 10000 in instance 5, and
    // IN05's applicability is 5 in instance 1 but 1 in instance 4.
    struct Case {
        int c, i, n;
        int def, list, appl, rangeKind, decimalSource;
    };
    const Case cases[] = {
        {2, 1, 1, 0, 18, 0, 0, 0},     {2, 4, 1, 0, 18, 0, 0, 0},    {2, 1, 2, 1, 0, 5, 0, 0},
        {2, 2, 2, 0, 0, 6, 0, 0},      {2, 6, 2, 0, 0, 6, 0, 0},     {2, 1, 3, 0, 0, 5, 0, 1},
        {2, 1, 4, 12000, 0, 5, 0, 1},  {2, 5, 4, 10000, 0, 6, 0, 1}, {2, 1, 5, 0, 31, 5, 0, 0},
        {2, 3, 5, 0, 31, 6, 0, 0},     {2, 4, 5, 0, 0, 1, 0, 0},     {2, 2, 6, 0, 19, 6, 11, 0},
        {2, 5, 6, 0, 19, 1, 0, 0},     {2, 3, 9, 0, 21, 6, 11, 0},   {2, 6, 9, 0, 21, 1, 0, 0},
        {2, 1, 8, 0, 0, 5, 0, 4},      {2, 2, 11, 0, 0, 6, 0, 5},    {2, 6, 15, 0, 24, 1, 0, 0},
        {12, 1, 1, 0, 0, 0, 2, 2},     {12, 1, 16, 0, 0, 0, 3, 3},   {13, 1, 2, 600, 0, 16, 0, 0},
        {13, 1, 11, 600, 0, 17, 0, 0}, {14, 1, 12, 1, 0, 10, 7, 0},  {15, 1, 2, 575, 0, 14, 0, 0},
    };
    for (const Case& k : cases) {
        const ParameterDef* d = Find(k.c, k.i, k.n);
        ASSERT_NE(d, nullptr);
        // Codes repeat across instances, so the trace adds the instance number to every failure
        // below.
        SCOPED_TRACE(std::string(d->code) + " instance " + std::to_string(k.i));
        EXPECT_EQ(d->defaultValue, k.def);
        EXPECT_EQ(d->choiceList, k.list);
        EXPECT_EQ(d->applicability, k.appl);
        EXPECT_EQ(d->rangeKind, k.rangeKind);
        EXPECT_EQ(d->decimalSource, k.decimalSource);
    }
}

TEST(Catalogue, RegularCategoriesFollowTheirPatterns)
{
    struct Case {
        int c, i, n;
        const char *code, *en, *ja;
        int min, max, decimals, def, unit, type;
    };
    // Sample rows from categories built by pattern: the item number shows in the code and in both
    // names, e.g. TL.A02 is item 2 of instance 2, default 9999 with one decimal place.
    const Case cases[] = {
        {5, 2, 1, "TL.A01", "X axis point A01", "X軸折点A01", -9999, 9999, 1, -9999, UnitPercent,
         StorageSigned},
        {5, 2, 2, "TL.A02", "X axis point A02", "X軸折点A02", -9999, 9999, 1, 9999, UnitPercent,
         StorageSigned},
        {6, 3, 17, "PT.B01", "Y axis point B01", "Y軸折点B01", -9999, 9999, 1, -9999, UnitPercent,
         StorageSigned},
        {7, 4, 17, "TT.B01", "Y axis point B01", "Y軸折点B01", 0, 60000, 1, 0, UnitSeconds,
         StorageUnsigned},
        {7, 4, 32, "TT.B16", "Y axis point B16", "Y軸折点B16", 0, 60000, 1, 60000, UnitSeconds,
         StorageUnsigned},
        {8, 1, 40, "PPA40", "Variable parameter (% format) 40", "可変パラメータ(％形)40", -9999,
         9999, 1, 0, UnitPercent, StorageFloat},
        {9, 1, 1, "TPA01", "Variable parameter (time format) 1", "可変パラメータ(時間形)1", 0,
         60000, 1, 0, UnitSeconds, StorageUnsigned},
        {10, 1, 3, "FPA03", "Variable parameter (flag format) 3", "可変パラメータ(ﾌﾗｸﾞ形)3", 0, 1,
         0, 0, UnitNone, StorageSigned},
        {11, 1, 10, "IPA10", "Variable parameter (index format) 10", "可変パラメータ(ｲﾝﾃﾞｯｸｽ形)10",
         0, 30000, 0, 0, UnitNone, StorageSigned},
        {12, 1, 8, "EP1-7", "Engineering unit parameter 1-7", "工業単位パラメータ1-7", 0, 0, 0, 0,
         UnitNone, StorageFloat},
        {13, 1, 2, "UF-01", "UF1KEY ASSIGNMENT ITEM 1", "ＵＦ１割付け内容１", 600, 4000, 0, 600,
         UnitNone, StorageSigned},
        {13, 1, 18, "UF-08", "UF2KEY ASSIGNMENT ITEM 8", "ＵＦ２割付け内容８", 600, 4000, 0, 600,
         UnitNone, StorageSigned},
        {14, 1, 1, "DI.TOP", "DI PRO-1 S.PT", "ﾃﾞｼﾞﾀﾙ入力処理１始点", 0, 12, 0, 0, UnitNone,
         StorageSigned},
        {14, 1, 7, "DI.NBR", "DI PRO-1 NO.", "ﾃﾞｼﾞﾀﾙ入力処理１個数", 1, 13, 0, 1, UnitNoText,
         StorageSigned},
        {15, 1, 1, "Id-01", "HARDWARE TYPE 1", "ハードウエアタイプ１", -32768, 32767, 0, 3076,
         UnitNone, StorageHex},
        {17, 1, 3, "TRD.03", "TREND 3 ASSIGN", "トレンド３割付", 0, 32767, 0, 0, UnitNone,
         StorageSigned},
        {17, 1, 4, "TRD.TM", "TREND CYCLE", "トレンド周期", 1, 30000, 0, 1, UnitSeconds,
         StorageSigned},
        {18, 1, 1, "AO1", "ANALOG OUTPUT1", "アナログ出力1", 0, 32767, 0, 0, UnitNone,
         StorageSigned},
        {18, 1, 11, "DO8", "DIGITAL OUTPUT8", "デジタル出力8", 0, 32767, 0, 0, UnitNone,
         StorageSigned},
    };
    for (const Case& k : cases) {
        const ParameterDef* d = Find(k.c, k.i, k.n);
        ASSERT_NE(d, nullptr);
        SCOPED_TRACE(k.code);
        EXPECT_STREQ(d->code, k.code);
        EXPECT_STREQ(d->nameEn, k.en);
        EXPECT_STREQ(d->nameJp, k.ja);
        EXPECT_EQ(d->min, k.min);
        EXPECT_EQ(d->max, k.max);
        EXPECT_EQ(d->decimals, k.decimals);
        EXPECT_EQ(d->defaultValue, k.def);
        EXPECT_EQ(d->unit, k.unit);
        EXPECT_EQ(d->storageType, k.type);
    }
    // Choice lists and after-edit actions exist only on some rows, so they are checked here,
    // outside the table.
    EXPECT_EQ(Find(5, 1, 33)->choiceList, 31);
    EXPECT_EQ(Find(10, 1, 1)->choiceList, 32);
    EXPECT_EQ(Find(18, 1, 3)->choiceList, 40);
    EXPECT_EQ(Find(18, 1, 4)->choiceList, 41);
    EXPECT_EQ(Find(18, 1, 4)->afterEdit, AfterEditUnitProgram);
    EXPECT_EQ(Find(1, 1, 10)->afterEdit, AfterEditInput1Range);
    EXPECT_EQ(Find(1, 1, 11)->afterEdit, AfterEditInput1Range);
}

TEST(Catalogue, JapaneseNames)
{
    struct Case {
        int c, i, n;
        const char* ja;
    };
    // Names are quoted exactly, full-width and half-width forms and double blanks included.
    const Case quoted[] = {
        {1, 1, 2, "演算周期"},
        {1, 1, 3, "コントロールタイプ"},
        {1, 1, 10, "入力レンジ１種類"},
        {1, 1, 19, "モータ制御方法選択"},
        {1, 1, 28, "［未使用］"},
        {1, 1, 31, "［拡張用設定］"},
        {1, 1, 32, "［特殊機能］"},
        {2, 3, 1, "入力使用"},
        {2, 1, 2, "工業単位値表示  小数点位置"},
        {3, 1, 1, "ＰＩＤ演算方式"},
        {3, 2, 2, "ＰＩＤ組指定"},
        {3, 1, 3, "制御動作"},
        {3, 1, 4, "工業単位番号指定"},
        {4, 5, 1, "比例帯"},
        {4, 1, 2, "積分時間"},
        {4, 1, 3, "微分時間"},
        {13, 1, 1, "ＵＦ１キー基本登録"},
        {13, 1, 2, "ＵＦ１割付け内容１"},
        {14, 1, 1, "ﾃﾞｼﾞﾀﾙ入力処理１始点"},
        {14, 1, 7, "ﾃﾞｼﾞﾀﾙ入力処理１個数"},
        {15, 1, 1, "ハードウエアタイプ１"},
        {15, 1, 3, "ＲＯＭ  ＩＤ"},
        {16, 1, 1, "設定遷移選択"},
        {16, 1, 2, "キーロック [PARA]"},
        {17, 1, 1, "トレンド１割付"},
        {17, 1, 4, "トレンド周期"},
        {18, 1, 1, "アナログ出力1"},
        {18, 1, 4, "デジタル出力1"},
        {5, 1, 33, "接続番号"},
        {8, 1, 1, "可変パラメータ(％形)1"},
        {9, 1, 1, "可変パラメータ(時間形)1"},
        {10, 1, 1, "可変パラメータ(ﾌﾗｸﾞ形)1"},
        {11, 1, 1, "可変パラメータ(ｲﾝﾃﾞｯｸｽ形)1"},
        {12, 1, 1, "工業単位パラメータ1-0"},
    };
    for (const Case& k : quoted)
        EXPECT_STREQ(Find(k.c, k.i, k.n)->nameJp, k.ja) << Find(k.c, k.i, k.n)->code;

    // Every entry has names in both languages, and the texts the program writes in Japanese
    // files (CP932) can be encoded.
    for (const ParameterDef& d : Catalogue()) {
        // Empty names and codes are rejected; EncodeCp932 must report complete for each Japanese
        // name.
        EXPECT_GT(std::string(d.nameJp).size(), 0u) << d.code;
        EXPECT_GT(std::string(d.nameEn).size(), 0u) << d.code;
        EXPECT_GT(std::string(d.code).size(), 0u);
        const ConvertedText encoded = EncodeCp932(d.nameJp);
        EXPECT_TRUE(encoded.complete) << d.code << " " << d.nameJp;
        EXPECT_FALSE(encoded.text.empty());
    }
}

TEST(Catalogue, CodesCarryTheirAlignmentBlanks)
{
    for (const ParameterDef& d : Catalogue()) {
        // Category 3 codes must be six characters long and category 4 codes four, with blanks at
        // the front as in "    RA" and "  BR".
        if (d.category == 3 || d.category == 4) {
            const std::size_t width = d.category == 3 ? 6 : 4;
            EXPECT_EQ(std::string(d.code).size(), width) << "[" << d.code << "]";
        }
    }
    EXPECT_STREQ(Find(3, 1, 6)->code, "    RA");
    EXPECT_STREQ(Find(4, 1, 9)->code, "  BR");
}
