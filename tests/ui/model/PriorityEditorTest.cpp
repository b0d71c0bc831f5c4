#include "ui/model/PriorityEditor.h"

#include "text/Messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

using Rules = std::vector<int32_t>;

TEST(PriorityEditorTest, DraggingTheBottomEntryToTheTop)
{
    PriorityEditor editor;
    ASSERT_EQ(editor.rules(), (Rules{0, 2, 4, 10, 12, 6, 8}));
    editor.press(PriorityEditor::Button::Left, 6);
    // The entry follows the mouse one entry at a time; a move onto itself changes nothing.
    EXPECT_FALSE(editor.move(true, 6));
    for (int index = 5; index >= 0; --index) {
        EXPECT_TRUE(editor.move(true, index));
    }
    EXPECT_EQ(editor.rules(), (Rules{8, 0, 2, 4, 10, 12, 6}));
    EXPECT_EQ(editor.selected(), 0);
    // Released (anywhere): further moves do nothing.
    editor.release();
    EXPECT_FALSE(editor.move(true, 3));
    EXPECT_EQ(editor.rules(), (Rules{8, 0, 2, 4, 10, 12, 6}));
}

TEST(PriorityEditorTest, OnlyTheLeftButtonDrags)
{
    PriorityEditor editor;
    editor.press(PriorityEditor::Button::Right, 2);
    EXPECT_EQ(editor.dragIndex(), -1);
    EXPECT_FALSE(editor.move(true, 0));
    // A press over no entry starts no drag either, and a move without the button held is no drag.
    editor.press(PriorityEditor::Button::Left, -1);
    EXPECT_FALSE(editor.move(true, 0));
    editor.press(PriorityEditor::Button::Left, 2);
    EXPECT_FALSE(editor.move(false, 0));
    EXPECT_FALSE(editor.move(true, 7)); // beyond the last entry
    EXPECT_EQ(editor.rules(), (Rules{0, 2, 4, 10, 12, 6, 8}));
}

TEST(PriorityEditorTest, DoubleClickInvertsInPlaceAndCaptionsFollowTheLanguage)
{
    PriorityEditor editor;
    EXPECT_FALSE(editor.invertSelected());         // nothing selected yet
    editor.press(PriorityEditor::Button::Left, 2); // "Larger file name"
    editor.release();
    ASSERT_TRUE(editor.invertSelected());
    EXPECT_EQ(editor.rules(), (Rules{0, 2, 5, 10, 12, 6, 8}));
    setCurrentLanguage(Language::English);
    EXPECT_EQ(editor.captions()[2], "Smaller file name");
    EXPECT_EQ(editor.captions()[0], "Newer date");
    setCurrentLanguage(Language::Japanese);
    EXPECT_EQ(editor.captions()[2], "ﾌｧｲﾙ名が小さい");
    ASSERT_TRUE(editor.invertSelected());
    EXPECT_EQ(editor.rules()[2], 4);
}

} // namespace
} // namespace vesk
