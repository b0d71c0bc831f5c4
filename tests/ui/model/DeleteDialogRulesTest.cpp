#include "ui/model/DeleteDialogRules.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(DeleteDialogRulesTest, TheWidestNameOrFolderWidensTheDialog)
{
    struct Case
    {
        int widest;
        int clientWidth;
    };
    const Case cases[] = {{0, 360}, {340, 360}, {341, 361}, {500, 520}};
    for (const Case& c : cases) {
        const DeleteDialogGeometry g = deleteDialogGeometry(c.widest);
        EXPECT_EQ(g.clientWidth, c.clientWidth) << c.widest;
        EXPECT_EQ(g.frameWidth, c.clientWidth - 8) << c.widest;
        EXPECT_EQ(g.middle, c.clientWidth / 2) << c.widest;
    }
    // At 520 pixels: the frames span 4..516, a 500-pixel folder fills the room between them,
    // and the two bottom buttons sit 20 pixels either side of the middle.
    const DeleteDialogGeometry wide = deleteDialogGeometry(500);
    EXPECT_EQ(wide.centredLeft(500), 10);
    EXPECT_EQ(wide.centredLeft(65), 228);
    EXPECT_EQ(wide.keepBothLeft(75), 165);
    EXPECT_EQ(wide.cancelLeft(), 280);
}

TEST(DeleteDialogRulesTest, OnlyTheFourButtonsGiveAnAnswerOtherThanCancel)
{
    EXPECT_EQ(whichToDeleteOf(kDeleteUpperCopy), WhichToDelete::KeepCopy);
    EXPECT_EQ(whichToDeleteOf(kDeleteLowerCopy), WhichToDelete::DeleteCopy);
    EXPECT_EQ(whichToDeleteOf(kKeepBothResult), WhichToDelete::Neither);
    for (int other : {int{kCancelRunResult}, 0, -1, 3, 8}) {
        EXPECT_EQ(whichToDeleteOf(other), WhichToDelete::CancelRun) << other;
    }
}

} // namespace
} // namespace vesk
