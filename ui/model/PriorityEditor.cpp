/*
 * Keeps the delete-priority rules together with the selected and dragged indices. The window
 * changes them only through press, move, release and invertSelected as mouse events arrive.
 * setRules resets both indices to -1, so neither can point into a list that has been replaced.
 */
#include "ui/model/PriorityEditor.h"

#include "model/DeletePriority.h"
#include "text/Messages.h"

namespace vesk {

PriorityEditor::PriorityEditor()
    : m_rules(kDefaultDeleteRuleOrder.begin(), kDefaultDeleteRuleOrder.end())
{}

void PriorityEditor::setRules(std::vector<int32_t> rules)
{
    m_rules = std::move(rules);
    m_selected = -1;
    m_drag = -1;
}

std::vector<std::string> PriorityEditor::captions() const
{
    std::vector<std::string> texts;
    texts.reserve(m_rules.size());
    for (const int32_t rule : m_rules) {
        texts.push_back(ruleCaption(rule));
    }
    return texts;
}

void PriorityEditor::press(Button button, int index)
{
    if (button != Button::Left) {
        return;
    }
    // A press outside the list ends any drag but keeps the previous selection.
    m_drag = index >= 0 && index < static_cast<int>(m_rules.size()) ? index : -1;
    if (m_drag >= 0) {
        m_selected = m_drag;
    }
}

bool PriorityEditor::move(bool leftHeld, int index)
{
    if (!leftHeld || m_drag < 0 || index < 0 || index >= static_cast<int>(m_rules.size())
        || index == m_drag) {
        return false;
    }
    const int32_t rule = m_rules[static_cast<size_t>(m_drag)];
    // Erase, then insert at `index`: dragging entry 0 of [a,b,c,d] to 2 gives [b,c,a,d], and the
    // other entries close up behind it.
    m_rules.erase(m_rules.begin() + m_drag);
    m_rules.insert(m_rules.begin() + index, rule);
    m_drag = index;
    m_selected = index;
    return true;
}

bool PriorityEditor::invertSelected()
{
    if (m_selected < 0 || m_selected >= static_cast<int>(m_rules.size())) {
        return false;
    }
    int32_t& rule = m_rules[static_cast<size_t>(m_selected)];
    // Flipping the low bit pairs 4 with 5 and 2 with 3, and a second double click restores the
    // rule.
    rule ^= 1;
    return true;
}

} // namespace vesk
