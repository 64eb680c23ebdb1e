// The factories of the settings and rule editors.
#include "editors/editor_factories.h"

#include "editors/window_rule_action.h"
#include "editors/window_rule_node.h"
#include "editors/window_setting.h"
#include "editors/window_setting_set.h"

// Builds the setting and rule editors that windows embed. Each function creates its editor with
// the container as parent, appends it behind the container's existing children and returns the
// pointer for further set-up. No state is kept between calls, and the pointers to sets, settings,
// rules and nodes are handed on untested.
WindowSetting* addSetting(WindowElementContainer& container, dvrSettingSet* set, dvrSetting* setting)
{
    auto* const editor = new WindowSetting(&container, set, setting);
    container.addChild(editor, WindowElementContainer::Append);
    return editor;
}

WindowSettingSet* addSettingSet(WindowElementContainer& container, dvrSettingSet* set, dvr::UString const& group)
{
    auto* const editor = new WindowSettingSet(&container, set, group);
    container.addChild(editor, WindowElementContainer::Append);
    return editor;
}

WindowRuleNode* addRuleNode(WindowElementContainer& container, dvr::UString const& id, dvrRule* rule, dvrRuleNode* node)
{
    auto* const editor = new WindowRuleNode(&container, id, rule, node);
    container.addChild(editor, WindowElementContainer::Append);
    return editor;
}

WindowRuleAction* addRuleAction(WindowElementContainer& container, dvr::UString const& id, dvrRule* rule,
                                dvrRuleNode* node, bool release)
{
    // The flag goes to the editor unchanged, so showing both actions of a node takes two calls,
    // one with false and one with true.
    auto* const editor = new WindowRuleAction(&container, id, rule, node, release);
    container.addChild(editor, WindowElementContainer::Append);
    return editor;
}
