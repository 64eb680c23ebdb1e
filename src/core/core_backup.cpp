// Backup folders opened as devices: one backup device per folder and one backup camera per camera
// recorded in the folder's index.
#include "core/core.h"

#include "core/console.h"
#include "devices/camera_backup.h"
#include "devices/device_backup.h"
#include "objects/setting_set.h"
#include "records/record_source.h"
#include "tools/camera_id.h"
#include "tools/command.h"
#include "tools/path.h"

#include <boost/uuid/uuid_io.hpp>
#include <wx/filename.h>

#include <map>

// Opens the backup folder as a "backup" device with one backup camera per recorded camera of its
// index ("index.db"), on channels 0, 1, ... in the order of the recorded cameras' ids. Empty when
// the folder has no index or no backup device could be made.
dvrSharedObject<dvrDevice> dvrCore::openBackup(dvr::UString const& folder)
{
    std::set<dvrCameraID> streams;
    dvrRecordSource(dvr::UString(), folder).queryStreams(streams);
    return openBackup(folder, streams);
}

// The same with the stream list (every media source id with rows in the index) given instead of
// read from the folder's index; the index must still exist.
dvrSharedObject<dvrDevice> dvrCore::openBackup(dvr::UString const& folder, std::set<dvrCameraID> const& streams)
{
    boost::optional<dvr::UString> const index = tryGetPathWithParams(dvrPathWithParams::FolderIndex, 1, folder);
    if (!index || !wxFileName::FileExists(index->getWX()))
        return {};
    dvrSharedObject<dvrDevice> const device = addDevice(dvr::US("backup"), dvr::UString());
    dvrSharedObject<dvrDevice_backup> const backup = device.dynamicCast<dvrDevice_backup>();
    if (!backup)
        return {};
    backup->setPath(folder);

    // Recorded camera (its video id) to whether it has audio, in id order.
    std::map<dvrCameraID, bool> recorded;
    for (dvrCameraID const& stream : streams) {
        bool& audio = recorded.emplace(stream.createIdOfType(dvr::MediaType::VIDEO), false).first->second;
        if (stream.getType() == dvr::MediaType::AUDIO)
            audio = true;
    }

    int channel = 0;
    for (auto const& [video, audio] : recorded) {
        dvr::UString const id = dvr::UString::fromASCII(boost::uuids::to_string(dvrObject::generateUUID()));
        dvrCommand addition(dvr::US("addcamera"));
        addition << backup->getName() << channel << id;
        runCommand(addition);
        if (dvrSharedObject<dvrCamera_backup> const camera = lookups.getCamera(id).dynamicCast<dvrCamera_backup>()) {
            camera->setRecordDeviceID(video.device);
            camera->setRecordChannel(video.channel);
            camera->setPath(folder);
            if (audio)
                camera->getSettingSet()->setI(dvr::US("audiosupport"), 1);
        }
        ++channel;
    }
    return device;
}
