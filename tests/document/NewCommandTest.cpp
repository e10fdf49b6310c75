#include "document/UCore.h"
#include "model/ParameterCatalogue.h"
#include "model/ParameterStorage.h"
#include "support/Parameters.h"
#include "units/UnitRecord.h"

#include <gtest/gtest.h>

using namespace vk6;

namespace {

void PutUnit(ConfigImage& image, int u, int f, int p, int16_t h1)
{
    UnitRecordRef unit(image, u);
    unit.setFormula(f);
    unit.setPosition(p);
    unit.setSource(H1, h1);
}

} // namespace

TEST(NewCommand, ChoicesResetTheirHalves)
{
    for (auto choice :
         {TCore::NewChoice::DataSheet, TCore::NewChoice::DesignSheet, TCore::NewChoice::Both}) {
        TCore core;
        ConfigImage prepared = core.image();
        Put(prepared, 1, 1, 1, 99);
        Put(prepared, 17, 1, 1, 9001); // a terminal code
        Put(prepared, 17, 1, 2, 12);   // a unit number
        Put(prepared, 18, 1, 1, 5);
        PutUnit(prepared, 5, 1, 1, 9111);
        DeriveAndWire(prepared, core.definitions(), true);
        core.replaceImage(prepared);
        core.setModified(true);
        const ConfigImage& image = core.image();
        core.newConfiguration(choice);

        const bool data = choice != TCore::NewChoice::DesignSheet;
        const bool design = choice != TCore::NewChoice::DataSheet;
        SCOPED_TRACE(static_cast<int>(choice));
        EXPECT_EQ(Raw(image, 1, 1, 1), data ? 0 : 99);
        EXPECT_EQ(Raw(image, 17, 1, 1), data ? 0 : 9001);
        EXPECT_EQ(Raw(image, 17, 1, 2), data || design ? 0 : 12);
        EXPECT_EQ(Raw(image, 18, 1, 1), design ? 0 : 5);
        EXPECT_EQ(UnitView(image, 5).registered(), !design);
        EXPECT_EQ(image.unitOrder.u8(kUnitOrderCount), design ? 0 : 1);
        EXPECT_TRUE(core.modified());
    }
}

TEST(Core, AnOutputSourceEditDerivesTheUnitProgram)
{
    TCore core;
    ConfigImage prepared = core.image();
    PutUnit(prepared, 3, 1, 1, 9111);
    core.replaceImage(prepared);
    int redraws = 0;
    QObject::connect(&core, &TCore::imageChanged, [&](TCore::ImageChange what, int) {
        redraws += what == TCore::ImageChange::UnitProgram;
    });
    EXPECT_TRUE(core.setFromText(18, 1, 5, "0")); // DO2: nothing wired, still derived
    EXPECT_EQ(core.image().unitOrder.u8(kUnitOrderCount), 1);
    EXPECT_EQ(redraws, 1);
    // The unit outputs %-type data now, so AO1 can take it from the menu.
    const ValueMenu menu = core.valueMenu(18, 1, 1);
    EXPECT_EQ(menu.items[2].children[2].caption, "3: UNIT3( 1:ADD)");
    EXPECT_TRUE(core.chooseMenuValue(18, 1, 1, 3));
    // One reference from AO1, and one more for the wire the design sheet routed for it.
    EXPECT_EQ(UnitView(core.image(), 3).referenceCount(), 2);
    EXPECT_EQ(redraws, 2);
    EXPECT_FALSE(core.setValueAsUser(18, 1, 4, "3")); // not a flag output: not for a DO
}
