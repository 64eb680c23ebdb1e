// Every service of the process and the implementation that answers it.
#include "app/service_installation.h"

#include "codecs/picture_codecs.h"

namespace dvr {

// The implementations first, then their installers, so that the installers go first.
struct ServiceInstallation::Installed {
    CoreObjectServices coreServices;
    CoreDirectory directory;
    CoreDatabaseRights databaseRights;
    CoreServerSearch serverSearch;
    CoreDeviceServices deviceServices;
    PasswordScrambling passwordScrambling;
    DaemonApplicationServices applicationServices;
    DaemonGlobalState globalState;
    DaemonMainLoop mainLoop;
    DaemonMailServices mailServices;
    DaemonSerialSettings serialSettings;
    DaemonImageSettings imageSettings;
    DaemonRecordingStore recordingStore;
    DaemonStoreSettings storeSettings;
    DaemonCameraSettings cameraSettings;
    CodecPictureServices pictureCodecs;

    ScopedService<CoreServices> coreServicesInstaller{&coreServices};
    ScopedService<Directory> directoryInstaller{&directory};
    ScopedService<DatabaseRights> databaseRightsInstaller{&databaseRights};
    ScopedService<ServerSearch> serverSearchInstaller{&serverSearch};
    ScopedService<DeviceServices> deviceServicesInstaller{&deviceServices};
    ScopedService<PasswordScrambler> passwordScramblerInstaller{&passwordScrambling};
    ScopedService<ApplicationServices> applicationServicesInstaller{&applicationServices};
    ScopedService<GlobalState> globalStateInstaller{&globalState};
    ScopedService<MainLoop> mainLoopInstaller{&mainLoop};
    ScopedService<MailServices> mailServicesInstaller{&mailServices};
    ScopedService<SerialSettings> serialSettingsInstaller{&serialSettings};
    ScopedService<ImageSettings> imageSettingsInstaller{&imageSettings};
    ScopedService<RecordingStoreServices> recordingStoreInstaller{&recordingStore};
    ScopedService<StoreSettings> storeSettingsInstaller{&storeSettings};
    ScopedService<CameraSettings> cameraSettingsInstaller{&cameraSettings};
    ScopedService<PictureCodecServices> pictureCodecsInstaller{&pictureCodecs};
    // Not installed: the playback sessions (dvr::SessionMaker) and the local audio (dvr::LocalAudio),
    // which the daemon does not have; their stand-ins answer.
};

ServiceInstallation::ServiceInstallation() : m_installed(std::make_unique<Installed>())
{
}

ServiceInstallation::~ServiceInstallation() = default;

} // namespace dvr
