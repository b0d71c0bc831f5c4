#pragma once

// The delete-priority list of the Filters page, without Qt: seven rules, one of each inverse
// pair, in the order they are applied. The user drags an entry with the left button (it follows
// the mouse one position at a time, the others closing up behind it) and inverts the selected
// entry with a double click (rule n becomes n XOR 1 in place). The window reports the mouse
// as entry positions; -1 means no entry under the mouse.

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

class PriorityEditor
{
public:
    enum class Button
    {
        Left,
        Right,
        Middle
    };

    // The default order: newer date, longer and larger file name, longer and larger relative
    // path, longer and larger absolute path.
    PriorityEditor();

    const std::vector<int32_t>& rules() const { return m_rules; }
    // The rules as a settings file gives them (the settings code keeps one of each pair).
    void setRules(std::vector<int32_t> rules);
    // Each entry's caption in the language in force.
    std::vector<std::string> captions() const;

    int selected() const { return m_selected; }
    int dragIndex() const { return m_drag; }

    // A button went down over entry `index`: only the left one starts a drag, and selects the
    // entry.
    void press(Button button, int index);
    // The mouse moved over entry `index` with the left button held or not. While dragging, the
    // dragged entry moves to `index`. Returns whether the list changed.
    bool move(bool leftHeld, int index);
    // Any button went up, wherever the mouse is: the drag ends.
    void release() { m_drag = -1; }
    // A double click: the selected entry becomes its inverse rule. Returns whether it changed.
    bool invertSelected();

private:
    std::vector<int32_t> m_rules;
    int m_selected = -1;
    int m_drag = -1;
};

} // namespace vesk
