// The submenus of buttons, counters and rules: what they list, what their clicks open and what their
// add actions make.
#include "web/menu/object_submenus.h"

#include "devices/counter.h"
#include "devices/device_services.h"
#include "devices/internal_button.h"
#include "editors/add_rule_dialog.h"
#include "editors/rule_settings_window.h"
#include "rules/rule.h"
#include "rules/rule_set.h"
#include "web/menu/menu_objects.h"
#include "windows/menu_section_window.h"
#include "windows/object_settings_windows.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// An entry written as a submenu without children and without the add action.
dvrSharedObject<WebMenuItem> leaf(WebSubmenu const& parent, dvr::UString const& id, dvr::UString const& title,
                                  char const* picture)
{
    // The id given here is what the parent's onClicked has to look up again, so it must be the
    // object's exact name or the rule's id in decimal.
    return dvrSharedObject<WebMenuItem>(new WebSubmenu(parent.self(), id, title, webmenu::picture(picture), false));
}

// Keeps the order of the core's object list. The cast is the filter, so classes derived from Kind
// are listed too. Empty handles in the list are skipped.
template <typename Kind> void appendObjectsOfKind(WebSubmenu const& parent, WebSubmenu::Mutator& children)
{
    for (dvrSharedObject<dvrObject> const& object : dvr::deviceServices().objects())
        if (object && object.dynamicCast<Kind>())
            children->push_back(leaf(parent, object->getName(), object->getLabel(), "button.png"));
}

// A new object of the kind with a fresh UUID, added to the core's object list.
template <typename Kind> void addObjectOfKind()
{
    dvrSharedObject<Kind> const made(new Kind());
    // The UUID is set before the object is added, so whoever reads the list finds it with its
    // identity already in place.
    made->setUUID(dvrObject::generateUUID());
    dvr::deviceServices().addObject(dvrSharedObject<dvrObject>(made));
}

} // namespace

ButtonsSubmenu::ButtonsSubmenu(dvrSharedObject<WebMenuItem> const& parent)
    : WebSubmenu(parent, dvr::US("buttons"), webmenu::translated("Buttons"), webmenu::sprite("sprite_32.png", 82),
                 false)
{
    // The base class leaves the add action off, as it does for the entries made by leaf; this
    // turns it on, and onAddClicked must then be there to answer it.
    m_showAdd = true;
}

void ButtonsSubmenu::doRefresh(Mutator& children)
{
    appendObjectsOfKind<dvrInternalButton>(*this, children);
}

void ButtonsSubmenu::onClicked(dvr::UString const& id)
{
    if (id.empty()) {
        // The heading only explains the section. The parameter id hides the member function of the
        // same name, hence this->id().
        requestOpen(new MenuSectionWindow(
            this->id(), title(),
            webmenu::translated("Buttons are push buttons of this recorder that users press and rules watch: a "
                                "rule can place a bookmark or send a notice when a button is pressed. Open a "
                                "button below to edit it, or add one with +.")));
        return;
    }
    // The id may name an object that has gone or one of another kind. Both leave the handle empty,
    // and no window opens.
    if (dvrSharedObject<dvrInternalButton> const button = webmenu::object(id).dynamicCast<dvrInternalButton>())
        requestOpen(new ButtonSettingsWindow(button));
}

// Only the core's list changes here; the new button gets its entry when doRefresh next goes
// through that list.
void ButtonsSubmenu::onAddClicked()
{
    addObjectOfKind<dvrInternalButton>();
}

CountersSubmenu::CountersSubmenu(dvrSharedObject<WebMenuItem> const& parent)
    : WebSubmenu(parent, dvr::US("counters"), webmenu::translated("Counters"), webmenu::sprite("sprite_32.png", 83),
                 false)
{
    m_showAdd = true;
}

// Counters are listed with the same "button.png" picture as buttons, because appendObjectsOfKind
// sets it for either kind.
void CountersSubmenu::doRefresh(Mutator& children)
{
    appendObjectsOfKind<dvrCounter>(*this, children);
}

void CountersSubmenu::onClicked(dvr::UString const& id)
{
    if (id.empty()) {
        requestOpen(new MenuSectionWindow(
            this->id(), title(),
            webmenu::translated("Counters hold numbers that rules count up or set, such as the people who passed "
                                "a door, and that other rules compare with a threshold; the recorder keeps their "
                                "value of every minute. Open a counter below to edit it, or add one with +.")));
        return;
    }
    // A button's id does find an object here, but the cast to dvrCounter empties the handle, so
    // the click does nothing.
    if (dvrSharedObject<dvrCounter> const counter = webmenu::object(id).dynamicCast<dvrCounter>())
        requestOpen(new CounterSettingsWindow(counter));
}

void CountersSubmenu::onAddClicked()
{
    addObjectOfKind<dvrCounter>();
}

RulesSubmenu::RulesSubmenu(dvrSharedObject<WebMenuItem> const& parent)
    : WebSubmenu(parent, dvr::US("rules"), webmenu::translated("Rules"), webmenu::sprite("sprite_32.png", 81), false)
{
    m_showAdd = true;
}

std::optional<int> RulesSubmenu::ruleNumber(dvr::UString const& id)
{
    std::string const& text = id.getUTF8();
    // strtol sets errno when the number overflows but does not clear it otherwise; an ERANGE left
    // by an earlier call would make a good id look out of range.
    errno = 0;
    long const number = std::strtol(text.c_str(), nullptr, 10);
    // Both tests are needed because the size of long differs between platforms: 3000000000 fits a
    // 64-bit long and is stopped by INT_MAX, while a 32-bit long reports ERANGE. Text after the
    // digits is ignored, so "12abc" gives 12.
    if (errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return std::nullopt;
    return static_cast<int>(number);
}

void RulesSubmenu::doRefresh(Mutator& children)
{
    // Without a rule set the submenu stays empty, and onClicked makes the same test before it
    // looks up a rule.
    if (g_ruleset == nullptr)
        return;
    // Each rule is held by its handle while it is read, so a rule removed meanwhile is skipped.
    unsigned const count = g_ruleset->ruleCount();
    // The count is read once before the loop, so a rule added while it runs waits for the next
    // refresh.
    for (unsigned index = 0; index < count; ++index) {
        dvrSharedObject<dvrRule> const rule = g_ruleset->getRule(index);
        if (!rule)
            continue;
        // The replacement works on a copy, so the rule keeps its own name: "open_gate" is shown as
        // "open gate". Going byte by byte is right for UTF-8, where "_" never occurs inside a
        // longer character.
        std::string title = rule->getName().getUTF8();
        std::replace(title.begin(), title.end(), '_', ' ');
        // The entry carries the rule's id, not its index in the loop: onClicked looks it up with
        // getRuleById, and an index could mean another rule once one has been removed.
        children->push_back(leaf(*this, dvr::UString::fromUTF8(std::to_string(rule->getId())),
                                 dvr::UString::fromUTF8(title), "rule.png"));
    }
}

void RulesSubmenu::onClicked(dvr::UString const& id)
{
    if (id.empty()) {
        requestOpen(new MenuSectionWindow(
            this->id(), title(),
            webmenu::translated(
                "A rule carries out its actions, such as placing a bookmark or sending a notice, "
                "while its conditions are met, such as an hour of the week or motion in an area "
                "of a camera. Open a rule below to edit it, or add one with +, which asks for its name.")));
        return;
    }
    // The number and the rule set are both tested before the lookup, so an id out of range ends
    // the click without opening anything.
    std::optional<int> const number = ruleNumber(id);
    if (g_ruleset == nullptr || !number)
        return;
    // The handle keeps the rule alive while its window is made.
    if (dvrSharedObject<dvrRule> const rule = g_ruleset->getRuleById(*number))
        requestOpen(new RuleSettingsWindow(&*rule));
}

void RulesSubmenu::onAddClicked()
{
    // A new rule is named first: its name is what the settings file's lines of the rule refer to.
    requestOpen(new AddRuleDialog(g_ruleset));
}
