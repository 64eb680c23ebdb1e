// The interactive page: its windows, the relay of their requests, its page commands, its reaction to
// changed rights, and the handling of the browser's messages.
#include "web/ui/web_page.h"

#include "network/network.h"
#include "objects/core_services.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "tools/brand.h"
#include "users/directory.h"
#include "users/global_state.h"
#include "users/user.h"
#include "users/user_log.h"
#include "web/server/device_http_server.h"
#include "web/server/web_sessions.h"
#include "web/ui/http_xml.h"
#include "web/ui/web_cookie_command_message.h"
#include "web/ui/web_notification_message.h"
#include "web/ui/web_stylesheets.h"
#include "web/ui/web_window_command_message.h"
#include "web/ui/window_change_messages.h"
#include "window/web_call_request_event.h"
#include "window/web_command.h"
#include "window/web_reply.h"
#include "window/web_window_reply.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_element_events.h"
#include "window/window_events.h"
#include "window/window_grid.h"
#include "window/window_multi_choice.h"
#include "window/window_request_events.h"
#include "windows/error_dialogs.h"
#include "windows/notice_dialogs.h"
#include "windows/system_menu_windows.h"
#include "xml/xml_element.h"

#include <json/json.h>

#include <algorithm>

namespace {

// Wraps a plain event type number so that Bind() accepts handlers taking a wxEvent&; each handler
// then casts to the event class it expects.
wxEventTypeTag<wxEvent> tag(wxEventType type)
{
    return wxEventTypeTag<wxEvent>(type);
}

// The requests a window raises on itself, which the page relays to its own handlers.
wxEventType const* const s_requests[] = {
    &KEVT_CLOSE_REQUESTED,       &KEVT_HIDE_REQUESTED,        &KEVT_SHOW_REQUESTED,    &KEVT_ELEMENT_MODIFIED,
    &KEVT_CALL_REQUESTED,        &KEVT_NOTICE_REQUESTED,      &KEVT_BUSY_REQUESTED,    &KEVT_UNBUSY_REQUESTED,
    &KEVT_OPEN_DIALOG_REQUESTED, &KEVT_OPEN_LINK_REQUESTED,   &KEVT_SAVE_AS_REQUESTED, &KEVT_COOKIE_REQUESTED,
    &KEVT_COMMAND_REQUESTED,     &KEVT_MENU_UPDATE_REQUESTED,
};

// Gives the empty text when the global state or its settings are not there; the page title then
// simply ends after the dash.
dvr::UString recorderName()
{
    if (dvr::GlobalState* const state = dvr::installedService<dvr::GlobalState>())
        if (dvrSettingSet* const settings = state->globalSettings())
            return settings->getS(dvr::US("recordername"));
    return {};
}

} // namespace

void WebPage::WindowDeleter::operator()(Window* window) const
{
    if (window == nullptr)
        return;
    // Undoes the sink set by adopt() before the destructor runs, so that a call raised during
    // destruction no longer goes to queueCall().
    window->setCallSink(nullptr);
    delete window;
}

// Prepares the page to answer its windows' requests. A request travels from the window through
// onNewEvent(), which adopt() binds, to onEvent() and then to a handler bound here, so a new
// request type needs both an entry in s_requests and a Bind() below. Nothing is observed or sent
// yet; that starts in onOpened().
WebPage::WebPage(dvr::LoginState const& login, http::HttpRequest const* request, dvrSharedObject<dvrNetwork> connection,
                 dvrDevice_httpServer* server)
    : WebConnection(login, request, std::move(connection), server), m_rightsWatch(login)
{
    // The token is kept for logout(), which closes the session it names. Without the cookie it
    // stays empty and logout() closes none.
    if (request != nullptr)
        if (auto const token = request->cookies.find(dvr::US("hash")); token != request->cookies.end())
            m_sessionToken = token->second.getUTF8();
    WebStylesheets::load();
    Bind(tag(KEVT_CLOSE_REQUESTED), &WebPage::onCloseRequested, this);
    Bind(tag(KEVT_HIDE_REQUESTED), &WebPage::onHideRequested, this);
    Bind(tag(KEVT_SHOW_REQUESTED), &WebPage::onShowRequested, this);
    Bind(tag(KEVT_BUSY_REQUESTED), &WebPage::onBusyRequested, this);
    Bind(tag(KEVT_UNBUSY_REQUESTED), &WebPage::onUnbusyRequested, this);
    Bind(tag(KEVT_ELEMENT_MODIFIED), &WebPage::onWindowElementModified, this);
    Bind(tag(KEVT_CALL_REQUESTED), &WebPage::onWindowElementCallRequested, this);
    Bind(tag(KEVT_NOTICE_REQUESTED), &WebPage::onNoticeRequested, this);
    Bind(tag(KEVT_OPEN_DIALOG_REQUESTED), &WebPage::onOpenDialogRequested, this);
    Bind(tag(KEVT_OPEN_LINK_REQUESTED), &WebPage::onOpenLinkRequested, this);
    Bind(tag(KEVT_SAVE_AS_REQUESTED), &WebPage::onSaveAsRequested, this);
    Bind(tag(KEVT_COOKIE_REQUESTED), &WebPage::onCookieRequested, this);
    Bind(tag(KEVT_COMMAND_REQUESTED), &WebPage::onCommandRequested, this);
    Bind(tag(KEVT_MENU_UPDATE_REQUESTED), &WebPage::onMenuUpdate, this);
}

WebPage::~WebPage()
{
    // Waiting lets a delivery of onPermissionsChanged() that is running on another thread finish
    // before the members it uses are destroyed.
    m_permissionsSlot.disconnectAll(dvr::WaitMode::Wait);
    detachNotifiers();
    // Calls the page issued for itself are dropped from here on.
    notify(DVR_NOTIFY_DESTROYED);
    // The windows hold a pointer to m_deletions, so they go first and the list is emptied after
    // the last of them.
    m_mainWindow.reset();
    m_dialogs.clear();
    m_deletions.deleteAll();
}

dvrSharedObject<dvrUser> WebPage::user() const
{
    // Null when the login has no dvrUser, so callers have to test it.
    return login().user.getVal().get().dynamicCast<dvrUser>();
}

// Connects a window to the page: its calls, its deferred deletions and its requests. It must run
// before the window's onReady(), or what the window raises there would not reach the page.
void WebPage::adopt(Window& window)
{
    window.setCallSink(this);
    window.setDeletionList(&m_deletions);
    for (wxEventType const* const type : s_requests)
        window.Bind(tag(*type), &WebPage::onNewEvent, this);
}

// Takes ownership of the window on every path: it is stored, handed to the page thread or
// destroyed. Callers must not use the pointer afterwards unless they look it up again by its id.
void WebPage::open(Window* window)
{
    if (window == nullptr)
        return;
    OwnedWindow owned(window);
    // The window lists are used on the page thread only. An OwnedWindow can only be moved, so a
    // shared_ptr carries it and the lambda stays copyable.
    if (!isPageThread()) {
        // The window goes with the call when the page ends before it runs.
        auto handed = std::make_shared<OwnedWindow>(std::move(owned));
        call(this, [this, handed] {
            // A window handed over by another thread (a dialog every page shows) is none the user
            // asked for: one this page's login may not see is dropped without the no-rights dialog.
            if ((*handed)->hasRights())
                open(handed->release());
        });
        return;
    }
    // Dialogs already closing go first, so that they neither hold their id nor count towards
    // sc_maxDialogs. Pointers to them are invalid from here on.
    deleteObsoleteDialogs();
    if (!window->hasRights()) {
        // The rights are copied before the window that states them is destroyed. NoRightsDialog
        // comes back through open() and so must pass hasRights() itself, or this would recurse
        // without end.
        Window::AccessRights const rights = window->rightsRequired();
        owned.reset();
        open(new NoRightsDialog(rights));
        return;
    }
    if (window->isDialog()) {
        dvr::UString const id = window->id();
        // Replies find their window by id, so an id may be open only once, counting the main
        // window too. A second dialog with the same id, or one beyond the limit, is destroyed
        // without a message.
        bool const taken = dialog(id) != nullptr || (m_mainWindow && m_mainWindow->id() == id);
        if (taken || m_dialogs.size() >= sc_maxDialogs)
            return;
        adopt(*window);
        // Moving the owner does not move the window, so the raw pointer stays good for the calls
        // below.
        m_dialogs.push_back(std::move(owned));
        sendCommand(WebCommandMessage::OpenDialog, toString(window));
    } else {
        // The old main window is destroyed before the new one is adopted. Open dialogs stay as
        // they are.
        m_mainWindow.reset();
        adopt(*window);
        m_mainWindow = std::move(owned);
        sendCommand(WebCommandMessage::OpenPage, toString(window));
        onMainChanged();
    }
    // Last on purpose: the window is stored and its markup sent, so whatever onReady() raises can
    // be matched to it by id and reaches the browser after the command that opened it.
    window->onReady();
}

Window* WebPage::window(dvr::UString const& id) const
{
    if (m_mainWindow && m_mainWindow->id() == id)
        return m_mainWindow.get();
    return dialog(id);
}

Window* WebPage::dialog(dvr::UString const& id) const
{
    for (OwnedWindow const& dialog : m_dialogs)
        if (dialog->id() == id)
            return dialog.get();
    return nullptr;
}

// The page keeps ownership. The pointers hold only until a dialog is next removed, which open()
// may do.
std::vector<Window*> WebPage::dialogs() const
{
    std::vector<Window*> open;
    for (OwnedWindow const& dialog : m_dialogs)
        open.push_back(dialog.get());
    return open;
}

void WebPage::deleteDialog(dvr::UString const& id)
{
    auto const found = std::find_if(m_dialogs.begin(), m_dialogs.end(),
                                    [&id](OwnedWindow const& dialog) { return dialog->id() == id; });
    if (found == m_dialogs.end())
        return;
    // The dialog leaves the list before onAboutToClose() runs, so a handler that opens or looks up
    // dialogs neither finds it nor upsets an iterator in use. It is destroyed when this method
    // returns.
    OwnedWindow dialog = std::move(*found);
    m_dialogs.erase(found);
    dialog->onAboutToClose();
}

// Unlike deleteDialog(), this does not call onAboutToClose().
void WebPage::deleteObsoleteDialogs()
{
    std::erase_if(m_dialogs, [](OwnedWindow const& dialog) { return dialog->isCloseRequested(); });
}

void WebPage::clearMain()
{
    sendCommand(WebCommandMessage::Clear);
    m_mainWindow.reset();
    // Runs with no main window set, so overrides must cope with a null one.
    onMainChanged();
}

dvr::UString WebPage::toString(Window const* window) const
{
    return window == nullptr ? dvr::UString() : toString(XMLElement::toDoc(window->toXml()));
}

dvr::UString WebPage::toString(_xmlDoc* doc) const
{
    return WebStylesheets::render(doc, WebStylesheets::Main);
}

dvr::UString WebPage::menuXmlToString(_xmlDoc* doc) const
{
    return WebStylesheets::render(doc, WebStylesheets::Menu);
}

dvr::UString WebPage::systemMenuXmlToString(_xmlDoc* doc) const
{
    return WebStylesheets::render(doc, WebStylesheets::SystemMenu);
}

void WebPage::sendCommand(int command, dvr::UString const& param, dvr::UString const& param2)
{
    send(WebCommandMessage(WebCommandMessage::Command(command), param, param2));
}

void WebPage::setTitle(dvr::UString const& title)
{
    sendCommand(WebCommandMessage::SetTitle, title);
}

void WebPage::redirect(dvr::UString const& url)
{
    sendCommand(WebCommandMessage::Redirect, url);
}

void WebPage::openFrame(dvr::UString const& url)
{
    sendCommand(WebCommandMessage::OpenFrame, url);
}

void WebPage::logout()
{
    // The session ends on the server too: the cookies the browser deletes now prove nothing even
    // where a copy of them was kept.
    if (!m_sessionToken.empty())
        dvr::WebSessions::instance().close(m_sessionToken);
    sendCommand(WebCommandMessage::Logout);
}

bool WebPage::isOpenViewer() const
{
    // True for someone watching without an account on a recorder that has users. With
    // forceAdminMode set and nobody logged in, one existing user gives true and an empty directory
    // gives false. handleSystemMenu() uses it to hold back some items.
    return login().forceAdminMode && !dvrUser::getLoggedIn(login()) && !dvr::directory().users().empty();
}

void WebPage::refreshPage()
{
    sendCommand(WebCommandMessage::Refresh);
}

void WebPage::positiveNotice(dvr::UString const& text)
{
    send(WebNotificationMessage(text, WebNotificationMessage::Positive));
}

void WebPage::negativeNotice(dvr::UString const& text)
{
    send(WebNotificationMessage(text, WebNotificationMessage::Negative));
}

void WebPage::sendSystemMenu()
{
    MenuButton const current = systemMenuButton();
    int flags = 0;
    if (dvrDevice_httpServer* const httpServer = server(); httpServer != nullptr && httpServer->requireAuthentication())
        flags |= httpXml::sc_logoutLink;
    dvrSharedObject<dvrUser> const account = user();
    // A page without an account gets the same buttons as an admin. Other users get each button by
    // its own right: with "c_quit" alone, the restart button but not the system errors button.
    if (!account || account->isAdmin()) {
        flags |= httpXml::sc_restartButton | httpXml::sc_systemErrorsButton;
    } else {
        if (account->canDo(dvr::US("c_quit")))
            flags |= httpXml::sc_restartButton;
        if (account->canDo(dvr::US("c_viewsystemerrors")))
            flags |= httpXml::sc_systemErrorsButton;
    }
    _xmlDoc* const menu =
        httpXml::createSystemMenu(account, current == MenuButton::Settings, current == MenuButton::Live,
                                  current == MenuButton::Multiplexer, flags);
    sendCommand(WebCommandMessage::SystemMenu, systemMenuXmlToString(menu));
}

// Windows get here through the sink set in adopt(). The function is not run on the spot;
// onWindowElementCallRequested() runs it later.
void WebPage::queueCall(WebCallRequestEvent const& request)
{
    queueEvent(request);
}

void WebPage::onOpened()
{
    // A login without the rights gets only the dialog: no observers, no title and no onReady().
    Window::AccessRights const rights = requiredAccessRights();
    if (!rights.hasRights()) {
        open(new NoRightsDialog(rights));
        return;
    }
    if (dvrDevice_httpServer* const httpServer = server()) {
        m_serverSettings = httpServer->getSettingSet();
        m_serverSettings->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    }
    m_rightsWatch.permissionsChangedSignal().connect(m_permissionsSlot);
    if (dvrSharedObject<dvrUser> const account = user()) {
        m_userSettings = account->getSettingSet();
        m_userSettings->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
        // With forceAdminMode the page does not depend on the user object, so its destruction is
        // not watched and does not close the page.
        if (!login().forceAdminMode) {
            // A plain pointer that holds no reference. It serves to recognise the sender in
            // receiveNotify(), which clears it when the user is destroyed.
            m_userObject = account.operator->();
            m_userObject->addObserver(this, DVR_NOTIFY_DESTROYED);
        }
    }
    {
        // Rendered and sent in advance, since nothing can be sent once the connection is lost. The
        // dialog is never adopted and exists only for its markup.
        ConnectionLostDialog const lost;
        sendCommand(WebCommandMessage::OnConnectionClose, toString(&lost));
    }
    setTitle(getProductName() + dvr::US(" - ") + recorderName());
    onReady();
}

// Decides which changes end the page. Turning on the server's login requirement, a new group or
// admin flag, the loss of a required right and the end of the user all reload and close it; a new
// user name only redraws the system menu.
void WebPage::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    WebConnection::receiveNotify(notifier, flag, data);
    if (notifier == nullptr)
        return;
    if (flag == DVR_NOTIFY_SETTING_CHANGE) {
        auto const* const changed = dynamic_cast<dvrChangedSetting const*>(data);
        if (changed == nullptr)
            return;
        if (notifier == m_serverSettings) {
            // Only switching the requirement on matters; switching it off leaves open pages alone.
            if (changed->getName() == "requireauth" && changed->getI() == 1)
                reloadAndClose();
        } else if (notifier == m_userSettings) {
            if (changed->getName() == "name") {
                sendSystemMenu();
                return;
            }
            // What the page showed was made for the rights of the user's former group or flag.
            if (changed->getName() == "group" || changed->getName() == "admin") {
                reloadAndClose();
                return;
            }
            // A value of 1 grants something, which cannot make this page forbidden. Any other
            // value matters only if the setting is one of the rights the page requires.
            if (changed->getI() == 1)
                return;
            Window::AccessRights const required = requiredAccessRights();
            for (Window::AccessRight const right : required.rights())
                if (changed->getName() == Window::toString(right)) {
                    reloadAndClose();
                    return;
                }
        }
        return;
    }
    if (flag == DVR_NOTIFY_DESTROYED && notifier == m_userObject) {
        // The user is going: the page's login no longer stands.
        m_userObject = nullptr;
        m_userSettings = nullptr;
        reloadAndClose();
    }
}

void WebPage::reloadAndClose()
{
    // The refresh has to be sent while the connection is still open.
    refreshPage();
    close();
}

void WebPage::onPermissionsChanged()
{
    // The rights are checked under the page's own login, on its thread.
    call(this, [this] {
        if (!requiredAccessRights().hasRights())
            reloadAndClose();
    });
}

void WebPage::onEvent(wxEvent* event)
{
    ProcessEvent(*event);
    // Deletions wait until the event has been processed, so that an object put on the list by its
    // own handler is not destroyed while that handler still runs.
    m_deletions.deleteAll();
}

void WebPage::onTimeout()
{
    // Clears what was put on the list outside an event or a message.
    m_deletions.deleteAll();
}

void WebPage::onNewEvent(wxEvent& event)
{
    addEvent(event);
}

void WebPage::windowCommand(wxEvent& event, int type)
{
    auto const* const request = dynamic_cast<KWindowEvent const*>(&event);
    // The window may have gone since it raised the request; the browser is then told nothing.
    if (request == nullptr || window(request->windowId()) == nullptr)
        return;
    send(WebWindowCommandMessage(request->windowId(), WebWindowCommandMessage::Type(type), {}));
}

void WebPage::onCloseRequested(wxEvent& event)
{
    auto const* const request = dynamic_cast<KWindowEvent const*>(&event);
    if (request == nullptr)
        return;
    // Closing the main window is left to onMainClosed(). For a dialog the browser is only asked to
    // close it: the object stays until a Closed reply reaches deleteDialog() or open() clears out
    // closing dialogs.
    if (m_mainWindow && m_mainWindow->id() == request->windowId()) {
        onMainClosed(m_mainWindow.get());
        return;
    }
    send(WebWindowCommandMessage(request->windowId(), WebWindowCommandMessage::Close, {}));
}

void WebPage::onHideRequested(wxEvent& event)
{
    windowCommand(event, WebWindowCommandMessage::Hide);
}

void WebPage::onShowRequested(wxEvent& event)
{
    windowCommand(event, WebWindowCommandMessage::Show);
}

void WebPage::onBusyRequested(wxEvent& event)
{
    windowCommand(event, WebWindowCommandMessage::SetBusy);
}

void WebPage::onUnbusyRequested(wxEvent& event)
{
    windowCommand(event, WebWindowCommandMessage::SetUnbusy);
}

void WebPage::onWindowElementModified(wxEvent& event)
{
    auto const* const change = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    if (change == nullptr || change->originalEvent() == nullptr)
        return;
    // The event carries ids, and both window and element are looked up afresh, since either may
    // have gone since the change. A change to something no longer there is dropped.
    Window const* const holder = window(change->containerId());
    if (holder == nullptr)
        return;
    WindowElement const* const element = holder->element(change->originalEvent()->elementId());
    if (element == nullptr)
        return;
    for (std::unique_ptr<WebMessage> const& message : windowChangeMessages(
             holder->id(), *element, *change->originalEvent(), [this](_xmlDoc* doc) { return toString(doc); }))
        send(*message);
}

void WebPage::onWindowElementCallRequested(wxEvent& event)
{
    auto const* const request = dynamic_cast<WebCallRequestEvent const*>(&event);
    // The object behind the call may have been destroyed while the request waited, so its validity
    // is checked right before the function runs.
    if (request != nullptr && request->isObjectValid())
        request->function()();
}

void WebPage::onNoticeRequested(wxEvent& event)
{
    auto const* const request = dynamic_cast<KWindowEvent const*>(&event);
    if (request == nullptr)
        return;
    if (request->negative() != 0)
        negativeNotice(request->firstText());
    else
        positiveNotice(request->firstText());
}

void WebPage::onOpenDialogRequested(wxEvent& event)
{
    if (auto const* const request = dynamic_cast<KWindowDialogRequestEvent const*>(&event))
        open(request->dialog());
}

void WebPage::onOpenLinkRequested(wxEvent& event)
{
    if (auto const* const request = dynamic_cast<KWindowEvent const*>(&event))
        sendCommand(WebCommandMessage::OpenLink, request->firstText());
}

void WebPage::onSaveAsRequested(wxEvent& event)
{
    if (auto const* const request = dynamic_cast<KWindowEvent const*>(&event))
        sendCommand(WebCommandMessage::SaveAs, request->firstText(), request->secondText());
}

void WebPage::onCookieRequested(wxEvent& event)
{
    if (auto const* const request = dynamic_cast<KWindowEvent const*>(&event))
        send(WebCookieCommandMessage(request->firstText(), request->secondText()));
}

void WebPage::onCommandRequested(wxEvent& event)
{
    if (auto const* const request = dynamic_cast<KWindowCommandRequestEvent const*>(&event))
        sendCommand(request->command());
}

void WebPage::onMenuUpdate(wxEvent& event)
{
    onMenuUpdateRequested(event);
}

void WebPage::onMessage(Json::Value const& message)
{
    // Tried in order: the derived page's own processMessage(), the system menu, then replies. The
    // first two need the page's rights. Each way out empties the deletion list, because handlers
    // may have put objects on it.
    bool const allowed = requiredAccessRights().hasRights();
    if (allowed && processMessage(message)) {
        m_deletions.deleteAll();
        return;
    }
    // Looking up a member by name is only valid on a JSON object, so arrays and plain values skip
    // this part.
    if (allowed && message.isObject()) {
        Json::Value const& type = message["messagetype"];
        if (type.isString() && type.asString() == "systemmenu") {
            Json::Value const& item = message["id"];
            if (item.isString())
                handleSystemMenu(dvr::UString::fromUTF8(item.asString()));
            m_deletions.deleteAll();
            return;
        }
    }
    std::unique_ptr<WebReply> const reply(WebReply::webReply(message));
    if (reply) {
        // Window replies pass even without the page's rights, because the no-rights dialog has to
        // be usable and closable. handleWindowReply() checks the rights of the window concerned.
        if (dynamic_cast<WebWindowReply*>(reply.get()) != nullptr)
            handleWindowReply(reply.get());
        else if (allowed)
            onMessage(reply.get());
    }
    m_deletions.deleteAll();
}

void WebPage::handleWindowReply(WebReply* base)
{
    // The cast is unchecked: callers must already know that this is a WebWindowReply, as
    // onMessage() does.
    auto* const reply = static_cast<WebWindowReply*>(base);
    // Handled before the rights test below, so a dialog can still be closed after the login lost
    // the right to see it.
    if (reply->controlType == WebWindowReply::Closed) {
        deleteDialog(reply->windowId);
        return;
    }
    Window* holder = dialog(reply->windowId);
    if (holder == nullptr && m_mainWindow && m_mainWindow->id() == reply->windowId)
        holder = m_mainWindow.get();
    if (holder == nullptr)
        return;
    // A reply reaches only a window the login may still see, and none whose close was asked: its
    // handlers may open windows, and opening destroys the dialogs already closing, such as this one.
    if (!holder->hasRights() || holder->isCloseRequested())
        return;
    auto* const content = dynamic_cast<WindowContent*>(holder->element(reply->contentId));
    if (content == nullptr)
        return;
    // A submission concerns the content as a whole, so it is handled before the element lookup,
    // which would drop a reply that names no element.
    if (reply->controlType == WebWindowReply::Submit) {
        content->submit(reply->valueMap(), reply->submittedRows());
        return;
    }
    WindowElement* const element = content->element(reply->elementId);
    if (element == nullptr)
        return;
    switch (reply->controlType) {
    case WebWindowReply::Click:
        element->click(reply->value());
        break;
    case WebWindowReply::Change:
        // These two kinds hold several values and take the whole map; other elements take the
        // single value.
        if (auto* const multi = dynamic_cast<WindowMultiChoice*>(element))
            multi->change(reply->valueMap());
        else if (auto* const grid = dynamic_cast<WindowGrid*>(element))
            grid->change(reply->valueMap());
        else
            element->change(reply->value());
        break;
    case WebWindowReply::Custom:
        element->onReply(reply);
        break;
    default:
        break;
    }
}

void WebPage::handleSystemMenu(dvr::UString const& item)
{
    // Refused before any window is made. The dialog names the Quit right for "restart" and the
    // Setup right for the other three. An item that matches no branch below does nothing.
    if (isOpenViewer() && (item == "log" || item == "gallery" || item == "systemerrors" || item == "restart")) {
        open(new NoRightsDialog(Window::AccessRights{item == "restart" ? Window::Quit : Window::Setup}));
        return;
    }
    if (item == "feedback") {
        open(new FeedbackWindow());
    } else if (item == "info") {
        open(new AboutWindow());
    } else if (item == "log") {
        open(new LogsWindow());
    } else if (item == "live" || item == "multiplexer") {
        // Checked before the redirect, so a user without the right stays on this page and sees the
        // dialog.
        if (dvr::loginHasRights(dvr::US("c_live")))
            redirect(item == "live" ? dvr::US("/live") : dvr::US("/multiplexer"));
        else
            open(new NoRightsDialog(Window::AccessRights{Window::Live}));
    } else if (item == "settings") {
        redirect(dvr::US("/settings"));
    } else if (item == "logout") {
        logout();
        // logout() closes the session but leaves the page's own login in place, so user() can
        // still name who logged out.
        dvr::logUserAction(dvr::ActionLoggedOut, dvr::SourceWeb, user());
    } else if (item == "gallery") {
        open(new GalleryWindow());
    } else if (item == "systemerrors") {
        open(new SystemErrorsDialog());
    } else if (item == "restart") {
        open(new ConfirmRestartDialog());
    }
}
