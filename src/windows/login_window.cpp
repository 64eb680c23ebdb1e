// LoginWindow: the login form and the check of what the browser submits.
#include "windows/login_window.h"

#include "objects/setting_set.h"
#include "tools/brand.h"
#include "users/abstract_user_manager.h"
#include "users/directory.h"
#include "users/global_state.h"
#include "users/user.h"
#include "window/window_containers.h"
#include "window/window_element_container_event.h"
#include "window/window_events.h"
#include "window/window_inputs.h"
#include "window/window_link.h"
#include "window/window_text.h"
#include "window/window_text_input.h"

#include <thread>

namespace {

// The global setting "recordername"; empty while there are no global settings.
dvr::UString recorderName()
{
    dvrSettingSet const* const settings = dvr::globalState().globalSettings();
    return settings != nullptr ? settings->getS(dvr::US("recordername")) : dvr::UString();
}

dvr::UString submitted(KWindowElementContainerEvent::Values const& values, char const* id)
{
    auto const found = values.find(dvr::UString::fromUTF8(id));
    return found != values.end() ? found->second : dvr::UString();
}

} // namespace

LoginWindow::LoginWindow(std::chrono::milliseconds delay)
    : Window(dvr::US("logindialog"), dvr::UString::format(usa_(dvr::US("Login - %s")), getProductName()), {440, 0}),
      m_delay(delay)
{
    setFullscreen();
    setStyle(StyleLoginScreen);
    WindowContent* const content = addContent(dvr::UString(), dvr::US("login"));
    WindowList* const list = addList(dvr::UString(), -1);
    list->setStyle(StyleLoginScreen);
    // The logo among the built-in images the HTTP server serves under "/images/".
    list->addImage(dvr::US("loginlogo"), dvr::US("/images/logo.png"));
    list->addText(recorderName(), dvr::UString())->setStyle(StyleLoginScreen);
    list->addLineBreak();
    list->addTextInput(dvr::US("loginname"), dvr::UString(), usa_(dvr::US("Username")))->setStyle(StyleLoginScreen);
    WindowPassword* const password = list->addPassword(dvr::US("password"), dvr::UString(), usa_(dvr::US("Password")));
    password->setIsSubmit(true);
    password->setStyle(StyleLoginScreen);
    list->addLineBreak();
    WindowButton* const button = list->addButton(dvr::US("loginbutton"), usa_(dvr::US("Log in")));
    button->setControlType(WindowButton::Submit);
    button->setStyle(StyleLoginScreen);
    list->addLineBreak();
    m_errorText = list->addErrorText(dvr::US("errorText"), dvr::UString());
    m_errorText->setStyle(StyleLoginScreen);
    content->setStyle(StyleLoginScreen);
    content->Bind(wxEventTypeTag<wxEvent>(KEVT_SUBMITTED), &LoginWindow::onSubmitted, this);
}

LoginWindow::~LoginWindow() = default;

void LoginWindow::onSubmitted(wxEvent& event)
{
    auto const* const submission = dynamic_cast<KWindowElementContainerEvent const*>(&event);
    KWindowElementContainerEvent::Values const values =
        submission != nullptr ? submission->values() : KWindowElementContainerEvent::Values();
    requestBusy();
    m_errorText->setText(dvr::UString());
    std::this_thread::sleep_for(m_delay);
    dvrSharedObject<dvrUser> user;
    if (dvrAbstractUserManager* const users = dvr::directory().userManager(); users != nullptr) {
        dvrAbstractUserManager::ErrorCode code{};
        user = users->getUserByLoginName(submitted(values, "loginname"), submitted(values, "password"), code);
    }
    requestUnbusy();
    if (!user) {
        m_errorText->setText(usa_(dvr::US("Login failed! Please check your username and password.")));
        return;
    }
    if (!user->canDo(dvr::US("c_remote"))) {
        m_errorText->setText(usa_(dvr::US("Unauthorized access")));
        return;
    }
    // The page's handler may end the page and delete this window: nothing of it is used afterwards.
    LoginWindowEvent accepted(KEVT_LOGIN_SUCCESSFUL, this, user);
    ProcessEvent(accepted);
}

LoginWindowEvent::LoginWindowEvent(wxEventType eventType, wxObject* object, dvrSharedObject<dvrUser> const& user)
    : wxEvent(0, eventType), m_user(user)
{
    SetEventObject(object);
}

LoginWindowEvent::LoginWindowEvent(LoginWindowEvent const& other) = default;

LoginWindowEvent::~LoginWindowEvent() = default;
