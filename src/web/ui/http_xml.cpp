// The system menu document.
#include "web/ui/http_xml.h"

#include "users/user.h"
#include "xml/xml_element.h"

#include <wx/intl.h>

namespace httpXml {

namespace {

dvr::UString tr(char const* text)
{
    wxString const original = wxString::FromUTF8(text);
    return dvr::UString::fromWX(wxTranslations::Get() != nullptr ? wxGetTranslation(original) : original);
}

dvr::UString const s_white = dvr::US("#ffffff");

} // namespace

void addTopic(_xmlNode* parent, dvr::UString const& text, dvr::UString const& color)
{
    _xmlNode* const topic = XMLElement::addChild(parent, dvr::US("topic"), {}, dvr::UString());
    XMLElement::addAttribute(topic, dvr::US("text"), text);
    XMLElement::addAttribute(topic, dvr::US("color"), color);
}

void addLink(_xmlNode* parent, dvr::UString const& id, dvr::UString const& name, dvr::UString const& color)
{
    _xmlNode* const link = XMLElement::addChild(parent, dvr::US("link"), {}, dvr::UString());
    XMLElement::addAttribute(link, dvr::US("id"), id);
    XMLElement::addAttribute(link, dvr::US("name"), name);
    XMLElement::addAttribute(link, dvr::US("color"), color);
}

void addButton(_xmlNode* parent, dvr::UString const& id, dvr::UString const& name, dvr::UString const& icon,
               bool selected)
{
    _xmlNode* const button = XMLElement::addChild(parent, dvr::US("button"), {}, dvr::UString());
    XMLElement::addAttribute(button, dvr::US("id"), id);
    XMLElement::addAttribute(button, dvr::US("name"), name);
    XMLElement::addAttribute(button, dvr::US("icon"), icon);
    if (selected)
        XMLElement::addAttribute(button, dvr::US("selected"), dvr::US("true"));
}

_xmlDoc* createSystemMenu(dvrSharedObject<dvrUser> const& user, bool settingsSelected, bool liveSelected,
                          bool multiplexerSelected, int flags)
{
    _xmlNode* const root = XMLElement::newNode(dvr::US("systemMenu"));
    _xmlNode* const topics = XMLElement::addChild(root, dvr::US("topicParts"), {}, dvr::UString());
    if (user) {
        dvr::UString const label = user->getLabel();
        std::string const greeting = tr("Welcome, %s").getUTF8();
        std::size_t const slot = greeting.find("%s");
        std::string const text = slot == std::string::npos
                                     ? greeting
                                     : greeting.substr(0, slot) + label.getUTF8() + greeting.substr(slot + 2);
        std::size_t const at = label.empty() ? std::string::npos : text.find(label.getUTF8());
        if (at != std::string::npos) {
            if (at > 0)
                addTopic(topics, dvr::UString::fromUTF8(text.substr(0, at)), s_white);
            addTopic(topics, label, dvr::US("#68ace5"));
            if (text.size() > at + label.size())
                addTopic(topics, dvr::UString::fromUTF8(text.substr(at + label.size())), s_white);
        }
    } else {
        addTopic(topics, tr("Welcome"), s_white);
    }
    _xmlNode* const links = XMLElement::addChild(root, dvr::US("links"), {}, dvr::UString());
    addLink(links, dvr::US("feedback"), tr("Send feedback"), s_white);
    addLink(links, dvr::US("info"), tr("Info"), s_white);
    if ((flags & sc_logoutLink) != 0)
        addLink(links, dvr::US("logout"), tr("Log out"), dvr::US("#fd4239"));
    _xmlNode* const buttons = XMLElement::addChild(root, dvr::US("buttons"), {}, dvr::UString());
    addButton(buttons, dvr::US("live"), tr("Live View"), dvr::US("live"), liveSelected);
    addButton(buttons, dvr::US("multiplexer"), tr("Multiplexer"), dvr::US("multiplexer"), multiplexerSelected);
    addButton(buttons, dvr::US("settings"), tr("Settings"), dvr::US("settings"), settingsSelected);
    addButton(buttons, dvr::US("gallery"), tr("Gallery"), dvr::US("gallery"), false);
    addButton(buttons, dvr::US("log"), tr("Log"), dvr::US("log"), false);
    if ((flags & sc_systemErrorsButton) != 0)
        addButton(buttons, dvr::US("systemerrors"), tr("System errors"), dvr::US("error"), false);
    if ((flags & sc_restartButton) != 0)
        addButton(buttons, dvr::US("restart"), tr("Restart"), dvr::US("restart"), false);
    return XMLElement::toDoc(root);
}

} // namespace httpXml
