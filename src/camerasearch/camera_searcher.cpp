// The searcher base, merging of found cameras, the type and brand rules, multicasting and deadlines.
#include "camerasearch/camera_searcher.h"

#include <utility>

bool dvrCameraSearcher::containsIp(std::vector<dvrCameraSearchResult> const& list, std::string const& ip,
                                   dvrCameraSearchResult* known)
{
    dvr::UString const wanted = dvr::UString::fromUTF8(ip);
    for (dvrCameraSearchResult const& entry : list) {
        if (entry.address != wanted)
            continue;
        if (known != nullptr) {
            known->address = entry.address;
            known->manufacturer = entry.manufacturer;
            known->model = entry.model;
        }
        return true;
    }
    return false;
}

void dvrCameraSearcher::addToList(std::vector<dvrCameraSearchResult>& list, dvrCameraSearchResult const& found)
{
    for (dvrCameraSearchResult& entry : list) {
        if (entry.address.getUTF8() != found.address.getUTF8())
            continue;
        if (!found.manufacturer.empty() && entry.manufacturer.empty()) {
            entry.manufacturer = found.manufacturer;
            if (entry.cameraType != found.cameraType)
                entry.cameraType = found.cameraType;
        }
        if (!found.model.empty() && entry.model.empty())
            entry.model = found.model;
        return;
    }
    list.push_back(found);
}

dvr::UString dvrCameraSearcher::getCameraType(dvrCameraSearchResult const& result)
{
    std::string const maker = result.manufacturer.lower().getUTF8();
    std::string const& model = result.model.getUTF8();
    auto has = [&maker](char const* word) { return maker.find(word) != std::string::npos; };
    if (maker == "tarq")
        return dvr::US("vlxkam");
    for (char const* word : {"brickcom", "sony"})
        if (has(word))
            return dvr::UString::fromUTF8(word);
    if (has("shany"))
        return dvr::US("onvif");
    if (has("axis"))
        return dvr::US("axis");
    if (model.starts_with("VX-") || model.starts_with("UPNP VX-") || model.starts_with("VEL-"))
        return dvr::US("onvif");
    if (result.protocol.getUTF8() == "ONVIF")
        return dvr::US("onvif");
    return dvr::US("rtsp");
}

void dvrCameraSearcher::notifySearchStarted(dvr::UString const& name)
{
    dvrCameraSearchNotify data(name, dvrCameraSearchNotify::SearchStarted);
    notify(DVR_NOTIFY_CAMERA_SEARCH, &data);
}

void dvrCameraSearcher::notifyCameraFound(dvr::UString const& manufacturer, dvr::UString const& address)
{
    dvrCameraSearchNotify data(dvr::UString::fromUTF8(manufacturer.getUTF8() + ", " + address.getUTF8()),
                               dvrCameraSearchNotify::CameraFound);
    notify(DVR_NOTIFY_CAMERA_SEARCH, &data);
}

void useBrandHack(dvrCameraSearchResult& result)
{
    std::string const& model = result.model.getUTF8();
    if (model.starts_with("VX-") || model.starts_with("UPNP VX-"))
        result.manufacturer = dvr::US("Vorelt");
    else if (model.starts_with("VEL-"))
        result.manufacturer = dvr::US("VELTRIS");
}

dvrCameraSearcher_multicaster::~dvrCameraSearcher_multicaster() = default;

dvrLanMulticaster* dvrCameraSearcher_multicaster::createMulticaster(dvrIPAddress const& group, std::string const& message,
                                                                    dvr::UString const& interfaceAddress)
{
    return dvrLanMulticaster::create(group, message, interfaceAddress);
}

void dvrCameraSearcher_multicaster::initMulticaster(dvrIPAddress const& group, std::string const& message,
                                                    dvr::UString const& interfaceAddress)
{
    m_multicaster.reset(createMulticaster(group, message, interfaceAddress));
}

void dvrCameraSearcher_multicaster::doMulticast(std::map<std::string, std::string>& answers)
{
    if (!m_multicaster)
        return;
    m_multicaster->setTimeout(1000);
    m_multicaster->doMulticast(answers, this);
}

bool TimerAborter::checkForAbort()
{
    return dvrTime::now().toMilliSeconds() > m_deadlineMs.load();
}

void TimerAborter::abort()
{
    m_deadlineMs.store(0);
}
