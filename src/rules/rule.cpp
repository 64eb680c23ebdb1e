// Rules: their node lists, evaluation under a depth budget, names and create strings.
#include "rules/rule.h"

#include "objects/core_services.h"
#include "rules/rule_set.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>

using dvr::UString;

// Holds one rule: a name and an ordered list of condition and action nodes. A published list is
// not edited: readers take the current one through nodes() and walk it without the lock, while
// changeNodes copies it, edits the copy and puts that in its place. isTrue combines the conditions
// before the first action and announces a changed result; action runs the action nodes and leaves
// it to the caller to ask isTrue first. Changes of name or nodes ask for the settings to be saved.
dvrRule::dvrRule(UString name, dvrRuleSet* rules)
    : m_id(NEWID()), m_name(std::move(name)), m_ruleSet(rules), m_nodes(std::make_shared<NodeList const>())
{
}

// Each node is copied, so editing a node of the copy leaves the original alone. The name gains an
// apostrophe, "Door" becoming "Door'", and the copy points to the same rule set without being
// entered in it here.
dvrRule::dvrRule(dvrRule const& other) : dvrNotifier(), dvrNotifyData(), m_id(NEWID())
{
    std::shared_ptr<NodeList const> const theirs = other.nodes();
    auto copies = std::make_shared<NodeList>();
    for (NodeHandle const& node : *theirs)
        copies->push_back(std::make_shared<dvrRuleNode>(*node));
    std::lock_guard const lock(other.m_lock);
    m_name = UString::fromUTF8(other.m_name.getUTF8() + "'");
    m_ruleSet = other.m_ruleSet;
    m_nodes = std::move(copies);
}

dvrRule::~dvrRule()
{
    // Sent first, while the rule still has its name and nodes for listeners to read.
    notify(DVR_NOTIFY_DESTROYED);
    // Nodes go from the last to the first.
    std::shared_ptr<NodeList const> list;
    {
        std::lock_guard const lock(m_lock);
        list.swap(m_nodes);
    }
    // With another holder, such as a walk still running, the list is left to that holder, and its
    // nodes go when the last handle does.
    if (list && list.use_count() == 1) {
        // The published list is const, so a copy is emptied instead. Resetting the original drops
        // its references, which leaves pop_back to release the list's last reference to each node.
        NodeList owned = *list;
        list.reset();
        while (!owned.empty())
            owned.pop_back();
    }
}

// Create strings separate their fields with spaces and end lines with a newline, so a name may
// hold neither: "Front door" fails, "Front_door" passes. Bytes from 0x80 up pass, which admits
// UTF-8 letters.
bool dvrRule::isValidName(UString const& name)
{
    std::string const& text = name.getUTF8();
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, 0xC3 would otherwise count as -61 and be refused as lower than
        // 0x20.
        auto const byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

void dvrRule::setRuleSet(dvrRuleSet* rules)
{
    std::lock_guard const lock(m_lock);
    m_ruleSet = rules;
}

UString dvrRule::getName() const
{
    std::lock_guard const lock(m_lock);
    return m_name;
}

bool dvrRule::setName(UString const& name)
{
    if (!isValidName(name))
        return false;
    dvrRuleSet* rules;
    {
        // The pointer is copied out so that m_lock is free again before the naming lock is taken.
        // The order is naming lock first, then m_lock.
        std::lock_guard const lock(m_lock);
        rules = m_ruleSet;
    }
    UString old;
    {
        // The set's naming lock keeps another rule from taking the name between the check and the
        // store.
        std::unique_lock<std::recursive_mutex> naming;
        if (rules != nullptr) {
            naming = std::unique_lock(rules->namingLock());
            if (rules->getRuleByName(name))
                return false;
        }
        std::lock_guard const lock(m_lock);
        old = m_name;
        m_name = name;
    }
    // Both locks are released by now, so a listener may call getName or nodes() on this rule.
    dvrRuleNameNotifyData data(old, name);
    notify(DVR_NOTIFY_RULE_RENAMED, &data);
    dvr::coreServices().pleaseSaveSettings();
    return true;
}

// Returns a snapshot: a later change replaces m_nodes and leaves this list as it was. The handle
// keeps the nodes alive, but they are shared with the rule, not copied.
std::shared_ptr<dvrRule::NodeList const> dvrRule::nodes() const
{
    std::lock_guard const lock(m_lock);
    return m_nodes;
}

unsigned dvrRule::getNodeCount() const
{
    return static_cast<unsigned>(nodes()->size());
}

dvrRule::NodeHandle dvrRule::getNode(unsigned index) const
{
    // The bounds check and the access use the same snapshot, so a removal on another thread cannot
    // put the index out of range between them.
    std::shared_ptr<NodeList const> const list = nodes();
    return index < list->size() ? (*list)[index] : NodeHandle();
}

dvrRule::NodeHandle dvrRule::getNodeById(int id) const
{
    std::shared_ptr<NodeList const> const list = nodes(); // held for the walk
    for (NodeHandle const& node : *list)
        if (node->getId() == id)
            return node;
    return NodeHandle();
}

// Runs change on a copy of the list and publishes the copy if change returns true; on false
// nothing is replaced or saved. The lock spans both copy and replacement, otherwise two changes at
// once could each start from the same list and one would be lost.
template <typename Change> void dvrRule::changeNodes(Change const& change)
{
    {
        std::lock_guard const lock(m_lock);
        auto list = std::make_shared<NodeList>(*m_nodes);
        if (!change(*list))
            return;
        m_nodes = std::move(list);
    }
    dvr::coreServices().pleaseSaveSettings();
}

int dvrRule::addNode(dvrRuleType type, int startValue, dvrRuleNode::BooleanOperation operation, int duration)
{
    // As an unsigned value, -1 is the largest index, which insertNode limits to the list's size,
    // so the node is appended.
    return insertNode(static_cast<unsigned>(-1), type, startValue, operation, duration);
}

int dvrRule::insertNode(unsigned index, dvrRuleType type, int startValue, dvrRuleNode::BooleanOperation operation,
                        int duration)
{
    auto const node = std::make_shared<dvrRuleNode>(type, startValue, operation, duration);
    changeNodes([&](NodeList& list) {
        list.insert(list.begin() + std::min<std::size_t>(index, list.size()), node);
        return true;
    });
    return node->getId();
}

// Places the new condition before the first action, because isTrue stops there and would not reach
// it later in the list. With two conditions and an action it lands at index 2; without an action
// it goes to the end.
int dvrRule::createEmptyCondition(dvrRuleNode::BooleanOperation operation)
{
    auto const node = std::make_shared<dvrRuleNode>(DVR_RULE_ERROR, 0, operation, 0);
    changeNodes([&](NodeList& list) {
        auto const firstAction = std::find_if(list.begin(), list.end(), [](NodeHandle const& entry) {
            return entry->getType() == DVR_RULE_ACTION;
        });
        list.insert(firstAction, node);
        return true;
    });
    return node->getId();
}

void dvrRule::removeNode(unsigned index)
{
    NodeHandle removed; // freed outside the lock, when no evaluation holds it any more
    changeNodes([&](NodeList& list) {
        if (index >= list.size())
            return false;
        removed = list[index];
        list.erase(list.begin() + index);
        return true;
    });
}

bool dvrRule::removeNodeById(int id)
{
    NodeHandle removed;
    changeNodes([&](NodeList& list) {
        auto const found =
            std::find_if(list.begin(), list.end(), [id](NodeHandle const& node) { return node->getId() == id; });
        if (found == list.end())
            return false;
        removed = *found;
        list.erase(found);
        return true;
    });
    return removed != nullptr;
}

// Removes one node for good, to break a chain of rules that used up the depth budget. The first
// node that refers to another rule, searched from index 1, is chosen; failing that, node 0 goes,
// whatever its type.
void dvrRule::cutAfterBudget(NodeList const& list)
{
    wxLogWarning(wxGetTranslation("Infinite rule recursion (for %s) aborted! Removing first rule node..."),
                 getName().getWX());
    if (list.empty())
        return;
    NodeHandle picked = list[0];
    for (std::size_t index = 1; index < list.size(); ++index) {
        dvrRuleType const type = list[index]->getType();
        if (type == DVR_RULE_OTHERRULE || type == DVR_RULE_WAITFORRULE) {
            picked = list[index];
            break;
        }
    }
    // By id: the list may have changed since it was taken.
    removeNodeById(picked->getId());
}

// Each condition is asked with a budget one smaller, and a call that arrives with 0 cuts a node
// and gives false. The nodes come from one snapshot, so a change made meanwhile does not disturb
// the walk.
bool dvrRule::isTrue(unsigned depth)
{
    std::shared_ptr<NodeList const> const list = nodes();
    if (depth == 0) {
        cutAfterBudget(*list);
        return false;
    }
    // A rule without a leading condition is false, and returns before the stored truth is touched,
    // so no state change is announced.
    if (list->empty() || (*list)[0]->getType() == DVR_RULE_ACTION)
        return false;
    bool result = (*list)[0]->isTrue(depth - 1);
    for (std::size_t index = 1; index < list->size(); ++index) {
        dvrRuleNode& node = *(*list)[index];
        if (node.getType() == DVR_RULE_ACTION)
            break;
        bool const value = node.isTrue(depth - 1);
        // A budget cut deeper in this evaluation shortened the list: this evaluation is void.
        if (getNodeCount() <= index)
            return false;
        // Operators apply strictly from left to right, without precedence: true Or true And false
        // is (true Or true) And false, which is false. The first condition's own operator is not
        // used.
        switch (node.getBoolean()) {
        case dvrRuleNode::Or:
            result = result || value;
            break;
        case dvrRuleNode::Xor:
            result = result != value;
            break;
        case dvrRuleNode::And:
            result = result && value;
            break;
        }
    }
    // The exchange stores the new truth and yields the old one in a single step, so when several
    // threads arrive at the same new result, one of them notifies.
    if (m_lastTruth.exchange(result ? 1 : 0) != (result ? 1 : 0)) {
        dvrRuleNotifyData data(result);
        notify(DVR_NOTIFY_RULE_STATE, &data);
    }
    return result;
}

void dvrRule::action(bool launch) const
{
    std::shared_ptr<NodeList const> const list = nodes(); // held for the walk
    for (NodeHandle const& node : *list)
        if (node->getType() == DVR_RULE_ACTION)
            node->action(launch);
}

// Tells whether this rule can be referred to without leading back to name. If B refers to C and C
// to A, asking B about "A" gives false. Running out of depth also gives false, which ends the
// search in a loop that does not contain name.
bool dvrRule::canDependFrom(UString const& name, unsigned depth) const
{
    if (depth == 0 || getName() == name)
        return false;
    dvrRuleSet* const rules = g_ruleset;
    std::shared_ptr<NodeList const> const list = nodes(); // held for the walk
    for (NodeHandle const& node : *list) {
        dvrRuleType const type = node->getType();
        if (type != DVR_RULE_OTHERRULE && type != DVR_RULE_WAITFORRULE)
            continue;
        dvrSharedObject<dvrRule> const other =
            rules != nullptr ? rules->getRuleByName(node->getValueString()) : dvrSharedObject<dvrRule>();
        // A reference to a name the rule set does not find is passed over and does not block the
        // dependency.
        if (other && !other->canDependFrom(name, depth - 1))
            return false;
    }
    return true;
}

namespace {

// Why a condition that asks the question cannot be true yet.
char const* unansweredReason(dvr::RuleServices::Probe probe)
{
    switch (probe) {
    case dvr::RuleServices::Probe::AreaMotion:
        return "this recorder does not detect motion in areas yet";
    case dvr::RuleServices::Probe::VehicleOverstay:
        return "this recorder does not keep the vehicles in an area yet";
    case dvr::RuleServices::Probe::GatePermit:
        return "this recorder does not keep the permits of named gates yet";
    }
    return "";
}

} // namespace

void dvrRule::reportConditionsNotYetTrue() const
{
    std::shared_ptr<NodeList const> const list = nodes();
    for (NodeHandle const& node : *list) {
        std::optional<dvr::RuleServices::Probe> const probe = node->probeAsked();
        if (!probe)
            continue;
        // One bit for each probe, so a rule logs a given reason once however many nodes ask it:
        // value 2 gives 1 << 2 = 4.
        std::uint32_t const bit = 1u << static_cast<unsigned>(*probe);
        if ((m_reportedProbes.load() & bit) != 0 || dvr::ruleServices().answers(*probe))
            continue;
        // fetch_or returns the bits from before, so if two threads pass the check above together,
        // just the one that set the bit logs.
        if ((m_reportedProbes.fetch_or(bit) & bit) != 0)
            continue;
        wxLogWarning("Rule %s: the condition \"%s\" cannot be true yet: %s.", getName().getWX(),
                     node->getTypeName().getWX(), unansweredReason(*probe));
    }
}

// The name is read once, so all lines agree even if the rule is renamed meanwhile. Node lines
// follow list order, which isTrue depends on. An owner line names the rule but no node; it stands
// directly after the line of the action it belongs to.
UString dvrRule::getCreateString() const
{
    std::string const name = getName().getUTF8();
    std::string text = "addrule " + name + "\n";
    std::shared_ptr<NodeList const> const list = nodes(); // held for the walk
    for (NodeHandle const& node : *list) {
        text += "addrulenode " + name + " " + std::to_string(node->getType()) + " " +
                std::to_string(ruleBoolToInt(node->getBoolean())) + " " + std::to_string(node->getValueInt()) + " " +
                std::to_string(node->getDuration()) + " " + node->getValueString().getUTF8() + "\n";
        // Lines the system stored are written as files before owners were kept have them.
        if (UString const owner = node->getOwner(); node->getType() == DVR_RULE_ACTION && !owner.empty())
            text += "ruleowner " + name + " " + owner.getUTF8() + "\n";
    }
    return UString::fromUTF8(std::move(text));
}
