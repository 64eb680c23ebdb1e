// WebPage: the base of every interactive browser page: a page connection that presents server-side
// windows (one main window and its dialogs), relays their requests to the browser, keeps the browser
// in step with every element change and hands the browser's messages to the page, the system menu
// or the addressed element.
#pragma once

#include "runtime/login_state.h"
#include "runtime/notifier.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "web/ui/web_connection.h"
#include "window/window.h"
#include "window/window_call_channel.h"
#include "window/window_deletion_list.h"

#include <wx/event.h>

#include <memory>
#include <string>
#include <vector>

class WebReply;
class WebMessage;
class dvrUser;
struct _xmlDoc;

// Made by the page factory, run by its page connection (see WebConnection). Windows and their
// elements live on the page thread: open, the lookups, the dialog operations and the renderings are
// for that thread only (another thread hands its open over with call). Page commands, notices and
// sends may come from any thread. The page is itself a notifier, so that work it hands to its own
// thread (call with the page as issuer) is dropped once it is gone.
//
// A page whose required rights the login lacks shows only a no-rights dialog and never becomes
// ready. Switching the server's "requireauth" on, revoking a right the page requires (from the user
// or from the user's group), changing the user's group or administrator flag, and deleting the
// page's user make the page reload in the browser and close.
class WebPage : public wxEvtHandler, public WebConnection, public dvrNotifier, public WindowCallSink {
public:
    // At most this many dialogs are open at a time; a further one is refused.
    static constexpr std::size_t sc_maxDialogs = 11;

    // Loads the stylesheets when needed and binds the handlers of the windows' requests.
    WebPage(dvr::LoginState const& login, http::HttpRequest const* request, dvrSharedObject<dvrNetwork> connection,
            dvrDevice_httpServer* server);
    // Detaches from what it observes, then destroys the main window and the dialogs.
    ~WebPage() override;

    // Takes the window over: destroys close-requested dialogs, replaces a window the login may not
    // see by a no-rights dialog, and shows a dialog ("opendialog"; refused, and destroyed, when its
    // id is taken or sc_maxDialogs are open) or the main window ("openpage", replacing the previous
    // one). Then binds its requests and calls its onReady. From another thread the window is handed
    // to the page thread and opened there, but only when the page's login may see it (no no-rights
    // dialog for what the user did not ask for); it is destroyed when the page ends first or is
    // dropped.
    void open(Window* window) override;
    // The main window, then the dialogs; null when none has the id.
    Window* window(dvr::UString const& id) const;
    Window* dialog(dvr::UString const& id) const;
    Window* mainWindow() const { return m_mainWindow.get(); }
    std::size_t dialogCount() const { return m_dialogs.size(); }
    // The open dialogs in the order they were opened (a copy: the list may change meanwhile).
    std::vector<Window*> dialogs() const;
    // Removes the first dialog with the id, tells it that it closes and destroys it.
    void deleteDialog(dvr::UString const& id);
    // Destroys every dialog whose close was requested.
    void deleteObsoleteDialogs();
    // "clear", then destroys the main window.
    void clearMain();

    // The HTML of a window (its XML with the main stylesheet) and of documents rendered with the
    // main, menu and system menu stylesheets; "" when the stylesheet did not load.
    dvr::UString toString(Window const* window) const;
    dvr::UString toString(_xmlDoc* doc) const;
    dvr::UString menuXmlToString(_xmlDoc* doc) const;
    dvr::UString systemMenuXmlToString(_xmlDoc* doc) const;

    // Page commands and notices, sent at once on the calling thread.
    void setTitle(dvr::UString const& title);
    void redirect(dvr::UString const& url);
    void openFrame(dvr::UString const& url);
    void logout();
    void refreshPage();
    // Whether the page runs under the system flag only because viewing is open without a login (the
    // server requires none while accounts exist): it shows what viewing shows, but opens nothing
    // that changes the recorder or shows more than viewing (the logs, the gallery, the system
    // errors, a restart, a clip export, camera steering).
    bool isOpenViewer() const;
    void sendSystemMenu();
    void positiveNotice(dvr::UString const& text);
    void negativeNotice(dvr::UString const& text);

    // The windows' call requests: queued for the page thread, which runs them while their element
    // lives. Any thread.
    void queueCall(WebCallRequestEvent const& request) override;

    using WebConnection::receiveNotify;
    // The server's "requireauth", the user's settings and the user's end (any thread).
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // The page's user: null without one.
    dvrSharedObject<dvrUser> user() const;

protected:
    // The main button the system menu marks as current.
    enum class MenuButton { Live, Multiplexer, Settings };

    // Hooks of the page kinds; the defaults do nothing (processMessage consumes nothing, no right
    // is required, the system menu marks the multiplexer).
    virtual void onReady() {}
    virtual void onMainChanged() {}
    virtual void onMenuUpdateRequested(wxEvent&) {}
    virtual Window::AccessRights requiredAccessRights() const { return {}; }
    virtual bool processMessage(Json::Value const&) { return false; }
    virtual void onMessage(WebReply*) {}
    virtual void onMainClosed(Window*) {}
    virtual MenuButton systemMenuButton() const { return MenuButton::Multiplexer; }

    void onOpened() override;
    // The browser's message: the rights check, processMessage, the system menu, then window replies.
    void onMessage(Json::Value const& message) override;
    void onEvent(wxEvent* event) override;
    void onTimeout() override;

private:
    void bindRequests(wxEvtHandler& source, void (WebPage::*handler)(wxEvent&), bool all);
    void onNewEvent(wxEvent& event);
    void onCloseRequested(wxEvent& event);
    void onHideRequested(wxEvent& event);
    void onShowRequested(wxEvent& event);
    void onBusyRequested(wxEvent& event);
    void onUnbusyRequested(wxEvent& event);
    void onWindowElementModified(wxEvent& event);
    void onWindowElementCallRequested(wxEvent& event);
    void onNoticeRequested(wxEvent& event);
    void onOpenDialogRequested(wxEvent& event);
    void onOpenLinkRequested(wxEvent& event);
    void onSaveAsRequested(wxEvent& event);
    void onCookieRequested(wxEvent& event);
    void onCommandRequested(wxEvent& event);
    void onMenuUpdate(wxEvent& event);
    // A window command for a window the page holds.
    void windowCommand(wxEvent& event, int type);
    void handleSystemMenu(dvr::UString const& item);
    // A change of rights announced for the page's user or its group (any thread): the page thread
    // checks the page's rights again.
    void onPermissionsChanged();
    void reloadAndClose();
    void handleWindowReply(WebReply* reply);
    void sendCommand(int command, dvr::UString const& param = {}, dvr::UString const& param2 = {});
    // Attaches the page's call sink and deletion list to the window.
    void adopt(Window& window);
    void release(Window& window);

    struct WindowDeleter {
        void operator()(Window* window) const;
    };
    using OwnedWindow = std::unique_ptr<Window, WindowDeleter>;

    // The login session the upgrade request's cookie named (empty: none), which a logout ends.
    std::string m_sessionToken;
    OwnedWindow m_mainWindow;
    std::vector<OwnedWindow> m_dialogs;
    // Elements taken out of windows while the page handles one message, event or tick.
    WindowDeletionList m_deletions;
    dvrNotifier* m_serverSettings = nullptr; // observed; not owned
    dvrNotifier* m_userSettings = nullptr;   // observed; not owned
    dvrNotifier* m_userObject = nullptr;     // observed; not owned
    // A copy of the page's login that announces changes of its rights; connected in onOpened.
    dvr::LoginState m_rightsWatch;
    dvr::MemberSlot<WebPage> m_permissionsSlot{this, &WebPage::onPermissionsChanged};
};
