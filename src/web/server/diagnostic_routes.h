// The camera, media and diagnostic routes of the web server: cached clips, gallery files, camera
// counts, labels and pictures, hash and QR pictures, the settings and partition dumps, statistics.
#pragma once

#include <string>

class dvrHTTPConnectionTask;

namespace dvr {

class UString;

// Each answers the task's current request through the task and gives the send's result. They run
// on the task's worker under the login the router set.
bool sendCachedClip(dvrHTTPConnectionTask& task);
bool sendGalleryFile(dvrHTTPConnectionTask& task);
bool sendCameraCount(dvrHTTPConnectionTask& task);
bool sendCameraLabel(dvrHTTPConnectionTask& task);
// Needs the right "c_live" and the camera's right; 400 with the invalid-camera text otherwise.
bool sendCameraPicture(dvrHTTPConnectionTask& task);
bool sendHashPicture(dvrHTTPConnectionTask& task);
// A text too long for the largest QR code gets an empty 400.
bool sendQrCode(dvrHTTPConnectionTask& task);
bool sendSettingsDenied(dvrHTTPConnectionTask& task);
bool sendSettingsDump(dvrHTTPConnectionTask& task);
bool sendFileSystemDump(dvrHTTPConnectionTask& task);
bool sendStatistics(dvrHTTPConnectionTask& task);

// The QR code of the text at error-correction level LOW as an SVG document with a border of one
// module; empty when the text does not fit.
std::string qrCodeSvg(std::string const& text);

} // namespace dvr
