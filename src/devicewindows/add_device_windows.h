// The dialogs that add devices and cameras: AddDeviceWindow (a device of a registered type),
// AddNetworkCameraDialog (network cameras) and AddCaptureBoardCameraDialog (cameras of a board).
//
// FIXME: least forms: each dialog carries its id, title and right with one line saying what it is
// for; the device windows give them the choice of types and cameras and the adding itself.
#pragma once

#include "runtime/shared_object.h"
#include "window/window.h"

#include <cstdint>

class dvrDevice;

// Each is made by the settings menu on the page's thread and owned by the page that opens it.

// States "c_devsetup".
class AddDeviceWindow : public Window {
public:
    // Remote: the device types of the remote category; Local: capture boards and I/O devices.
    enum Type : std::int32_t { Remote = 0, Local = 1 };

    explicit AddDeviceWindow(Type type);
    ~AddDeviceWindow() override;

    AccessRights rightsRequired() const override;
    Type type() const { return m_type; }

private:
    Type const m_type;
};

// States "c_camsetup".
class AddNetworkCameraDialog : public Window {
public:
    AddNetworkCameraDialog();
    ~AddNetworkCameraDialog() override;

    AccessRights rightsRequired() const override;
};

// States "c_camsetup"; the board's handle may be empty (a board removed meanwhile).
class AddCaptureBoardCameraDialog : public Window {
public:
    explicit AddCaptureBoardCameraDialog(dvrSharedObject<dvrDevice> const& board);
    ~AddCaptureBoardCameraDialog() override;

    AccessRights rightsRequired() const override;
    dvrSharedObject<dvrDevice> const& board() const { return m_board; }

private:
    dvrSharedObject<dvrDevice> const m_board;
};
