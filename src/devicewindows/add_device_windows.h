// The dialogs that add devices and cameras: AddDeviceWindow (a device of a registered type),
// AddNetworkCameraDialog (network cameras) and AddCaptureBoardCameraDialog (cameras of a board).
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "window/window.h"

#include <cstdint>
#include <set>

class WindowNumber;
class WindowText;
class dvrDevice;
template <typename T> class PeripheralFactory;

// Each is made by the settings menu on the page's thread, handled there, and owned by the page that
// opens it. An adding dialog only queues "adddevice" console commands, which the main loop runs later
// under the login that queued them; it closes without waiting for them.

// "adddevicedialog", 400 x 140: the device types of one family to pick one from. Requires
// "c_devsetup", which the submission asks again. Only a type key the drop-down offered is added: any
// other key (a camera type, a server type of the recorder, a type of the other family) adds nothing.
class AddDeviceWindow : public Window {
public:
    // NetworkConnections: the remote category (connections to other recorders and services);
    // Devices: capture boards and I/O devices. Any other value behaves as NetworkConnections.
    enum Type : std::int32_t { NetworkConnections = 0, Devices = 1 };

    // The most devices one submission adds; a larger count is held to it.
    static constexpr int maxDevicesPerAdd = 999;

    explicit AddDeviceWindow(Type type);
    ~AddDeviceWindow() override;

    // Queues count "adddevice <type key> <empty ident>" commands, the count held to 1 ..
    // maxDevicesPerAdd, and sets the message to the empty text. Always true. The type must not be
    // null. Any thread; the commands run on the main loop under the caller's login.
    static bool addDevice(dvr::UString& message, PeripheralFactory<dvrDevice> const* type, int count);

    // KEVT_SUBMITTED of the content area: adds one device of the chosen type and closes. An empty
    // choice, or the right missing now, closes without adding; a key the dialog did not offer adds
    // nothing, raises a negative notice and closes.
    void onSubmitted(wxEvent& event);

    AccessRights rightsRequired() const override;

private:
    WindowText* m_errorText = nullptr; // owned by the content area
    std::set<dvr::UString> m_offered;  // the type keys of the drop-down
};

// "addnetworkcameradialog", 400 x 250: a camera type and a count of cameras, 1 by default. Requires
// "c_camsetup", which the submission asks again. Only an offered camera type key is added; a count
// below 1 adds one camera, one above AddDeviceWindow::maxDevicesPerAdd adds that many.
class AddNetworkCameraDialog : public Window {
public:
    AddNetworkCameraDialog();
    ~AddNetworkCameraDialog() override;

    // KEVT_SUBMITTED of the content area: as AddDeviceWindow::onSubmitted, with the count read from
    // "cameraCount" (atoi: a missing or non-numeric text reads as 0).
    void onSubmitted(wxEvent& event);

    AccessRights rightsRequired() const override;

private:
    WindowText* m_errorText = nullptr;     // owned by the content area
    WindowNumber* m_cameraCount = nullptr; // owned by the content area
    std::set<dvr::UString> m_offered;      // the type keys of the drop-down
};

// "addcaptureboardcamdialog", 400 x 200: how many cameras to add to one capture board, 1 by default
// and at most its free inputs (the inputs no camera of the core uses yet, counted when the dialog is
// built). Requires "c_camsetup", which the submission asks again. Holds the board by a shared handle
// for its whole life; an empty handle (a board removed before the dialog was made) leaves the dialog
// without content.
class AddCaptureBoardCameraDialog : public Window {
public:
    explicit AddCaptureBoardCameraDialog(dvrSharedObject<dvrDevice> const& board);
    ~AddCaptureBoardCameraDialog() override;

    // KEVT_SUBMITTED of the content area: reads "cameraCount" (atoi) and, when it is at least 1, at
    // most the board's free inputs counted anew and at most AddDeviceWindow::maxDevicesPerAdd, and
    // the board is still one of the core's devices, has the core make that many cameras on the board
    // and raises a positive notice with the number of cameras the core made. Any other count, a board
    // gone, or no camera made raises the negative notice "Error". Closes in every case; without the
    // right it closes and does nothing else.
    void onSubmitted(wxEvent& event);

    AccessRights rightsRequired() const override;
    dvrSharedObject<dvrDevice> const& board() const { return m_board; }

private:
    dvrSharedObject<dvrDevice> const m_board;
};
