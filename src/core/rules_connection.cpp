// The console's event and rule lines, connected to the events and rules area.
#include "core/rules_connection.h"

#include "core/neighbours.h"
#include "rules/event.h"
#include "rules/rule_set.h"

namespace dvr {
namespace {

void createRule(dvrCommand const& command)
{
    if (dvrRuleSet* const rules = g_ruleset)
        rules->Create(command);
}

void postEvent(dvrCommand const& command)
{
    Event::postEvent(command);
}

struct LoadConnection {
    LoadConnection() { connectRulesAndEvents(); }
};

LoadConnection const s_loadConnection;

} // namespace

void connectRulesAndEvents()
{
    neighbours::connectPostEvent(&postEvent);
    neighbours::connectCreateRule(&createRule);
}

} // namespace dvr
