// The camera selection a link last sent to the remote recorder.
#include "link/link_camera_selection.h"

namespace dvr {

std::vector<std::string> LinkCameraSelection::change(std::string const& text, bool motion)
{
    std::vector<std::string> lines;
    std::lock_guard lock(m_lock);
    if (text == m_last)
        return lines;
    if (motion && m_last.starts_with("selectcameras") && m_last != "selectcameras 0")
        lines.emplace_back("selectcameras 0");
    else if (!motion && m_last.starts_with("enablemask"))
        lines.emplace_back("disablemask");
    lines.push_back(text);
    lines.emplace_back("clearbuffer x");
    m_last = text;
    return lines;
}

void LinkCameraSelection::forget()
{
    std::lock_guard lock(m_lock);
    m_last.clear();
}

} // namespace dvr
