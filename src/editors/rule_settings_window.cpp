// RuleSettingsWindow: the rule's frame, the lists of conditions and actions rebuilt from the rule,
// and the writes of each handler into the rule.
#include "editors/rule_settings_window.h"

#include "editors/editor_dialogs.h"
#include "editors/editor_factories.h"
#include "rules/rule.h"
#include "rules/rule_set.h"
#include "tools/string_conversion.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_select.h"
#include "window/window_text_input.h"

#include <cstdlib>
#include <string>

namespace {

// Shows one rule as editable lists and writes each edit straight into it. Conditions and actions
// share the rule's one node list, told apart by type 30. The constructor builds the frame,
// refreshConditions and refreshActions rebuild their lists from the nodes, and the list handlers
// change the rule first and then call the matching refresh. Element ids and choice values carry
// the node id, which the handlers parse back to find the node. m_rule, used under m_lock, turns
// null once the rule is gone, so handlers test it before they touch the rule.
constexpr dvrRuleType actionNode = static_cast<dvrRuleType>(30);
constexpr unsigned depthBudget = 64;

dvr::UString ruleText(std::string const& bytes)
{
    return dvr::UString::fromUTF8(bytes);
}

// Asks the page to send the whole content again (a modification with an empty attribute).
void showAgain(WindowContent& content)
{
    content.setStyle(content.style());
}

// The number after the first "-" of an element id (up to the first ":" when upToColon).
std::optional<int> ruleIdNumber(dvr::UString const& id, bool upToColon = false)
{
    std::string const& bytes = id.getUTF8();
    std::size_t const dash = bytes.find('-');
    if (dash == std::string::npos)
        return std::nullopt;
    // Takes "12" from "removeaction-12". With upToColon, "actiontypechoice-12:3" gives "12" as
    // well; without a colon find returns npos and the whole rest is kept.
    std::string part = bytes.substr(dash + 1);
    if (upToColon)
        part = part.substr(0, part.find(':'));
    // Text that is not a number gives none instead of 0, so a malformed id is not taken for node
    // 0.
    boost::optional<int> const number = dvr::tryFromString<int>(ruleText(part));
    return number ? std::optional<int>(*number) : std::nullopt;
}

// Null when the event is of another class; callers test for it before they read the value or the
// element id.
KWindowElementEvent const* ruleElementEvent(wxEvent const& event)
{
    return dynamic_cast<KWindowElementEvent const*>(&event);
}

// Handlers take a plain wxEvent, so one template serves clicks, changes and submits, and a handler
// that needs more casts the event itself.
template <typename Handler>
void bindRuleHandler(WindowElement* element, wxEventType type, Handler handler, RuleSettingsWindow* window)
{
    element->Bind(wxEventTypeTag<wxEvent>(type), handler, window);
}

} // namespace

// The frame is built once; later changes rebuild only the two lists inside it. A null rule returns
// before any content is added and leaves the element pointers null.
RuleSettingsWindow::RuleSettingsWindow(dvrRule* rule)
    : Window(dvr::US("rulesettings")), m_rule(rule), m_ruleNotifier(rule)
{
    if (rule == nullptr)
        return;
    // updateIcon and the two refreshes called below take m_lock again, which works only because
    // the mutex is recursive.
    std::lock_guard const lock(m_lock);
    addContent(usa_(dvr::US("Rule")), dvr::US("rule"));
    updateIcon();
    WindowList* const list = content()->addList(dvr::UString(), -1);
    m_name = list->addTextInput(dvr::US("rulename"), usa_(dvr::US("Name")), false, false, 20, shownName());
    bindRuleHandler(m_name, KEVT_CHANGED, &RuleSettingsWindow::onNameChanged, this);
    bindRuleHandler(list->addButton(dvr::US("removerulebutton"), usa_(dvr::US("Remove..."))), KEVT_CLICKED,
                    &RuleSettingsWindow::onRemoveClicked, this);

    dvr::UString const sprite = dvr::US("/images/sprite_32[81].png");
    m_conditions = addContent(usa_(dvr::US("Conditions")), dvr::US("ruleconditions"));
    m_conditions->setIcon(sprite);
    // The content outlives its rebuilds, so its submit is bound once.
    bindRuleHandler(m_conditions, KEVT_SUBMITTED, &RuleSettingsWindow::onAddConditionSubmitted, this);
    refreshConditions();
    m_actions = addContent(usa_(dvr::US("Actions")), dvr::US("actions"));
    m_actions->setIcon(sprite);
    refreshActions();

    rule->addObserver(this, DVR_NOTIFY_RULE_RENAMED);
    rule->addObserver(this, DVR_NOTIFY_RULE_STATE);
    rule->addObserver(this, DVR_NOTIFY_DESTROYED);
    // Each node present now is observed for its destruction, which receiveNotify tells from the
    // rule's own by comparing notifiers. onAddConditionSubmitted does the same for a condition it
    // creates.
    for (unsigned i = 0; i < rule->getNodeCount(); ++i)
        if (dvrRule::NodeHandle const node = rule->getNode(i))
            node->addObserver(this, DVR_NOTIFY_DESTROYED);
}

RuleSettingsWindow::~RuleSettingsWindow()
{
    // Called in the destructor's body, while m_lock and m_rule still exist, because receiveNotify
    // may use both until the window is detached.
    detachNotifiers();
}

Window::AccessRights RuleSettingsWindow::rightsRequired() const
{
    return {Window::Rules};
}

dvr::UString RuleSettingsWindow::storedName(dvr::UString const& typed)
{
    std::string name;
    // Works byte by byte, which is sound for UTF-8: the bytes of a multi-byte character are all
    // 0x80 or above and never equal a blank or a line break. "Front door" followed by a line break
    // becomes "Front_door".
    for (char const c : typed.getUTF8()) {
        if (c == '\r' || c == '\n')
            continue;
        name += c == ' ' ? '_' : c;
    }
    return ruleText(name);
}

std::optional<int> RuleSettingsWindow::ruleId() const
{
    std::lock_guard const lock(m_lock);
    return m_rule == nullptr ? std::nullopt : std::optional<int>(m_rule->getId());
}

bool RuleSettingsWindow::isVisibleCondition(int type) const
{
    return type != 53;
}

bool RuleSettingsWindow::isVisibleAction(int type) const
{
    return type != 10;
}

// Counterpart of storedName: "Front_door" is shown as "Front door" and is stored as "Front_door"
// again when typed back. It does not test m_rule, so the caller must hold m_lock and have a rule.
dvr::UString RuleSettingsWindow::shownName() const
{
    std::string name = m_rule->getName().getUTF8();
    for (char& c : name)
        if (c == '_')
            c = ' ';
    return ruleText(name);
}

void RuleSettingsWindow::refreshConditions()
{
    std::lock_guard const lock(m_lock);
    if (m_rule == nullptr || m_conditions == nullptr)
        return;
    m_conditions->clearLater();
    WindowList* const list = m_conditions->addList(dvr::UString(), -1);
    WindowRow* const row = list->addRow(dvr::US("addcondition"));
    WindowSelect* const types = row->addSelect(dvr::US("conditiontype"));
    // The choice value is the type number as text, which onAddConditionSubmitted reads back under
    // the name "conditiontype".
    for (auto const& [type, name] : dvrRuleNode::getTypes())
        if (isVisibleCondition(type))
            types->addChoice(ruleText(std::to_string(type)), name, false, false);
    row->addButton(dvr::US("addconditionbutton"), usa_(dvr::US("Add condition")))->setControlType(WindowButton::Submit);

    dvrRule::NodeHandle const first = m_rule->getNode(0);
    // Only the first node's operation is read to choose the radio button; combineAll writes the
    // same one to every node. A rule without nodes counts as "All conditions are met".
    bool const all = !first || first->getBoolean() == dvrRuleNode::And;
    WindowRadioButton* const allMet = list->addRadioButton(dvr::US("allconditionsmet"), dvr::US("conditions"),
                                                           usa_(dvr::US("All conditions are met")), all);
    // Only the button that is not chosen gets a handler, so a switch writes the rule once even if
    // both buttons report a change. The rebuild that follows binds the other one.
    if (!all)
        bindRuleHandler(allMet, KEVT_CHANGED, &RuleSettingsWindow::onAllConditionsMetChecked, this);
    WindowRadioButton* const someMet = list->addRadioButton(dvr::US("someconditionsmet"), dvr::US("conditions"),
                                                            usa_(dvr::US("Some of the conditions are met")), !all);
    if (all)
        bindRuleHandler(someMet, KEVT_CHANGED, &RuleSettingsWindow::onSomeConditionsMetChecked, this);

    // Action nodes sit in the same list and are passed over here. A condition with node id 7 gets
    // the element id "ruleaction-7".
    for (unsigned i = 0; i < m_rule->getNodeCount(); ++i) {
        dvrRule::NodeHandle const node = m_rule->getNode(i);
        if (node && node->getType() != actionNode)
            addRuleNode(*list, ruleText("ruleaction-" + std::to_string(node->getId())), m_rule, node.get());
    }
    showAgain(*m_conditions);
}

void RuleSettingsWindow::refreshActions()
{
    std::lock_guard const lock(m_lock);
    if (m_rule == nullptr || m_actions == nullptr)
        return;
    m_actions->clearLater();
    WindowList* const list = m_actions->addList(dvr::UString(), -1);
    list->addText(usa_(dvr::US("Actions to perform when the rule activates")), dvr::UString());
    std::map<int, dvr::UString> kinds = dvrRuleNode::getActionTypes();
    // Changes only the local map. A std::map iterates in key order, so "Select action" comes
    // before the positive kinds.
    kinds[0] = usa_(dvr::US("Select action"));
    int count = 0;
    for (unsigned i = 0; i < m_rule->getNodeCount(); ++i) {
        dvrRule::NodeHandle const node = m_rule->getNode(i);
        if (!node || node->getType() != actionNode)
            continue;
        std::string const id = std::to_string(node->getId());
        dvr::UString const title = usa_(dvr::US("Action %d"));
        // The counter advances for action nodes only, so titles run without gaps: the nodes
        // condition, action, action give "Action 1" and "Action 2". The element id uses the node
        // id instead, which does not depend on position.
        WindowContent* const area = list->addContent(ruleText("action-" + id), dvr::UString::format(title, ++count));
        WindowList* const fields = area->addList(dvr::UString(), -1);
        WindowRow* const row = fields->addRow(dvr::UString());
        WindowSelect* const select = row->addSelect(dvr::US("actionselect"));
        bindRuleHandler(select, KEVT_CHANGED, &RuleSettingsWindow::onActionChanged, this);
        // The value holds both the node and the kind, as in "actiontypechoice-12:3", because
        // onActionChanged works from the value alone. Kind 0 is let through before the filter, so
        // the user can go back to no action.
        for (auto const& [kind, name] : kinds)
            if (kind == 0 || (kind != 11 && isVisibleAction(kind)))
                select->addChoice(ruleText("actiontypechoice-" + id + ":" + std::to_string(kind)), name, false, false);
        int const kind = static_cast<int>(node->getActionType());
        select->setSelected(ruleText("actiontypechoice-" + id + ":" + std::to_string(kind)));
        // Until a kind is chosen the area holds just the select and the remove button.
        if (kind != 0) {
            bool const release = node->isReleaseActionEnabled();
            addRuleAction(*fields, ruleText("ruleaction-" + id), m_rule, node.get(), false);
            if (release)
                addRuleAction(*fields, ruleText("rulereleaseaction-" + id), m_rule, node.get(), true);
            // The row was made before the action's fields, so the box belongs beside the select
            // although it is added after them.
            bindRuleHandler(
                row->addCheckBox(ruleText("usereleaseaction-" + id), usa_(dvr::US("Release action")), release),
                KEVT_CHANGED, &RuleSettingsWindow::onUseReleaseActionChanged, this);
        }
        // Bound outside the test on the kind, so an action that was added but never given a kind
        // can be removed too.
        bindRuleHandler(fields->addButton(ruleText("removeaction-" + id), usa_(dvr::US("Remove action"))), KEVT_CLICKED,
                        &RuleSettingsWindow::onActionRemoveClicked, this);
    }
    bindRuleHandler(list->addButton(dvr::US("addaction"), usa_(dvr::US("Add action"))), KEVT_CLICKED,
                    &RuleSettingsWindow::onActionAddClicked, this);
    showAgain(*m_actions);
}

void RuleSettingsWindow::updateIcon()
{
    std::lock_guard const lock(m_lock);
    WindowContent* const area = content();
    if (m_rule == nullptr || area == nullptr)
        return;
    bool const isTrue = m_rule->isTrue(depthBudget);
    area->setIcon(dvr::US("/images/") + (isTrue ? dvr::US("condition_true.png") : dvr::US("condition_false.png")));
}

void RuleSettingsWindow::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData*)
{
    // Compares addresses only. m_ruleNotifier never changes after construction, so it can be read
    // without m_lock and without touching a rule that is being destroyed.
    bool const fromRule = notifier == m_ruleNotifier;
    if (flag == DVR_NOTIFY_RULE_RENAMED) {
        // The rule may be gone by the time posted work runs, so the function tests m_rule again
        // under the lock.
        call([this] {
            std::lock_guard const held(m_lock);
            if (m_rule != nullptr && m_name != nullptr)
                m_name->setValue(m_rule->getName());
        });
    } else if (flag == DVR_NOTIFY_RULE_STATE) {
        call([this] { updateIcon(); });
    } else if (!fromRule) {
        // Reached for a node, which this window observes only for its destruction. Posting keeps
        // the rebuild out of the node's own notification.
        call([this] {
            std::lock_guard const held(m_lock);
            if (m_rule == nullptr)
                return;
            m_rule->isTrue(depthBudget);
            refreshConditions();
        });
    } else if (flag == DVR_NOTIFY_DESTROYED) {
        // The rule went elsewhere: the window stops touching it and its lists stay as they are.
        std::lock_guard const lock(m_lock);
        // Cleared at once rather than through call, since posted work could run after the rule is
        // gone. Taking m_lock first also lets a handler on another thread finish with the rule.
        m_rule = nullptr;
    }
}

void RuleSettingsWindow::onNameChanged(wxEvent& event)
{
    std::lock_guard const lock(m_lock);
    KWindowElementEvent const* const change = ruleElementEvent(event);
    if (m_rule == nullptr || change == nullptr)
        return;
    // A refused name (empty, invalid or another rule's) leaves the rule as it was.
    m_rule->setName(storedName(change->value()));
}

void RuleSettingsWindow::onRemoveClicked(wxEvent&)
{
    std::lock_guard const lock(m_lock);
    if (m_rule == nullptr)
        return;
    dvr::UString const title = usa_(dvr::US("Remove rule %s?"));
    Window* const dialog = dvr::editorDialogs().confirmDialog(
        dvr::US("confirmruleremove"), dvr::UString::format(title, m_rule->getName()), dvr::UString());
    if (dialog == nullptr)
        return;
    // Bound before the page receives the dialog, so a confirmation cannot arrive unheard.
    dialog->Bind(wxEventTypeTag<wxEvent>(KEVT_CONFIRMED), &RuleSettingsWindow::onRemoveConfirmed, this);
    requestDialog(dialog);
}

void RuleSettingsWindow::onRemoveConfirmed(wxEvent&)
{
    // Carries the result out of the locked block, so the notices and the close request run after
    // this function has released m_lock.
    bool removed = false;
    {
        std::lock_guard const lock(m_lock);
        // The rule is tested again because it may have been destroyed while the question was open.
        // If the removal destroys it on this thread, receiveNotify locks m_lock a second time,
        // which the recursive mutex permits.
        if (m_rule != nullptr && g_ruleset != nullptr && g_ruleset->removeRuleById(m_rule->getId())) {
            m_rule = nullptr;
            removed = true;
        }
    }
    if (removed) {
        requestPositiveNotice(usa_(dvr::US("Rule removed successfully.")));
        requestClose();
    } else {
        requestNegativeNotice(usa_(dvr::US("Failed to remove rule.")));
    }
}

void RuleSettingsWindow::combineAll(int operation)
{
    std::lock_guard const lock(m_lock);
    if (m_rule == nullptr)
        return;
    // Action nodes are set along with the conditions, so refreshConditions reads the new choice
    // from the first node whichever kind that is.
    for (unsigned i = 0; i < m_rule->getNodeCount(); ++i)
        if (dvrRule::NodeHandle const node = m_rule->getNode(i))
            node->setBoolean(static_cast<dvrRuleNode::BooleanOperation>(operation));
    refreshConditions();
}

void RuleSettingsWindow::onAllConditionsMetChecked(wxEvent&)
{
    combineAll(dvrRuleNode::And);
}

void RuleSettingsWindow::onSomeConditionsMetChecked(wxEvent&)
{
    combineAll(dvrRuleNode::Or);
}

void RuleSettingsWindow::onAddConditionSubmitted(wxEvent& event)
{
    auto const* const submit = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    std::lock_guard const lock(m_lock);
    if (m_rule == nullptr || submit == nullptr)
        return;
    KWindowElementContainerEvent::Values const values = submit->values();
    dvrRule::NodeHandle const node = m_rule->getNodeById(m_rule->createEmptyCondition(dvrRuleNode::And));
    if (node) {
        auto const found = values.find(dvr::US("conditiontype"));
        // A missing value or text that is not a number becomes 0 through atoi, the same type that
        // a refused kind such as 53 is given below.
        int type = std::atoi(found == values.end() ? "" : found->second.getUTF8().c_str());
        // Only the kinds the select offers are taken; anything else gives the empty condition.
        if (!isVisibleCondition(type) || dvrRuleNode::getTypes().count(type) == 0)
            type = 0;
        node->setType(static_cast<dvrRuleType>(type));
        // Without this, the destruction of the new condition elsewhere would not rebuild the list,
        // as the constructor observed only the nodes it found.
        node->addObserver(this, DVR_NOTIFY_DESTROYED);
        m_rule->isTrue(depthBudget);
    }
    refreshConditions();
}

void RuleSettingsWindow::onActionChanged(wxEvent& event)
{
    KWindowElementEvent const* const change = ruleElementEvent(event);
    std::lock_guard const lock(m_lock);
    if (m_rule == nullptr || change == nullptr)
        return;
    // Kept as a local because bytes may refer into it for the rest of the function.
    dvr::UString const value = change->value();
    std::string const& bytes = value.getUTF8();
    std::size_t const colon = bytes.find(':');
    std::optional<int> const nodeId = ruleIdNumber(value, true);
    // For "actiontypechoice-12:3" the node id is 12 and the kind 3. A value without a colon has no
    // kind and is ignored.
    boost::optional<int> const kind =
        colon == std::string::npos ? boost::none : dvr::tryFromString<int>(ruleText(bytes.substr(colon + 1)));
    if (!nodeId || !kind)
        return;
    // Only the kinds the select offers are taken.
    if (*kind != 0 && (*kind == 11 || !isVisibleAction(*kind) || dvrRuleNode::getActionTypes().count(*kind) == 0))
        return;
    // The id comes from the browser, so the node may no longer exist or may be a condition; in
    // both cases no kind is set.
    if (dvrRule::NodeHandle const node = m_rule->getNodeById(*nodeId); node && node->getType() == actionNode) {
        // The engine refuses a kind whose lines the login may not run.
        if (!node->setActionType(static_cast<dvrRuleActionType>(*kind)))
            requestNegativeNotice(usa_(dvr::US("You are not allowed to use this action.")));
    }
    // Runs after a refusal too, so that the select shows the stored kind again instead of the one
    // just picked.
    refreshActions();
}

void RuleSettingsWindow::onUseReleaseActionChanged(wxEvent& event)
{
    KWindowElementEvent const* const change = ruleElementEvent(event);
    std::lock_guard const lock(m_lock);
    if (m_rule == nullptr || change == nullptr)
        return;
    std::optional<int> const nodeId = ruleIdNumber(change->elementId());
    if (!nodeId)
        return;
    dvrRule::NodeHandle const node = m_rule->getNodeById(*nodeId);
    if (!node)
        return;
    // The box reports its state as text: exactly "true" enables the release action, and any other
    // value disables it.
    if (change->value() == "true")
        node->enableReleaseAction();
    else
        node->disableReleaseAction();
    // The rebuild adds or drops the release action's fields to match the box.
    refreshActions();
}

void RuleSettingsWindow::onActionRemoveClicked(wxEvent& event)
{
    KWindowElementEvent const* const click = ruleElementEvent(event);
    std::lock_guard const lock(m_lock);
    if (m_rule == nullptr || click == nullptr)
        return;
    // All actions share this handler, so the clicked button's id names the node: "removeaction-12"
    // gives 12.
    std::optional<int> const nodeId = ruleIdNumber(click->elementId());
    if (!nodeId)
        return;
    m_rule->removeNodeById(*nodeId);
    refreshActions();
}

void RuleSettingsWindow::onActionAddClicked(wxEvent&)
{
    std::lock_guard const lock(m_lock);
    if (m_rule == nullptr)
        return;
    // The new node has type 30, so refreshActions lists it and refreshConditions passes over it.
    m_rule->addNode(actionNode, 0, dvrRuleNode::Or, 0);
    refreshActions();
}
