// The dialogs of the point-of-sale page: AddCashRegisterDialog adds a cash register to a feed's
// manager by its id, EditPOSCamerasDialog chooses the cameras linked to one cash register.
#pragma once

#include "runtime/shared_object.h"
#include "runtime/weak_shared_object.h"
#include "window/window.h"

#include <vector>

class POSAbstractManager;
class POSDevice;
class WindowMultiChoice;
class dvrCamera;

// Made by the point-of-sale page and owned by the page that opens it; the 400 x 200 dialog
// "addcashregisterdialog", which requires "c_setup". Its hint says what the id of a cash register is
// for the feed: the source IP address or the UDP port for a UDP feed whose "idtype" says so. Holds
// the manager until it is destroyed; an empty handle gives a dialog without content.
//
// Threads: built and handled on the page's thread.
class AddCashRegisterDialog : public Window {
public:
    explicit AddCashRegisterDialog(dvrSharedObject<POSAbstractManager> const& manager);
    ~AddCashRegisterDialog() override;

    AccessRights rightsRequired() const override;

    // Adds a cash register with the id exactly as typed in "cashregistername", unless it is empty,
    // holds a control character or is the id of a cash register of the manager already (each a
    // negative notice); then closes in every case. A login that lost "c_setup" adds nothing and the
    // dialog just closes.
    void onSubmitted(wxEvent& event);

private:
    dvrSharedObject<POSAbstractManager> const m_manager;
};

// Made by the point-of-sale page for one cash register and owned by the page that opens it; the
// 400 x 350 dialog "editposdevicecamerasdialog", which requires "c_setup". It offers the cameras the
// login may see, the linked ones ticked, and keeps the ticks in a working list in the order they were
// made; only OK applies them. An empty handle gives a dialog with its empty content only.
//
// Threads: built and handled on the page's thread.
class EditPOSCamerasDialog : public Window {
public:
    explicit EditPOSCamerasDialog(dvrSharedObject<POSDevice> device);
    ~EditPOSCamerasDialog() override;

    AccessRights rightsRequired() const override;

    // A tick appends the camera to the working list, an untick removes its first entry there. A camera
    // the dialog does not offer, or one that is gone, gets a negative notice and changes nothing.
    void onPOSCamerasChanged(wxEvent& event);
    // Links the cash register to the cameras of the working list that still exist, in its order, when
    // the login still holds "c_setup"; closes in every case.
    void onSubmitted(wxEvent& event);

private:
    dvrSharedObject<POSDevice> const m_device;
    std::vector<dvrWeakSharedObject<dvrCamera>> m_cameras;
    WindowMultiChoice* m_choice = nullptr; // not owned
};
