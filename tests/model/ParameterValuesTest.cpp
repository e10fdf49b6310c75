/*
 * Checks the value logic for single parameters against images built from Defaults() and small
 * Prepare steps. It covers how SetFromText checks, rounds, ranges and stores typed text and what
 * it changes after a store, what ValueText and CellTexts show, Applicability's rules, Range's
 * computed kinds, HintText, and the search for stored values outside the table's bounds. Each case
 * starts from a fresh default image, applies its setup and then acts. A cell is named by category,
 * instance and item, as Def and Put take them. A refused edit must leave the whole image equal to
 * what it was before.
 */
#include "model/ParameterValues.h"
#include "model/InputRange.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "support/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace vk6;

namespace {

using Prepare = std::function<void(ConfigImage&)>;
// Leaves the default image as it is.
const Prepare kDefaults = [](ConfigImage&) {};

// Input 1 switched to a linear range, with the input in use.
const Prepare kLinearInput = [](ConfigImage& img) {
    // Code 64 is a linear range. Put does not derive, so DeriveInput1Range is called by hand to
    // bring IN02..IN04 into line before they are read.
    Put(img, 1, 1, 10, 64);
    DeriveInput1Range(img);
    // IN01 = 1 marks input 1 as in use, which the applicability rules look at.
    Put(img, 2, 1, 1, 1);
};

const Prepare kInput1InUse = [](ConfigImage& img) { Put(img, 2, 1, 1, 1); };

// The cases below treat the value 2056 in category 15's first word as a position output; the
// defaults give a current output.
const Prepare kPositionOutput = [](ConfigImage& img) { Put(img, 15, 1, 1, 2056); };

std::string Text(const ConfigImage& image, int c, int i, int n, Language lang = Language::English)
{
    return ValueText(image, Def(c, i, n), lang);
}

} // namespace

// Typed text against (parameter, configuration): accepted or not, and what the cell shows then.
TEST(SetFromText, TypedTextIsCheckedParsedRangedAndStored)
{
    struct Case {
        const char* what;
        int c, i, n;
        Prepare setup;
        const char* text;
        bool accepted;
        const char* shown; // value text afterwards (nullptr: not checked)
    };
    // Gives C01 a non-zero value, so a refused edit can be seen to keep it.
    const Prepare kNine = [](ConfigImage& i) { Put(i, 1, 1, 1, 9); };
    // C07 runs from -10.0 to 110.0 and is stored in tenths. So 105.06 rounds half up to 105.1,
    // -10.06 rounds to -10.1 below the minimum, and -10.01 rounds onto -10.0. C21 and C22 bound
    // each other with a gap of 500, from defaults of 1000 and 9000. So C21 may rise to 8500 and
    // C22 may fall to 1500.
    const Case cases[] = {
        {"eight characters", 1, 1, 1, kDefaults, "12345678", false, "0"},
        {"seven characters", 1, 1, 1, kDefaults, "0012345", true, "12345"},
        {"minus and point pass the character check", 1, 1, 7, kDefaults, "-1.5", true, "-1.5"},
        // Text that is not a number for its cell is refused and the old value stays.
        {"a minus inside the digits", 1, 1, 1, kNine, "1-2", false, "9"},
        {"a point in an integer", 1, 1, 1, kNine, "1.5", false, "9"},
        {"a trailing point in an integer", 1, 1, 1, kNine, "5.", false, "9"},
        {"empty text", 1, 1, 1, kNine, "", false, "9"},
        {"a lone minus", 1, 1, 1, kNine, "-", false, "9"},
        {"a lone point", 1, 1, 7, kDefaults, ".", false, "0.0"},
        {"a minus after digits with decimals", 1, 1, 7, kDefaults, "5-", false, "0.0"},
        {"a trailing point with decimals", 1, 1, 7, kDefaults, "5.", true, "5.0"},
        {"a leading point", 1, 1, 7, kDefaults, ".5", true, "0.5"},
        {"a minus and a leading point", 1, 1, 7, kDefaults, "-.5", true, "-0.5"},
        {"leading zeros", 1, 1, 1, kDefaults, "007", true, "7"},
        {"letters", 1, 1, 1, kDefaults, "12a", false, "0"},
        {"a second point", 1, 1, 7, kDefaults, "1.2.3", false, "0.0"},
        {"minus after the point", 1, 1, 7, kDefaults, "1.-2", false, "0.0"},
        {"rounded half up", 1, 1, 7, kDefaults, "105.06", true, "105.1"},
        {"above the maximum", 1, 1, 7, kDefaults, "110.1", false, "0.0"},
        {"at the maximum", 1, 1, 7, kDefaults, "110", true, "110.0"},
        {"at the minimum", 1, 1, 7, kDefaults, "-10.0", true, "-10.0"},
        {"below the minimum after rounding", 1, 1, 7, kDefaults, "-10.06", false, "0.0"},
        {"rounded onto the minimum", 1, 1, 7, kDefaults, "-10.01", true, "-10.0"},
        {"choice value", 1, 1, 2, kDefaults, "5", true, "5: 0.5s(500ms)"},
        {"choice value out of range", 1, 1, 2, kDefaults, "0", false, "1: 0.1s(100ms)"},
        {"C21 up to C22 - 500", 1, 1, 21, kDefaults, "8500", true, "8500"},
        {"C21 above C22 - 500", 1, 1, 21, kDefaults, "8501", false, "1000"},
        {"C22 from C21 + 500", 1, 1, 22, kDefaults, "1500", true, "1500"},
        {"C22 below C21 + 500", 1, 1, 22, kDefaults, "1499", false, "9000"},
        {"RL up to RH", 4, 3, 4, kDefaults, "100.0", true, "100.0"},
        {"RL above RH", 4, 3, 4, kDefaults, "100.1", false, "0.0"},
        {"RH down to RL", 4, 3, 5, [](ConfigImage& i) { Put(i, 4, 3, 4, 500); }, "50.0", true,
         "50.0"},
        {"RH below RL", 4, 3, 5, [](ConfigImage& i) { Put(i, 4, 3, 4, 500); }, "49.9", false,
         "100.0"},
        {"unsigned time", 4, 1, 2, kDefaults, "6000.0", true, "6000.0"},
        {"DI.NBR with DI.TOP 5 up to 8", 14, 1, 8, [](ConfigImage& i) { Put(i, 14, 1, 2, 5); }, "8",
         true, "8"},
        {"DI.NBR with DI.TOP 5 not 9", 14, 1, 8, [](ConfigImage& i) { Put(i, 14, 1, 2, 5); }, "9",
         false, "1"},
        {"DI.NBR not 0", 14, 1, 8, [](ConfigImage& i) { Put(i, 14, 1, 2, 5); }, "0", false, "1"},
        {"IN06 of input 2 may be 3", 2, 2, 6, kDefaults, "3", true,
         "3: temp. compensated with input 3"},
        {"IN06 of input 2 is not itself", 2, 2, 6, kDefaults, "2", false,
         "0: temp. not compensated         "},
        {"IN09 of input 3 is not itself", 2, 3, 9, kDefaults, "3", false, nullptr},
        {"IN06 of input 5 has no such rule", 2, 5, 6, kDefaults, "3", true, nullptr},
        {"preset cascade needs a cascade control type", 1, 1, 6, kDefaults, "2", false,
         "0: auto(AUTO)"},
        {"preset cascade with control type 1", 1, 1, 6, [](ConfigImage& i) { Put(i, 1, 1, 3, 1); },
         "2", true, "2: cascade(CAS)"},
        {"% variable parameter", 8, 1, 1, kDefaults, "-50.0", true, "-50.0"},
        {"engineering unit parameter", 12, 1, 1, kDefaults, "600.0", true, "600.0"},
        {"engineering unit parameter out of the input range", 12, 1, 1, kDefaults, "1200.1", false,
         "0.0"},
        {"engineering unit parameter, empty input range", 12, 1, 1,
         [](ConfigImage& i) { Put(i, 2, 1, 4, 0); }, "0", false, nullptr},
        {"decimals from a damaged IN02 above 4", 2, 1, 3,
         [](ConfigImage& i) {
             // IN02 is written after the derive, so it stays damaged. Seven decimals makes any
             // IN03 text refused; the next case, with -1, also shows "Error".
             kLinearInput(i);
             Put(i, 2, 1, 2, 7);
         },
         "1", false, nullptr},
        {"decimals from a damaged IN02 below 0", 2, 1, 3,
         [](ConfigImage& i) {
             kLinearInput(i);
             Put(i, 2, 1, 2, -1);
         },
         "1", false, "Error"},
        {"a damaged PV-IN names no input", 12, 1, 1, [](ConfigImage& i) { Put(i, 3, 1, 4, 9); },
         "0", false, "Error"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from a fresh default image, so no case depends on what an earlier one
        // stored.
        ConfigImage image = Defaults();
        k.setup(image);
        // The whole image is copied before the edit, so a refused edit can be compared against it.
        const ConfigImage before = image;
        const EditResult r = SetFromText(image, k.c, k.i, k.n, k.text);
        // Any result other than Rejected counts as accepted, whether Stored or StoredSource.
        EXPECT_EQ(r != EditResult::Rejected, k.accepted);
        if (!k.accepted) {
            EXPECT_TRUE(image == before) << "a refused edit changed the image";
        }
        // A null expected text means only acceptance and the unchanged image are checked.
        if (k.shown) {
            EXPECT_EQ(Text(image, k.c, k.i, k.n), k.shown);
        }
    }
}

TEST(SetFromText, StorageOfFloatsAndBits)
{
    ConfigImage image = Defaults();
    // A % parameter is stored as a fraction: -50.0 becomes -0.5.
    ASSERT_NE(SetFromText(image, 8, 1, 1, "-50.0"), EditResult::Rejected);
    EXPECT_FLOAT_EQ(StoredFloat(image, Def(8, 1, 1)), -0.5f);
    StoreFloat(image, Def(8, 1, 2), 1.0f);
    // The fraction 1.0 shows as 100.0.
    EXPECT_EQ(Text(image, 8, 1, 2), "100.0");

    // Input group 1 spans 0..12000 with one decimal: a fraction of 0.5 is 600.0.
    ASSERT_NE(SetFromText(image, 12, 1, 1, "900.0"), EditResult::Rejected);
    // The text 900.0 is 9000 in tenths, and 9000 / 12000 gives 0.75.
    EXPECT_FLOAT_EQ(StoredFloat(image, Def(12, 1, 1)), 0.75f);
    StoreFloat(image, Def(12, 1, 1), 0.5f);
    EXPECT_EQ(Text(image, 12, 1, 1), "600.0");
    // EP2 follows PID control 2's " PV-IN": input 3 spans 0..10000 with no decimals.
    Put(image, 3, 2, 4, 3);
    ASSERT_NE(SetFromText(image, 12, 1, 9, "2500"), EditResult::Rejected);
    // 2500 out of 0..10000 is stored as 0.25.
    EXPECT_FLOAT_EQ(StoredFloat(image, Def(12, 1, 9)), 0.25f);

    // A KEYLOCK edit changes only its own bit of the shared word.
    image.parameters.setU16(Def(16, 1, 2).storage, 0x0011);
    ASSERT_NE(SetFromText(image, 16, 1, 4, "1"), EditResult::Rejected);
    // Item 4 owns the mask 0x0004: setting it turns 0x0011 into 0x0015 and leaves the other bits
    // as they were.
    EXPECT_EQ(image.parameters.u16(Def(16, 1, 2).storage), 0x0015u);
    ASSERT_NE(SetFromText(image, 16, 1, 2, "0"), EditResult::Rejected);
    // Item 2 owns the mask 0x0001: clearing it turns 0x0015 into 0x0014.
    EXPECT_EQ(image.parameters.u16(Def(16, 1, 2).storage), 0x0014u);
}

TEST(SetFromText, FollowUps)
{
    ConfigImage image = Defaults();
    // Storing C10 through SetFromText derives input 1's range at once. For linear code 64 that is
    // no decimals and 0 to 10000.
    EXPECT_EQ(SetFromText(image, 1, 1, 10, "64"), EditResult::Stored);
    EXPECT_EQ(Raw(image, 2, 1, 2), 0);
    EXPECT_EQ(Raw(image, 2, 1, 4), 10000);
    EXPECT_EQ(Raw(image, 2, 1, 3), 0);
    EXPECT_EQ(SetFromText(image, 1, 1, 10, "36"), EditResult::Stored);
    // Code 36 in Celsius gives a low of -6000, as the range table gives.
    EXPECT_EQ(Raw(image, 2, 1, 3), -6000);
    EXPECT_EQ(SetFromText(image, 1, 1, 10, "0"), EditResult::Stored);
    // Changing C11 derives again: with C10 = 0, Fahrenheit gives a high of 2400.
    EXPECT_EQ(SetFromText(image, 1, 1, 11, "1"), EditResult::Stored);
    EXPECT_EQ(Raw(image, 2, 1, 4), 2400); // K09 in Fahrenheit
    // A category 18 edit reports StoredSource and writes the output terminal word of ConfigImage.
    EXPECT_EQ(SetFromText(image, 18, 1, 1, "9001"), EditResult::StoredSource);
    EXPECT_EQ(image.parameters.i16(ConfigImage::outputTerminal(1)), 9001);
    // Category 19 takes no typed value.
    EXPECT_EQ(SetFromText(image, 19, 1, 1, "1"), EditResult::Rejected);
}

TEST(ValueText, Formats)
{
    struct Case {
        int c, i, n;
        Prepare setup;
        Language lang;
        const char* text;
    };
    const auto en = Language::English;
    const auto ja = Language::Japanese;
    // A choice shows its number and its text, and a code with no text shows the number alone.
    // Category 15 shows four hex digits, so -1 shows as FFFF. Item 18 of category 7 reads as
    // unsigned: 60000 tenths show as 6000.0. IN03 takes its decimals from IN02, so 2 gives -60.00
    // and 4 gives 1.2345. An IN02 above the range shows no decimals, while a negative one shows
    // Error. A % float is multiplied by 100, so 1.0e6 shows 1e8 in exponent form.
    const Case cases[] = {
        {1, 1, 2, kDefaults, en, "1: 0.1s(100ms)"},
        {1, 1, 2, kDefaults, ja, "1: 0.1秒(100ms)"},
        {1, 1, 10, [](ConfigImage& i) { Put(i, 1, 1, 10, 25); }, en, "25"}, // no text for 25
        {1, 1, 10, [](ConfigImage& i) { Put(i, 1, 1, 10, 3); }, en,
         "3: K(CA)      K29 -200.0 to +1200.0'C -300 to +2400'F"},
        {15, 1, 1, kDefaults, en, "0C04(HEX)"},
        {15, 1, 1, kDefaults, ja, "0C04(16進数)"},
        {15, 1, 2, [](ConfigImage& i) { Put(i, 15, 1, 2, -1); }, en, "FFFF(HEX)"},
        {1, 1, 7, [](ConfigImage& i) { Put(i, 1, 1, 7, 1050); }, en, "105.0"},
        {5, 1, 1, kDefaults, en, "-999.9"},
        {7, 1, 18, kDefaults, en, "6000.0"}, // unsigned 60000
        {1, 1, 33, [](ConfigImage& i) { Put(i, 1, 1, 33, -19999); }, en, "-19.999"},
        {2, 1, 3,
         [](ConfigImage& i) {
             Put(i, 2, 1, 2, 2);
             Put(i, 2, 1, 3, -6000);
         },
         en, "-60.00"},
        {2, 1, 3,
         [](ConfigImage& i) {
             Put(i, 2, 1, 2, 4);
             Put(i, 2, 1, 3, 12345);
         },
         en, "1.2345"},
        {2, 1, 4, [](ConfigImage& i) { Put(i, 2, 1, 2, 9); }, en, "0"}, // damaged: no decimals
        {2, 1, 4, [](ConfigImage& i) { Put(i, 2, 1, 2, -2); }, en, "Error"},
        {8, 1, 1, [](ConfigImage& i) { StoreFloat(i, Def(8, 1, 1), -0.00004f); }, en, "0.0"},
        {8, 1, 1, [](ConfigImage& i) { StoreFloat(i, Def(8, 1, 1), 1.0e6f); }, en, "1.000000E+08"},
        {10, 1, 1, [](ConfigImage& i) { Put(i, 10, 1, 1, 1); }, en, "1: ON"},
        {17, 1, 1, [](ConfigImage& i) { Put(i, 17, 1, 1, 12); }, en, "12: UNIT12"},
        {16, 1, 3, [](ConfigImage& i) { Put(i, 16, 1, 3, 1); }, en, "1: keylock enabled"},
    };
    for (const Case& k : cases) {
        ConfigImage image = Defaults();
        k.setup(image);
        // The parameter's code is printed to name a failing case.
        EXPECT_EQ(Text(image, k.c, k.i, k.n, k.lang), k.text) << Def(k.c, k.i, k.n).code;
    }
}

TEST(Applicability, EveryRule)
{
    struct Case {
        const char* what;
        int c, i, n;
        Prepare setup;
        int expected;
    };
    // Three outcomes are possible: Editable, ReadOnly and NotApplicable. Rules 8 and 9 are the two
    // sides of one test: item 8 is editable while integral time (item 2) is 0, and item 11 only
    // once integral time is set. Rule 7 reads the control type of its own instance only.
    const Case cases[] = {
        {"rule 0", 1, 1, 1, kDefaults, Editable},
        {"rule 1", 1, 1, 28, kDefaults, NotApplicable},
        {"rule 2, current output", 1, 1, 19, kDefaults, NotApplicable},
        {"rule 2, position output", 1, 1, 19, kPositionOutput, Editable},
        {"rule 3, current output", 1, 1, 21, kDefaults, NotApplicable},
        {"rule 3, position output", 1, 1, 21, kPositionOutput, Editable},
        {"rule 3, C19 = 2", 1, 1, 21,
         [](ConfigImage& i) {
             kPositionOutput(i);
             // C19 = 2 turns C21 off even on a position output.
             Put(i, 1, 1, 19, 2);
         },
         NotApplicable},
        {"rule 4, no communication", 1, 1, 25, kDefaults, NotApplicable},
        {"rule 4, RS-485", 1, 1, 25, [](ConfigImage& i) { Put(i, 15, 1, 2, 639); }, Editable},
        {"rule 5, input unused", 2, 1, 2, [](ConfigImage& i) { Put(i, 2, 1, 1, 0); },
         NotApplicable},
        {"rule 5, IN02 of a thermocouple", 2, 1, 2, kInput1InUse, ReadOnly},
        {"rule 5, IN02 of an unused input", 2, 1, 2, kDefaults, NotApplicable},
        {"rule 5, IN04 of a linear input", 2, 1, 4, kLinearInput, Editable},
        {"rule 5, IN05 of a thermocouple", 2, 1, 5, kInput1InUse, NotApplicable},
        {"rule 5, IN05 of a linear input", 2, 1, 5, kLinearInput, Editable},
        {"rule 5, IN07 without compensation", 2, 1, 7, kLinearInput, NotApplicable},
        {"rule 5, IN07 with compensation", 2, 1, 7,
         [](ConfigImage& i) {
             kLinearInput(i);
             // IN06 = 2 turns compensation on, which makes IN07 editable.
             Put(i, 2, 1, 6, 2);
         },
         Editable},
        {"rule 5, IN11 with pressure compensation", 2, 1, 11,
         [](ConfigImage& i) {
             kLinearInput(i);
             // IN09 = 3 selects pressure compensation, which makes IN11 editable.
             Put(i, 2, 1, 9, 3);
         },
         Editable},
        {"rule 5, IN13 without square root", 2, 1, 13, kLinearInput, NotApplicable},
        {"rule 5, IN13 with square root", 2, 1, 13,
         [](ConfigImage& i) {
             kLinearInput(i);
             // IN12 = 1 turns the square root on, which makes IN13 editable.
             Put(i, 2, 1, 12, 1);
         },
         Editable},
        {"rule 5, IN14", 2, 1, 14, kInput1InUse, Editable},
        {"rule 6, input unused", 2, 2, 3, kDefaults, NotApplicable},
        {"rule 6, IN03 in use", 2, 2, 3, [](ConfigImage& i) { Put(i, 2, 2, 1, 1); }, Editable},
        {"rule 6, IN07 compensated by thermocouple input 1", 2, 2, 7,
         [](ConfigImage& i) {
             Put(i, 2, 2, 1, 1);
             Put(i, 2, 2, 6, 1);
         },
         NotApplicable},
        {"rule 6, IN07 compensated by input 3", 2, 2, 7,
         [](ConfigImage& i) {
             Put(i, 2, 2, 1, 1);
             Put(i, 2, 2, 6, 3);
         },
         Editable},
        {"rule 6, IN07 compensated by linear input 1", 2, 2, 7,
         [](ConfigImage& i) {
             // With input 1 linear rather than a thermocouple, IN07 of input 2 becomes editable
             // even though input 1 does the compensating.
             kLinearInput(i);
             Put(i, 2, 2, 1, 1);
             Put(i, 2, 2, 6, 1);
         },
         Editable},
        {"rule 6, IN08 compensated by input 1", 2, 3, 8,
         [](ConfigImage& i) {
             Put(i, 2, 3, 1, 1);
             Put(i, 2, 3, 6, 1);
         },
         Editable},
        {"rule 6, IN10 without pressure compensation", 2, 3, 10,
         [](ConfigImage& i) { Put(i, 2, 3, 1, 1); }, NotApplicable},
        {"rule 6, IN13 with square root", 2, 2, 13,
         [](ConfigImage& i) {
             Put(i, 2, 2, 1, 1);
             Put(i, 2, 2, 12, 1);
         },
         Editable},
        {"rule 1 for IN05 of input 4", 2, 4, 5, [](ConfigImage& i) { Put(i, 2, 4, 1, 1); },
         NotApplicable},
        {"rule 7, normal PID", 3, 2, 14, kDefaults, Editable},
        {"rule 7, derivative-based PID", 3, 2, 14, [](ConfigImage& i) { Put(i, 3, 2, 1, 1); },
         NotApplicable},
        {"rule 7 looks at its own control", 3, 1, 14, [](ConfigImage& i) { Put(i, 3, 2, 1, 1); },
         Editable},
        {"rule 8, no integral time", 4, 5, 8, kDefaults, Editable},
        {"rule 8, integral time", 4, 5, 8, [](ConfigImage& i) { Put(i, 4, 5, 2, 10); },
         NotApplicable},
        {"rule 9, no integral time", 4, 5, 11, kDefaults, NotApplicable},
        {"rule 9, integral time", 4, 5, 11, [](ConfigImage& i) { Put(i, 4, 5, 2, 10); }, Editable},
        {"rule 10, DI.TOP 0", 14, 1, 9, kDefaults, NotApplicable},
        {"rule 10, DI.TOP set", 14, 1, 9, [](ConfigImage& i) { Put(i, 14, 1, 3, 4); }, Editable},
        {"rule 11, thermocouple", 1, 1, 11, kDefaults, Editable},
        {"rule 11, linear", 1, 1, 11, [](ConfigImage& i) { Put(i, 1, 1, 10, 64); }, NotApplicable},
        {"rule 12, thermocouple", 1, 1, 12, [](ConfigImage& i) { Put(i, 1, 1, 10, 31); }, Editable},
        {"rule 12, resistance thermometer", 1, 1, 12, [](ConfigImage& i) { Put(i, 1, 1, 10, 32); },
         NotApplicable},
        {"rule 13", 1, 1, 13, kDefaults, Editable},
        {"rule 14", 15, 1, 1, kDefaults, ReadOnly},
        {"rule 15, current output", 1, 1, 20, kDefaults, NotApplicable},
        {"rule 15, position output", 1, 1, 20, kPositionOutput, ReadOnly},
        {"rule 15, C19 = 2", 1, 1, 20,
         [](ConfigImage& i) {
             kPositionOutput(i);
             Put(i, 1, 1, 19, 2);
         },
         NotApplicable},
        {"rule 16, UF1 as setting items", 13, 1, 5, kDefaults, Editable},
        {"rule 16, UF1 as user switch", 13, 1, 5, [](ConfigImage& i) { Put(i, 13, 1, 1, 1); },
         NotApplicable},
        {"rule 17, UF2 as user switch", 13, 1, 12, [](ConfigImage& i) { Put(i, 13, 1, 10, 1); },
         NotApplicable},
        {"rule 17 ignores UF1", 13, 1, 12, [](ConfigImage& i) { Put(i, 13, 1, 1, 1); }, Editable},
    };
    for (const Case& k : cases) {
        ConfigImage image = Defaults();
        k.setup(image);
        EXPECT_EQ(Applicability(image, Def(k.c, k.i, k.n)), k.expected) << k.what;
    }
}

TEST(Range, ComputedKinds)
{
    ConfigImage image = Defaults();
    // Gives only the bounds, as a pair, so expectations can be written inline.
    const auto range = [&](int c, int i, int n) {
        const ValueRange r = Range(image, Def(c, i, n));
        return std::pair(r.low, r.high);
    };
    EXPECT_EQ(range(1, 1, 7), std::pair(-100, 1100));
    EXPECT_EQ(range(12, 1, 1), std::pair(0, 12000)); // kind 2: input 1
    // PID control 2's PV-IN is set to 2, so EP2 (category 12, item 9) follows input 2's range.
    Put(image, 3, 2, 4, 2);
    EXPECT_EQ(range(12, 1, 9), std::pair(0, 10000));    // kind 3: input 2
    // Kind 4 runs from C21 + 500 to 10000; the default C21 of 1000 gives 1500.
    EXPECT_EQ(range(1, 1, 22), std::pair(1500, 10000)); // kind 4
    // Kind 5 runs from 0 to C22 - 500; the default C22 of 9000 gives 8500.
    EXPECT_EQ(range(1, 1, 21), std::pair(0, 8500));     // kind 5
    Put(image, 14, 1, 6, 12);
    EXPECT_EQ(range(14, 1, 12), std::pair(1, 1)); // kind 7
    // C06 allows 0 to 1 while C03 is 0. With C03 = 2 the high rises to 2.
    EXPECT_EQ(range(1, 1, 6), std::pair(0, 1));   // kind 8, C03 = 0
    Put(image, 1, 1, 3, 2);
    EXPECT_EQ(range(1, 1, 6), std::pair(0, 2));
    // RL (item 4) runs from -2000 up to RH, here 300.
    Put(image, 4, 8, 5, 300);
    EXPECT_EQ(range(4, 8, 4), std::pair(-2000, 300)); // kind 9
    // RH (item 5) runs from RL, here -700, up to 2000.
    Put(image, 4, 8, 4, -700);
    EXPECT_EQ(range(4, 8, 5), std::pair(-700, 2000)); // kind 10
    EXPECT_EQ(range(2, 2, 6), std::pair(0, 3));       // kind 11: own instance refused on entry
    // With a damaged PV-IN there is no input range, and both bounds come out 0.
    Put(image, 3, 1, 4, 0);                           // damaged PV-IN
    EXPECT_EQ(range(12, 1, 1), std::pair(0, 0));
}

TEST(HintText, BothLanguages)
{
    struct Case {
        int c, i, n;
        Prepare setup;
        const char* en;
        const char* ja;
    };
    // A hint gives the instance and the item, each right-aligned in two places, then the range
    // with its unit, then the RAM and EEPROM addresses. Category 4 instance 8 therefore begins "
    // 8". Parameters set only with the mouse have no addresses, and the Japanese text of those
    // ends with a blank. A not-applicable range keeps its unit. A damaged IN02 gives Error in both
    // languages.
    const Case cases[] = {
        {1, 1, 7, kDefaults,
         " 1, 7     Valid settings: -10.0 to +110.0(%)     RAM address: 2007 / EEPROM address: "
         "7007",
         " 1, 7     設定範囲: -10.0～+110.0(%)     RAMアドレス: 2007 / EEPROMアドレス: 7007"},
        {1, 1, 1, kDefaults,
         " 1, 1     Valid settings: 0 to 30000     RAM address: 2001 / EEPROM address: 7001",
         " 1, 1     設定範囲: 0～30000     RAMアドレス: 2001 / EEPROMアドレス: 7001"},
        {1, 1, 19, kDefaults,
         " 1,19     Valid settings: Not Applicable     RAM address: 2019 / EEPROM address: 7019",
         " 1,19     設定範囲: 設定不可     RAMアドレス: 2019 / EEPROMアドレス: 7019"},
        {4, 8, 2, kDefaults,
         " 8, 2     Valid settings: 0.0 to 6000.0(s)     RAM address: 2386 / EEPROM address: 7386",
         " 8, 2     設定範囲: 0.0～6000.0(s)     RAMアドレス: 2386 / EEPROMアドレス: 7386"},
        {2, 1, 3, kLinearInput,
         " 1, 3     Valid settings: -19999 to +26000(U)     RAM address: 2103 / EEPROM address: "
         "7103",
         " 1, 3     設定範囲: -19999～+26000(U)     RAMアドレス: 2103 / EEPROMアドレス: 7103"},
        {2, 1, 3,
         [](ConfigImage& i) {
             kLinearInput(i);
             Put(i, 2, 1, 2, 4);
         },
         " 1, 3     Valid settings: -1.9999 to +2.6000(U)     RAM address: 2103 / EEPROM address: "
         "7103",
         " 1, 3     設定範囲: -1.9999～+2.6000(U)     RAMアドレス: 2103 / EEPROMアドレス: 7103"},
        {2, 1, 4, kDefaults,
         " 1, 4     Valid settings: Not Applicable(U)     RAM address: 2104 / EEPROM address: 7104",
         " 1, 4     設定範囲: 設定不可(U)     RAMアドレス: 2104 / EEPROMアドレス: 7104"},
        {2, 1, 3,
         [](ConfigImage& i) {
             kLinearInput(i);
             Put(i, 2, 1, 2, -1);
         },
         "Error", "Error"},
        {17, 1, 1, kDefaults, " 1, 1     Valid settings:Mouse right button only",
         " 1, 1     設定範囲:マウス右クリックでのみ設定可能 "},
        {18, 1, 11, kDefaults, " 1,11     Valid settings:Mouse right button only",
         " 1,11     設定範囲:マウス右クリックでのみ設定可能 "},
        {17, 1, 4, kDefaults, " 1, 4     Valid settings: 1 to 30000(s)",
         " 1, 4     設定範囲: 1～30000(s)"},
        {14, 1, 7, [](ConfigImage& i) { Put(i, 14, 1, 1, 3); },
         " 1, 7     Valid settings: 1 to 10     RAM address: 3707 / EEPROM address: 8707",
         " 1, 7     設定範囲: 1～10     RAMアドレス: 3707 / EEPROMアドレス: 8707"},
    };
    for (const Case& k : cases) {
        ConfigImage image = Defaults();
        k.setup(image);
        EXPECT_EQ(HintText(image, k.c, k.i, k.n, Language::English), k.en);
        EXPECT_EQ(HintText(image, k.c, k.i, k.n, Language::Japanese), k.ja);
    }
    // Category 2 has no instance 7, so there is no hint.
    EXPECT_EQ(HintText(Defaults(), 2, 7, 1, Language::English), "");
}

TEST(CellTexts, NotApplicableShowsDashes)
{
    ConfigImage image = Defaults();
    const auto c19 = CellTexts(image, 1, 1, 19, Language::English);
    ASSERT_TRUE(c19);
    EXPECT_EQ(c19->code, "C19");
    EXPECT_EQ(c19->name, "MOTOR CONTROL METHOD SELECT.");
    // A parameter that is not applicable shows five dashes in place of its value.
    EXPECT_EQ(c19->value, "-----");
    EXPECT_EQ(CellTexts(image, 1, 1, 23, Language::English)->value, "-----");
    // Read-only values are shown.
    kInput1InUse(image);
    // IN04 of input 1 in use is read-only, yet its value is shown: 12000 tenths are 1200.0.
    EXPECT_EQ(CellTexts(image, 2, 1, 4, Language::Japanese)->value, "1200.0");
    EXPECT_EQ(CellTexts(image, 2, 1, 4, Language::Japanese)->name,
              "工業単位値表示  上限値１００％");
    // On the position-proportional model C23 shows its value; C20 shows it but is read-only.
    Put(image, 15, 1, 1, 2056);
    EXPECT_EQ(CellTexts(image, 1, 1, 23, Language::English)->value, "30.0");
    EXPECT_EQ(CellTexts(image, 1, 1, 20, Language::English)->value, "0: adjustment disabled");
    // Read-only on this model by rule 15, so C20 cannot be edited in place.
    EXPECT_FALSE(EditableInPlace(image, Def(1, 1, 20)));
    EXPECT_TRUE(EditableInPlace(image, Def(1, 1, 19)));
    // A parameter set only with the mouse is not edited in place, unlike 17,1,4, which takes a
    // typed value.
    EXPECT_FALSE(EditableInPlace(image, Def(17, 1, 1)));
    EXPECT_TRUE(EditableInPlace(image, Def(17, 1, 4)));
    EXPECT_FALSE(EditableInPlace(image, Def(18, 1, 1)));
    // Category 4 has no instance 9, so there are no texts.
    EXPECT_FALSE(CellTexts(image, 4, 9, 1, Language::English));
}

// Values outside the bounds of the parameter table: none in the defaults; a word, a word with a
// computed range and a float that is no number each found. A value only outside the range another
// value narrows it to is left to the check's rules.
TEST(ValuesOutsideRanges, FoundBeyondTheBoundsOfTheTable)
{
    ConfigImage image = Defaults();
    EXPECT_TRUE(ValuesOutsideRanges(image).empty());
    // C01 allows 0 to 30000, so -21808 lies outside the table's bounds.
    Put(image, 1, 1, 1, -21808);                     // C01: 0..30000
    Put(image, 1, 1, 22, 20000);                     // C22: C21 + 500 .. 10000, at most 10000
    Put(image, 1, 1, 6, 2);                          // C06: 0..1 while C03 = 0, at most 2
    // A NaN fraction is no number at all, so it is found outside whatever input 1's range is.
    StoreFloat(image, Def(12, 1, 1), std::nanf("")); // scaled to input 1's range
    // Found in catalogue order. C06 is left out: 2 lies within its table bound and is outside only
    // the range C03 narrows it to.
    EXPECT_EQ(ValuesOutsideRanges(image),
              (std::vector<const ParameterDef*>{&Def(1, 1, 1), &Def(1, 1, 22), &Def(12, 1, 1)}));
    EXPECT_FALSE(OutsideRange(image, Def(1, 1, 6)));
    StoreFloat(image, Def(12, 1, 1), 1.5f); // half the range beyond its top
    EXPECT_TRUE(OutsideRange(image, Def(12, 1, 1)));
    // Exactly 1.0 is the top of the range and counts as inside.
    StoreFloat(image, Def(12, 1, 1), 1.0f);
    EXPECT_FALSE(OutsideRange(image, Def(12, 1, 1)));
    // Typing such a value is refused; at the edge it is inside.
    EXPECT_EQ(SetFromText(image, 1, 1, 1, "-21808"), EditResult::Rejected);
    // The upper bound 30000 itself counts as inside.
    Put(image, 1, 1, 1, 30000);
    EXPECT_FALSE(OutsideRange(image, Def(1, 1, 1)));
}
