// dvr::LinkCameraSelection: the camera selection a link last sent to the remote recorder.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace dvr {

// The camera selection last sent on one link in low-bandwidth record viewing ("selectcameras" or
// "enablemask" and its numbers), so that an equal one is not sent again. Owned by the link
// (dvrDevice_client). The link's client thread changes it; the thread that opens a link forgets it,
// under the link's connection mutex. Its lock is taken last: no other lock is taken and nothing is
// written to the link under it.
class LinkCameraSelection {
public:
    LinkCameraSelection() = default;
    LinkCameraSelection(LinkCameraSelection const&) = delete;
    LinkCameraSelection& operator=(LinkCameraSelection const&) = delete;

    // Makes text (motion: an "enablemask" text) the selection sent and returns the lines that carry
    // the change, in order: "selectcameras 0" before a motion selection that follows a restricting
    // camera selection, "disablemask" before a camera selection that follows a motion one, the text,
    // then "clearbuffer x". None when the text equals the selection last sent.
    std::vector<std::string> change(std::string const& text, bool motion);
    // Forgets the selection sent: a new link starts without one.
    void forget();

private:
    std::mutex m_lock; // guards m_last
    std::string m_last;
};

} // namespace dvr
