/*
 * Checks the conversions between UTF-8 and the CP932 and Latin-1 code pages. Each conversion
 * returns the converted bytes together with a complete flag, which is false when some character
 * had no place in the target. Every encoding case runs through EncodeCp932, EncodeInCodePage and
 * EncodeForFile, so the three entry points must agree on the bytes and on the flag. Decoding is
 * checked the same way, with byte strings that stop mid-character or hold a byte CP932 lacks.
 */
#include "model/TextEncoding.h"

#include <gtest/gtest.h>

using namespace vk6;

TEST(TextEncoding, Cp932BytesAndWhatItCannotEncode)
{
    struct Case {
        const char* utf8;
        const char* bytes;
        bool complete;
    };
    // Each row pairs text with the exact bytes expected; the empty string must give empty bytes
    // and still count as complete.
    const Case cases[] = {
        {"ＩＤデータ", "\x82\x68\x82\x63\x83\x66\x81\x5B\x83\x5E", true},
        {"残 0 ﾕﾆｯﾄ", "\x8E\x63 0 \xD5\xC6\xAF\xC4", true},
        {"①～", "\x87\x40\x81\x60", true},
        {"", "", true},
        // Outside CP932: the snowman, an emoji, the wave dash's look-alike U+301C and the euro. The
        // encoder's stand-in FC FC stays in the bytes.
        {"a☃b",
         "a\xFC\xFC"
         "b",
         false},
        {"😀", "\xFC\xFC", false},
        {"〜", "\xFC\xFC", false},
        {"€1",
         "\xFC\xFC"
         "1",
         false},
    };
    for (const Case& k : cases) {
        const ConvertedText encoded = EncodeCp932(k.utf8);
        EXPECT_EQ(encoded.text, k.bytes) << k.utf8;
        EXPECT_EQ(encoded.complete, k.complete) << k.utf8;
        // EncodeForFile returns only the bytes, so its completeness is checked through
        // EncodeInCodePage with Japanese instead.
        EXPECT_EQ(EncodeInCodePage(k.utf8, Language::Japanese).complete, k.complete) << k.utf8;
        EXPECT_EQ(EncodeForFile(k.utf8, Language::Japanese), k.bytes) << k.utf8;
    }
}

TEST(TextEncoding, Latin1ForEnglishFiles)
{
    // For English the target is Latin-1: é becomes the single byte E9, while a character Latin-1
    // lacks becomes '?' and clears complete.
    const ConvertedText plain = EncodeInCodePage("Model No. é", Language::English);
    EXPECT_EQ(plain.text, "Model No. \xE9");
    EXPECT_TRUE(plain.complete);
    const ConvertedText snowman = EncodeInCodePage("a☃b", Language::English);
    EXPECT_EQ(snowman.text, "a?b");
    EXPECT_FALSE(snowman.complete);
}

TEST(TextEncoding, Cp932DecodingReportsBadBytes)
{
    struct Case {
        const char* bytes;
        const char* utf8;
        bool complete;
    };
    const Case cases[] = {
        {"\x90\xDD\x92\xE8\x92\x6C", "設定値", true},
        {"\xD5\xC6\xAF\xC4", "ﾕﾆｯﾄ", true},
        {"a\x90", "a", false}, // a lead byte whose second byte was cut off
        {"a\x80"
         "b",
         "a\x1A"
         "b",
         false}, // no CP932 byte
    };
    for (const Case& k : cases) {
        const ConvertedText decoded = DecodeCp932(k.bytes);
        EXPECT_EQ(decoded.text, k.utf8) << k.bytes;
        EXPECT_EQ(decoded.complete, k.complete) << k.bytes;
    }
}
