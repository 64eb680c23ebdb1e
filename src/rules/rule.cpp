// The least rule: its create text and node lines.
#include "rules/rule.h"

#include "objects/core_services.h"

dvrRule::dvrRule(dvr::UString createText) : m_createText(std::move(createText))
{
}

dvrRule::~dvrRule()
{
    notify(DVR_NOTIFY_DESTROYED);
}

bool dvrRule::isTrue(int) const
{
    return false;
}

void dvrRule::action(bool)
{
}

dvr::UString dvrRule::getName() const
{
    std::string const& text = m_createText.getUTF8();
    return dvr::UString::fromUTF8(text.substr(0, text.find(' ')));
}

dvr::UString dvrRule::getCreateText() const
{
    return m_createText;
}

void dvrRule::addNode(dvrRuleNodeLine node)
{
    {
        std::lock_guard lock(m_lock);
        m_nodes.push_back(std::move(node));
    }
    dvr::coreServices().pleaseSaveSettings();
}

std::vector<dvrRuleNodeLine> dvrRule::getNodes() const
{
    std::lock_guard lock(m_lock);
    return m_nodes;
}
