// The factories through which windows put the settings and rule editors into their containers: each
// makes the editor with the container as parent, appends it and returns it.
#pragma once

class WindowElementContainer;
class WindowSetting;
class dvrSetting;
class dvrSettingSet;

// Page thread (or the thread building a window no page shows yet). The set and setting are not owned
// and must exist when called.
WindowSetting* addSetting(WindowElementContainer& container, dvrSettingSet* set, dvrSetting* setting);

class WindowSettingSet;
namespace dvr {
class UString;
} // namespace dvr

// The editor of the whole set (an empty group) or of the group of that name.
WindowSettingSet* addSettingSet(WindowElementContainer& container, dvrSettingSet* set, dvr::UString const& group);

class WindowRuleNode;
class dvrRule;
class dvrRuleNode;

// The editor of one condition of the rule; the node must exist.
WindowRuleNode* addRuleNode(WindowElementContainer& container, dvr::UString const& id, dvrRule* rule,
                            dvrRuleNode* node);

class WindowRuleAction;

// The editor of the launch (release false) or release action of the action node.
WindowRuleAction* addRuleAction(WindowElementContainer& container, dvr::UString const& id, dvrRule* rule,
                                dvrRuleNode* node, bool release);
