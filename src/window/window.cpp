// Window: XML form, content areas, button rows, rights, refresh and the requests to the page.
#include "window/window.h"

#include "objects/core_services.h"
#include "tools/random.h"
#include "window/window_call_channel.h"
#include "window/window_containers.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_request_events.h"

#include <wx/translation.h>

#include <algorithm>
#include <array>

namespace {

dvr::UString windowDecimal(long long value)
{
    return dvr::UString() << value;
}

dvr::UString windowFlag(bool value)
{
    return dvr::UString::fromUTF8(dvr::boolString(value));
}

// A label of the message catalogue, the English text when there is no catalogue or translation.
dvr::UString catalogueLabel(char const* text)
{
    wxString const original = wxString::FromUTF8(text);
    return dvr::UString::fromWX(wxTranslations::Get() != nullptr ? wxGetTranslation(original) : original);
}

} // namespace

bool Window::AccessRights::operator&(AccessRight right) const
{
    // Despite the operator's look this is a search through the list, not a bit test; the
    // enumerators are consecutive numbers, not masks.
    return std::find(m_rights.begin(), m_rights.end(), right) != m_rights.end();
}

bool Window::AccessRights::hasRights() const
{
    for (AccessRight const right : m_rights) {
        if (!dvr::loginHasRights(Window::toString(right)))
            return false;
    }
    return true;
}

// Width and height keep their default of 0, which is what makes isDialog false and confs empty.
Window::Window(dvr::UString const& id) : WindowElementContainer(nullptr, id) {}

Window::Window(dvr::UString const& id, dvr::UString const& title, math::Size_template<int> const& size)
    : WindowElementContainer(nullptr, id), m_title(title), m_width(size.GetWidth()), m_height(size.GetHeight())
{
}

Window::~Window()
{
    // The elements go while the window is still whole, so that their destructors may still ask it.
    clear();
}

dvr::UString Window::name() const
{
    return dvr::US("window");
}

WindowElement::Attributes Window::confs() const
{
    if (!isDialog())
        return {};
    Attributes attributes{
        {dvr::US("type"), dvr::US("dialog")},
        {dvr::US("title"), m_title},
        {dvr::US("width"), windowDecimal(m_width)},
        {dvr::US("height"), windowDecimal(m_height)},
        {dvr::US("draggable"), windowFlag(m_draggable)},
        {dvr::US("resizable"), windowFlag(m_resizable)},
        {dvr::US("fullscreen"), windowFlag(m_fullscreen)},
    };
    // Both go together: hiding the button alone would still let the Escape key close the dialog.
    if (!m_showCloseButton) {
        attributes[dvr::US("showCloseButton")] = dvr::US("false");
        attributes[dvr::US("closeOnEscape")] = dvr::US("false");
    }
    return attributes;
}

void Window::refresh()
{
    // A flag of its own is needed because an empty list is a valid result; testing the list for
    // emptiness would walk the tree again on each refresh of a window with nothing to refresh.
    if (!m_refreshableGathered) {
        m_refreshable = refreshableElements();
        m_refreshableGathered = true;
    }
    for (WindowElement* const element : m_refreshable)
        element->refresh();
}

void Window::addChild(WindowElement* element, InsertPos pos)
{
    // addContent puts the new area among the window's own children, so the list is not empty when
    // back() is called below.
    if (children().empty())
        addContent({}, {});
    // Only when the last child is not a content area does the element become a direct child of the
    // window.
    if (auto* const last = dynamic_cast<WindowContent*>(children().back()))
        last->addChild(element, pos);
    else
        WindowElementContainer::addChild(element, pos);
}

Window::AccessRights Window::rightsRequired() const
{
    return {};
}

void Window::onReady() {}

void Window::onAboutToClose() {}

void Window::setFullscreen()
{
    m_fullscreen = true;
}

void Window::setShowCloseButton(bool show)
{
    m_showCloseButton = show;
}

bool Window::hasRights() const
{
    return rightsRequired().hasRights();
}

dvr::UString Window::toString(AccessRight right)
{
    // The order must follow the values of AccessRight, since toString uses the right as the index:
    // DeviceSetup is 3 and gives "c_devsetup". hasRights passes these names to the login check, so
    // a swapped pair would ask for the wrong right.
    static std::array<char const*, 10> const names = {"c_users",    "c_groups", "c_rules", "c_devsetup", "c_camsetup",
                                                      "c_recspaces", "c_live",   "c_setup", "c_rec",      "c_quit"};
    // The sign is tested first because the cast below would turn a negative value into a huge
    // index.
    if (right < 0 || static_cast<std::size_t>(right) >= names.size())
        return {};
    return dvr::UString::fromASCII(names[static_cast<std::size_t>(right)]);
}

WindowContent* Window::content() const
{
    if (children().empty())
        return nullptr;
    // This is the first area, while addChild fills the last one; the two differ as soon as a
    // second area has been added.
    return dynamic_cast<WindowContent*>(children().front());
}

WindowContent* Window::addContent(dvr::UString const& title, dvr::UString const& id)
{
    // The range covers all non-negative signed 64-bit numbers. The id is not compared with those
    // of other areas; only the size of the range keeps two from meeting.
    dvr::UString const contentId = id.empty() ? windowDecimal(dvr::Random::get(0, 9223372036854775807LL)) : id;
    auto* const area = new WindowContent(this, contentId, title);
    // The base class is named on purpose. Window::addChild would put the new area inside the last
    // one, and on an empty window it would call addContent again without end.
    WindowElementContainer::addChild(area, Append);
    return area;
}

WindowRow* Window::addButtonRow()
{
    WindowRow* const row = addRow({});
    row->buttonRow = true;
    return row;
}

void Window::addOkRow()
{
    WindowRow* const row = addButtonRow();
    // The only button closes the dialog, so nothing is submitted and there is no button to hand
    // back to the caller.
    row->addButton(dvr::US("ok"), catalogueLabel("OK"))->setControlType(WindowButton::Close);
}

WindowButton* Window::addYesNoRow()
{
    WindowRow* const row = addButtonRow();
    // The submitting button is the one returned; the closing one stays reachable only through the
    // row.
    WindowButton* const yes = row->addButton(dvr::US("yes"), catalogueLabel("Yes"));
    yes->setControlType(WindowButton::Submit);
    row->addButton(dvr::US("no"), catalogueLabel("No"))->setControlType(WindowButton::Close);
    return yes;
}

WindowButton* Window::addOkCancelRow()
{
    WindowRow* const row = addButtonRow();
    WindowButton* const ok = row->addButton(dvr::US("ok"), catalogueLabel("OK"));
    ok->setControlType(WindowButton::Submit);
    row->addButton(dvr::US("cancel"), catalogueLabel("Cancel"))->setControlType(WindowButton::Close);
    return ok;
}

void Window::setCallSink(WindowCallSink* sink)
{
    // The whole tree shares one channel, so a single attach covers the elements already made and
    // those added later.
    callChannel()->attach(sink);
}

void Window::raiseRequest(wxEventType type, dvr::UString const& first, dvr::UString const& second,
                          std::int32_t negative)
{
    // The event is handled before this returns, so a handler may already have acted on the window
    // when the caller goes on. Whether one took it is not reported; requestDialog raises its own
    // event because it needs that answer.
    KWindowEvent event(type, this);
    event.setFirstText(first);
    event.setSecondText(second);
    event.setNegative(negative);
    ProcessEvent(event);
}

void Window::requestShow()
{
    raiseRequest(KEVT_SHOW_REQUESTED);
}

void Window::requestHide()
{
    raiseRequest(KEVT_HIDE_REQUESTED);
}

void Window::requestClose()
{
    // Set before the event is raised, so a handler that asks isCloseRequested already sees true.
    // The mark also stays when no handler is bound.
    m_closeRequested = true;
    raiseRequest(KEVT_CLOSE_REQUESTED);
}

void Window::requestBusy()
{
    raiseRequest(KEVT_BUSY_REQUESTED);
}

void Window::requestUnbusy()
{
    raiseRequest(KEVT_UNBUSY_REQUESTED);
}

void Window::requestMenuUpdate()
{
    raiseRequest(KEVT_MENU_UPDATE_REQUESTED);
}

void Window::requestPositiveNotice(dvr::UString const& text)
{
    // Both kinds of notice use the same event type; only the last argument tells them apart, 0 for
    // positive and 1 for negative.
    raiseRequest(KEVT_NOTICE_REQUESTED, text, {}, 0);
}

void Window::requestNegativeNotice(dvr::UString const& text)
{
    raiseRequest(KEVT_NOTICE_REQUESTED, text, {}, 1);
}

void Window::requestLink(dvr::UString const& url)
{
    raiseRequest(KEVT_OPEN_LINK_REQUESTED, url);
}

void Window::requestSaveAs(dvr::UString const& data, dvr::UString const& fileName)
{
    // The data travels as the first text and the file name as the second, and handlers must read
    // them in that order.
    raiseRequest(KEVT_SAVE_AS_REQUESTED, data, fileName);
}

void Window::requestCookie(dvr::UString const& name, dvr::UString const& value)
{
    raiseRequest(KEVT_COOKIE_REQUESTED, name, value);
}

void Window::requestDialog(Window* dialog)
{
    // ProcessEvent also returns false when a handler skips the event, and the dialog is then
    // deleted although that handler has seen it. Either way the caller has given the dialog away
    // and must not use the pointer afterwards.
    KWindowDialogRequestEvent event(KEVT_OPEN_DIALOG_REQUESTED, dialog);
    // A page's handler takes the dialog over; without one nobody would ever delete it.
    if (!ProcessEvent(event))
        delete dialog;
}

void Window::requestCommand(WebCommandMessage::Command command)
{
    KWindowCommandRequestEvent event(KEVT_COMMAND_REQUESTED, command);
    ProcessEvent(event);
}
