// The core's answers to what playback sessions ask of its cameras (dvr::SessionCameraServices).
#pragma once

namespace dvr {

class SessionCameraServices;

// Every answer is about the process's core, g_core: its cameras, its links to other recorders and its
// notifier; without a core there is no camera and no notifier. Stateless; any thread. Start-up
// installs it.
SessionCameraServices& coreSessionCameras();

} // namespace dvr
