// LoginWindow: the dialog through which a browser user signs in, and LoginWindowEvent, the accepted
// login it raises.
#pragma once

#include "runtime/shared_object.h"
#include "window/window.h"

#include <chrono>

class dvrUser;

// The full-screen login dialog "logindialog" (440 wide), drawn in the login screen style: the logo,
// the recorder's name, the fields "loginname" and "password", the submitting button "loginbutton" and
// the error text "errorText". Its content "login" is submitted by the button or by Enter in the
// password field; each submission shows the window busy, waits the fixed delay, looks the login name
// and password up in the user manager and clears the busy state. A user found who may log in from the
// web (right c_remote, always for an administrator) is raised as KEVT_LOGIN_SUCCESSFUL on the window;
// otherwise the error text says why, without telling a missing login name from a wrong password.
// There is no count of failures: the delay precedes every check.
//
// The login page makes it, binds KEVT_LOGIN_SUCCESSFUL and owns it; cookies, the user log and the
// redirect are the page's business. Page thread only; the delay blocks that thread alone. It requires
// no right.
class LoginWindow : public Window {
public:
    // delay: the wait before each check; 500 ms in the product, shorter only in tests.
    explicit LoginWindow(std::chrono::milliseconds delay = std::chrono::milliseconds(500));
    ~LoginWindow() override;

private:
    void onSubmitted(wxEvent& event);

    std::chrono::milliseconds const m_delay;
    WindowText* m_errorText = nullptr; // owned by the element tree
};

// An accepted login (KEVT_LOGIN_SUCCESSFUL): the event object is the login window, the id 0, the user
// never empty when the window raises it. Copies hold the user too.
class LoginWindowEvent : public wxEvent {
public:
    LoginWindowEvent(wxEventType eventType, wxObject* object, dvrSharedObject<dvrUser> const& user);
    LoginWindowEvent(LoginWindowEvent const& other);
    LoginWindowEvent& operator=(LoginWindowEvent const&) = delete;
    ~LoginWindowEvent() override;

    wxEvent* Clone() const override { return new LoginWindowEvent(*this); }

    dvrSharedObject<dvrUser> const& user() const { return m_user; }

private:
    dvrSharedObject<dvrUser> const m_user;
};
