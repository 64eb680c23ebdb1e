// The handlers of the camera, media and diagnostic routes.
#include "web/server/diagnostic_routes.h"

#include "devices/camera.h"
#include "image/image.h"
#include "network/http_response.h"
#include "runtime/statistic.h"
#include "store/file_system.h"
#include "store/file_system_pointer.h"
#include "store/running_store.h"
#include "tools/hash_picture.h"
#include "tools/path.h"
#include "users/user.h"
#include "web/server/device_http_server.h"
#include "web/server/http_connection_task.h"
#include "web/server/request_router.h"
#include "web/server/web_server_services.h"

#include <qrcodegen/qrcodegen.hpp>
#include <wx/dir.h>
#include <wx/filefn.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

namespace dvr {

namespace {

std::string parameter(dvrHTTPConnectionTask const& task, char const* name)
{
    auto const found = task.request.getParameters.find(UString::fromUTF8(name));
    return found == task.request.getParameters.end() ? std::string() : found->second.getUTF8();
}

bool sendText(dvrHTTPConnectionTask& task, http::HttpStatusCode status, std::string const& text,
              http::ContentType type)
{
    http::HttpResponse response(status, text, type, http::UnknownContentDisposition);
    response.setContent(text, type, 0);
    return task.sendResponse(response);
}

bool invalidCamera(dvrHTTPConnectionTask& task)
{
    return sendText(task, http::BadRequest, "[HTTP] Error: Invalid camera.\r\n", http::TextHtmlUtf8);
}

} // namespace

bool sendCachedClip(dvrHTTPConnectionTask& task)
{
    UString const name = baseName(task.request.path);
    boost::optional<UString> const file = tryGetPathWithParams(dvrPathWithParams::CacheFile, 1, name);
    if (!file || !wxFileExists(file->getWX()))
        return task.sendResponse(emptyResponse(http::NotFound));
    task.server()->keepCacheFile(name);
    bool const sent = task.sendFile(*file, http::filenameToContentType(name));
    task.server()->releaseCacheFile(name);
    return sent;
}

bool sendGalleryFile(dvrHTTPConnectionTask& task)
{
    UString const name = baseName(task.request.path);
    UString const folder = getPath(dvrPath::Gallery);
    // The name is matched as a file name pattern inside the folder; one path component only.
    if (name.empty() || name.getUTF8().find('/') != std::string::npos || name == US("..") || name == US(".") ||
        !wxDirExists(folder.getWX()))
        return task.sendResponse(emptyResponse(http::NotFound));
    wxDir dir(folder.getWX());
    wxString found;
    if (!dir.IsOpened() || !dir.GetFirst(&found, name.getWX(), wxDIR_FILES))
        return task.sendResponse(emptyResponse(http::NotFound));
    UString const file = folder + US("/") + name;
    return task.sendFile(file, http::filenameToContentType(name));
}

bool sendCameraCount(dvrHTTPConnectionTask& task)
{
    unsigned count = 0;
    while (task.getNthCamera(static_cast<int>(count)))
        ++count;
    return sendText(task, http::Ok, std::to_string(count), http::TextPlain);
}

bool sendCameraLabel(dvrHTTPConnectionTask& task)
{
    std::string const path = task.request.path.getUTF8();
    int const n = std::atoi(path.c_str() + std::strlen("/info/"));
    dvrSharedObject<dvrCamera> const camera = task.getNthCamera(n - 1);
    if (!camera)
        return invalidCamera(task);
    return sendText(task, http::Ok, camera->getLabel().getUTF8(), http::TextPlain);
}

bool sendCameraPicture(dvrHTTPConnectionTask& task)
{
    dvrImage picture;
    if (!task.getCameraImage(UString::fromUTF8(parameter(task, "id")), picture)) {
        int const n = std::atoi(baseName(task.request.path).getUTF8().c_str());
        if (!task.getNthCameraImage(n - 1, picture))
            return invalidCamera(task);
    }
    auto number = [&task](char const* name) {
        long const value = std::strtol(parameter(task, name).c_str(), nullptr, 10);
        return value < 0 ? 0u : static_cast<unsigned>(std::min<long>(value, 100000));
    };
    return task.sendImage(picture, static_cast<int>(number("quality")), number("width"), number("height"));
}

bool sendHashPicture(dvrHTTPConnectionTask& task)
{
    math::Size size;
    unsigned char* const pixels = visualizeHash_raw(parameter(task, "hexhash"), size);
    dvrImage picture;
    if (pixels != nullptr && size.GetWidth() > 0 && size.GetHeight() > 0) {
        auto const bytes = static_cast<unsigned>(size.GetWidth() * size.GetHeight() * 3);
        dvrImage::Buffer buffer(bytes, dvrImage::Buffer::s_recycler);
        std::memcpy(buffer.getBuffer(), pixels, bytes);
        picture = dvrImage(buffer, static_cast<unsigned>(size.GetWidth()), static_cast<unsigned>(size.GetHeight()), dvr::RGB24,
                           std::nullopt);
    }
    std::free(pixels);
    return task.sendImage(picture, 100, static_cast<unsigned>(size.GetWidth()), static_cast<unsigned>(size.GetHeight()));
}

std::string qrCodeSvg(std::string const& text)
{
    std::optional<qrcodegen::QrCode> code;
    try {
        code.emplace(qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::LOW));
    } catch (std::exception const&) {
        return std::string();
    }
    int const border = 1;
    int const side = code->getSize() + border * 2;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                      "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"0 0 " +
                      std::to_string(side) + " " + std::to_string(side) +
                      "\" stroke=\"none\">\n\t<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n\t<path d=\"";
    bool first = true;
    for (int y = 0; y < code->getSize(); ++y) {
        for (int x = 0; x < code->getSize(); ++x) {
            if (!code->getModule(x, y))
                continue;
            if (!first)
                svg += " ";
            first = false;
            svg += "M" + std::to_string(x + border) + "," + std::to_string(y + border) + "h1v1h-1z";
        }
    }
    svg += "\" fill=\"#000000\"/>\n</svg>\n";
    return svg;
}

bool sendQrCode(dvrHTTPConnectionTask& task)
{
    std::string const svg = qrCodeSvg(parameter(task, "text"));
    if (svg.empty())
        return task.sendResponse(emptyResponse(http::BadRequest));
    return task.send(svg, http::ImageSvg, UString(), -1);
}

bool sendSettingsDenied(dvrHTTPConnectionTask& task)
{
    return sendText(task, http::Forbidden, "Permission to read settings denied.\r\n", http::TextHtmlUtf8);
}

bool sendSettingsDump(dvrHTTPConnectionTask& task)
{
    UString text = US("::DATASTART::");
    if (!webServerServices().createSettings(text))
        return sendSettingsDenied(task);
    std::time_t const now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H%M", &local);
    std::string const body = "\xEF\xBB\xBF" + text.getUTF8();
    http::HttpResponse response(http::Ok, body, http::TextPlain, http::AttachmentDisposition);
    response.filename = UString::fromUTF8(std::string("dvr-") + stamp + ".conf");
    return task.sendResponse(response);
}

bool sendFileSystemDump(dvrHTTPConnectionTask& task)
{
    std::string body = "::DATASTART::";
    if (dvrFileSystem const* const store = runningStore()) {
        dvrFileSystemPointer const pointer = store->getFileSystemPointerCopy();
        for (int i = 0; i < pointer.count && i < dvrFileSystemPointer::maxPartitions; ++i) {
            body += pointer.partitions[static_cast<std::size_t>(i)].letter;
            body += "\n" + std::to_string(pointer.partitions[static_cast<std::size_t>(i)].pages) + "\n";
        }
    }
    body += "###";
    return sendText(task, http::Ok, body, http::TextPlain);
}

bool sendStatistics(dvrHTTPConnectionTask& task)
{
    std::string body = "<html><head><meta charset=\"UTF-8\"></head><body><table>";
    GlobalStatistics::getAlterable().forEach([&body](Statistic const& statistic) {
        std::string const unit = statistic.getUnit().getUTF8();
        body += "<tr><td>" + statistic.getName().getUTF8() + ":</td><td>" + std::to_string(statistic.get()) + " " +
                unit + "</td><td>(" + std::to_string(statistic.calcSpeed()) + " " + unit + "/s)</td></tr>";
    });
    body += "</table></body></html>";
    return sendText(task, http::Ok, body, http::TextHtmlUtf8);
}

} // namespace dvr
