/*
 * Checks that ComputeRemainingTime, using the built-in definition table, starts from a base budget
 * picked by hardware and cycle parameters. It then subtracts a cost for each configured input and
 * the time of each registered unit up to the highest unit number recorded in the unit order block.
 * It also pins RemainingTimeText's right-aligned, colour-coded line in both languages. Images
 * start from Defaults(), and units only count after DeriveUnitProgram has recorded the highest
 * unit.
 */
#include "units/ComputationBudget.h"
#include "UnitTestSupport.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "support/Parameters.h"
#include "units/UnitDerivation.h"

#include <gtest/gtest.h>

using namespace vk6;

namespace {

// Wraps the computation so every expectation uses the same built-in formula table; a negative
// result means inputs and units need more than the budget.
int32_t Remaining(const ConfigImage& image)
{
    return ComputeRemainingTime(image, BuiltInDefinitions());
}

} // namespace

TEST(ComputationBudget, CycleHardwareAndInputs)
{
    ConfigImage image = Defaults();
    EXPECT_EQ(Remaining(image), 110);
    // Only parameter 15,1,2 changes here, and the default 110 becomes 90, so this value alone
    // selects a different base.
    Put(image, 15, 1, 2, 639);
    EXPECT_EQ(Remaining(image), 90);
    Put(image, 15, 1, 2, 703);
    Put(image, 1, 1, 2, 5);
    // Written as 1000 minus three deductions, which gives 610 for this combination of 15,1,2 and
    // 1,1,2.
    EXPECT_EQ(Remaining(image), 1000 - 40 - 250 - 100);
    Put(image, 15, 1, 2, 575);
    EXPECT_EQ(Remaining(image), 710);

    // Input 1 with every option costs 31; the same on input 2 costs 25; input 4 costs nothing.
    image = Defaults();
    // Inputs 1, 2 and 4 get the same options except item 5, which is zeroed on input 4; the
    // expectation then deducts nothing for input 4.
    for (int n : {1, 2, 4}) {
        Put(image, 2, n, 1, 1);
        Put(image, 2, n, 5, n == 4 ? 0 : 1);
        Put(image, 2, n, 6, 3);
        Put(image, 2, n, 9, 3);
        Put(image, 2, n, 12, 1);
    }
    EXPECT_EQ(Remaining(image), 110 - 31 - 25);
    // Input 2's 25 drops out, leaving 110 - 31 = 79.
    Put(image, 2, 2, 1, 2); // only an IN01 of exactly 1 counts
    EXPECT_EQ(Remaining(image), 110 - 31);
}

TEST(ComputationBudget, UnitsUpToTheHighestRecorded)
{
    ConfigImage image = Defaults();
    PutUnit(image, 1, 19, 1);         // PID1: 36
    PutUnit(image, 4, 1, 2);          // ADD: 3
    PutUnit(image, 9, 6, 3);          // SQR: 8
    EXPECT_EQ(Remaining(image), 110); // not derived yet: highest is 0
    DeriveUnitProgram(image, BuiltInDefinitions());
    EXPECT_EQ(Remaining(image), 110 - 36 - 3 - 8);
    image.unitOrder.setU8(kUnitOrderHighest, 4); // units past the recorded highest do not count
    EXPECT_EQ(Remaining(image), 110 - 36 - 3);
    // 255 is above every registered unit, so all three count again: 110 - 47 = 63.
    image.unitOrder.setU8(kUnitOrderHighest, 255);
    EXPECT_EQ(Remaining(image), 110 - 36 - 3 - 8);

    // Exactly used up, then one over.
    image = Defaults();
    PutUnit(image, 1, 19, 1);
    PutUnit(image, 2, 19, 2);
    PutUnit(image, 3, 15, 3);
    PutUnit(image, 4, 6, 4);
    PutUnit(image, 5, 7, 5);
    PutUnit(image, 6, 26, 6);
    PutUnit(image, 7, 26, 7);  // 36 + 36 + 3 + 8 + 2 + 1 + 1 = 87
    PutUnit(image, 8, 45, 8);  // + 18 = 105
    PutUnit(image, 9, 10, 9);  // + 1 = 106
    PutUnit(image, 10, 9, 10); // + 2 = 108
    PutUnit(image, 11, 7, 11); // + 2 = 110
    DeriveUnitProgram(image, BuiltInDefinitions());
    // The eleven units add up to exactly the 110 budget, so zero remains and is not yet negative.
    EXPECT_EQ(Remaining(image), 0);
    PutUnit(image, 12, 30, 12);
    DeriveUnitProgram(image, BuiltInDefinitions());
    // Unit 12 costs 1, so the budget ends one below zero; deriving again is what raises the
    // recorded highest to 12 so that unit counts.
    EXPECT_EQ(Remaining(image), -1);
}

TEST(ComputationBudget, DamagedCycleStaysInsideTheTable)
{
    ConfigImage image = Defaults();
    // Zero, values just past the table, negative and huge cycle settings each leave the result at
    // the default 110.
    for (int c02 : {0, 6, -1, 32767}) {
        Put(image, 1, 1, 2, c02);
        EXPECT_EQ(Remaining(image), 110) << c02;
    }
}

TEST(ComputationBudget, DisplayText)
{
    // The number is right-aligned in a five-character field, black for zero or more and red for
    // negative; -1234 fills the field, leaving no blank after '='.
    EXPECT_EQ(RemainingTimeText(110, Language::English),
              "<font color=\"#000000\">COM. REMAIN TIME =  110</font>");
    EXPECT_EQ(RemainingTimeText(0, Language::English),
              "<font color=\"#000000\">COM. REMAIN TIME =    0</font>");
    EXPECT_EQ(RemainingTimeText(-1, Language::Japanese),
              "<font color=\"#ff0000\">演算残り時間 =   -1</font>");
    EXPECT_EQ(RemainingTimeText(-1234, Language::English),
              "<font color=\"#ff0000\">COM. REMAIN TIME =-1234</font>");
}
