// The snapshot-polling network camera: settings, snapshot URLs by make, and the snapshot request.
#include "cameras/camera_network.h"

#include "cameras/capture_step_thread.h"
#include "codecs/codec.h"
#include "network/fetch_transfer.h"
#include "network/url_credentials.h"
#include "objects/setting_set.h"
#include "tools/brand.h"
#include "users/passwords.h"

#include <curl/curl.h>
#include <wx/intl.h>

#include <string>

namespace {

using dvr::US;
using dvr::UString;

UString translated(char const* text)
{
    return UString::fromWX(wxGetTranslation(text));
}

UString decimal(int value)
{
    return UString::fromUTF8(std::to_string(value));
}

// The camera types offered in "ctype"; the make is chosen by the range that holds the value.
struct CameraType {
    int value;
    char const* label; // null: the product's own name
};
CameraType const s_cameraTypes[] = {
    {102100, "Axis 2100 series"},
    {102400, "Axis 2400 series server"},
    {100200, "Axis 200/200+"},
    {100205, "Axis 205/206/207"},
    {700000, nullptr},
    {400001, "Mobotix M1"},
    {400010, "Mobotix M10"},
    {200100, "Panasonic WV-NM100"},
    {200010, "Panasonic KX / BL series"},
    {500000, "Pixord (generic)"},
    {600000, "Sony (generic)"},
    {800000, "CamTron"},
    {0, nullptr},
};

} // namespace

dvrCamera_network::dvrCamera_network(dvrCore* core) : dvrObject(core), dvrDevice(core), dvrCamera(core, nullptr)
{
    declareSettings();
}

dvrCamera_network::~dvrCamera_network()
{
    deinit();
}

PeripheralFactory<dvrDevice> const* dvrCamera_network::getDeviceType() const
{
    return dvrDevice::getDeviceType();
}

void dvrCamera_network::handleCommand(dvrCommand const& command)
{
    dvrDevice::handleCommand(command);
}

void dvrCamera_network::declareSettings()
{
    dvrSettingSet& s = *getSettingSet();
    s.addToGroup(US("grp_imageadjustments"), US("framerate"), translated("Framerate"), UString(),
                 {DVR_SLIDER, DVR_VALUE_INT}, {0, 30}, 0);
    s.beginGroup(UString(), translated("Network camera settings"));
    s.add(US("ctype"), translated("Camera type"),
          translated("If your exact model is not found, try first the generic support for the camera brand. If it "
                     "doesn't work, you'll have to use the Generic URL method."),
          {DVR_CHOICE, DVR_VALUE_INT});
    for (CameraType const& type : s_cameraTypes) {
        UString const label = type.value == 0         ? translated("Generic URL")
                              : type.label == nullptr ? getProductName()
                                                      : UString::fromUTF8(type.label);
        s.addOption(US("ctype"), label, type.value);
    }
    s.add(US("host"), translated("Address"),
          translated("IP address or host of the network camera, or the full URL if using generic URL"),
          {DVR_TEXT, DVR_VALUE_STRING}, DVR_SETTING_HOST);
    s.add(US("port"), translated("HTTP port"), UString(), {DVR_TEXT, DVR_VALUE_STRING});
    s.add(US("username"), translated("Username"), translated("Username to log on to the camera with"),
          {DVR_TEXT, DVR_VALUE_STRING});
    s.add(US("password"), translated("Password"), translated("Password to log on to the camera with"),
          {DVR_TEXT, DVR_VALUE_STRING}, DVR_SETTING_SECRET);
    s.add(US("channel"), translated("Channel"), translated("Channel (usually 1)"), {DVR_CHOICE, DVR_VALUE_INT});
    for (int channel = 1; channel <= 16; ++channel)
        s.addOption(US("channel"), decimal(channel), channel);
    s.setIn(US("channel"), 1);
    s.add(US("enable"), translated("Enable"), translated("Enable the camera"), {DVR_CHECKBOX, DVR_VALUE_INT});
    s.addToGroup(US("grp_imageadjustments"), US("quality"), translated("Quality"),
                 translated("Image compression quality. 1 = worst, 100 = best"), {DVR_SLIDER, DVR_VALUE_INT}, {1, 100},
                 0);
    s.setIn(US("quality"), 80);
    s.add(US("path"), translated("Image path"), translated("The full image path"), {DVR_TEXT, DVR_VALUE_STRING},
          DVR_SETTING_READONLY | DVR_SETTING_NOSAVE);
    s.addToGroup(US("grp_imageadjustments"), US("resolution"), translated("Resolution"), UString(),
                 {DVR_CHOICE, DVR_VALUE_INT});
    s.addOption(US("resolution"), translated("Low"), 0);
    s.addOption(US("resolution"), translated("High"), 1);
    s.addHidden(US("unique_id"), DVR_VALUE_INT);
    s.setIn(US("unique_id"), -1);
    s.addHidden(US("wd_override"), DVR_VALUE_INT);
    s.setIn(US("wd_override"), -1);
    s.endGroup();
}

std::unique_ptr<dvrCameraThread> dvrCamera_network::createCaptureThread()
{
    return std::make_unique<dvrCaptureStepThread>(
        *this, [this] { return captureImage(); }, [this] { return getSettingSet()->getI(US("framerate")); });
}

std::optional<UString> dvrCamera_network::snapshotUrl() const
{
    dvrSettingSet const& s = *getSettingSet();
    if (s.getI(US("enable")) == 0 || s.getS(US("host")).empty())
        return std::nullopt;
    int const type = s.getI(US("ctype"));
    if (type == 0)
        return s.getS(US("host"));
    if (type >= 100000 && type <= 199999)
        return axisUrl();
    if (type >= 200000 && type <= 299999)
        return panasonicUrl();
    if (type >= 400000 && type <= 499999)
        return baseUrl() + US("/record/current.jpg");
    if (type >= 500000 && type <= 599999)
        return pixordUrl();
    if (type >= 600000 && type <= 699999)
        return baseUrl() + US("/oneshotimage.jpg");
    if (type >= 700000 && type <= 799999)
        return voreltUrl();
    return std::nullopt;
}

int dvrCamera_network::captureImage()
{
    dvrSettingSet const& s = *getSettingSet();
    if (s.getI(US("enable")) == 0 || s.getS(US("host")).empty())
        return 0;
    int const type = s.getI(US("ctype"));
    if (type == 0)
        captureImage_generic();
    else if (type >= 100000 && type <= 199999)
        captureImage_axis();
    else if (type >= 200000 && type <= 299999)
        captureImage_panasonic();
    else if (type >= 400000 && type <= 499999)
        captureImage_mobotix();
    else if (type >= 500000 && type <= 599999)
        captureImage_pixord();
    else if (type >= 600000 && type <= 699999)
        captureImage_sony();
    else if (type >= 700000 && type <= 799999)
        captureImage_vorelt();
    return 0;
}

bool dvrCamera_network::captureImage_axis()
{
    return takeSnapshot(axisUrl());
}
bool dvrCamera_network::captureImage_generic()
{
    return takeSnapshot(getSettingSet()->getS(US("host")));
}
bool dvrCamera_network::captureImage_panasonic()
{
    return takeSnapshot(panasonicUrl());
}
bool dvrCamera_network::captureImage_mobotix()
{
    return takeSnapshot(baseUrl() + US("/record/current.jpg"));
}
bool dvrCamera_network::captureImage_pixord()
{
    return takeSnapshot(pixordUrl());
}
bool dvrCamera_network::captureImage_sony()
{
    return takeSnapshot(baseUrl() + US("/oneshotimage.jpg"));
}
bool dvrCamera_network::captureImage_vorelt()
{
    return takeSnapshot(voreltUrl());
}

bool dvrCamera_network::takeSnapshot(UString const& url)
{
    dvrSettingSet& s = *getSettingSet();
    // A login typed into a generic URL goes to the transfer's options like the login settings.
    dvr::UrlLogin const parts = dvr::splitUrlLogin(url);
    s.setSn(US("path"), parts.url);
    bool const own = !parts.user.empty();
    UString const user = own ? parts.user : s.getS(US("username"));
    UString const password = own ? parts.password : decryptPassword(s.getS(US("password")));
    setImage(readImage(parts.url, user, password));
    return getImage().isOk();
}

UString dvrCamera_network::baseUrl(char const* defaultPort) const
{
    dvrSettingSet const& s = *getSettingSet();
    UString url = US("http://") + s.getS(US("host"));
    UString const port = s.getS(US("port"));
    if (!port.empty())
        url += US(":") + port;
    else if (defaultPort != nullptr)
        url += US(":") + UString::fromUTF8(defaultPort);
    return url;
}

UString dvrCamera_network::axisUrl() const
{
    dvrSettingSet const& s = *getSettingSet();
    int const model = s.getI(US("ctype")) - 100000;
    int const resolution = s.getI(US("resolution"));
    int const quality = s.getI(US("quality"));
    UString url = baseUrl();
    if (model == 205) {
        url += US("/jpg/image.jpg?resolution=");
        if (resolution == 0)
            url += US("320x240");
        else if (resolution == 1)
            url += US("640x480");
    } else if (model == 2100) {
        url += US("/jpg");
        if (resolution == 0)
            url += US("/fullsize.jpg");
        else if (resolution == 1)
            url += US("/hugesize.jpg");
    } else if (model == 2400) {
        url += US("/axis-cgi/jpg/image.cgi?camera=") + decimal(s.getI(US("channel"))) + US("&resolution=") +
               (resolution == 0 ? US("CIF") : US("4CIF"));
    } else if (model == 200) {
        if (resolution == 0)
            url += US("/fullsize.jpg");
        else if (resolution == 1)
            url += US("/hugesize.jpg");
    }
    if (quality >= 1 && quality <= 100)
        url += (url.getUTF8().find('?') == std::string::npos ? US("?") : US("&")) + US("compression=") +
               decimal(100 - quality);
    return url;
}

UString dvrCamera_network::panasonicUrl() const
{
    dvrSettingSet const& s = *getSettingSet();
    int const model = s.getI(US("ctype")) - 200000;
    UString url = baseUrl();
    if (model == 10) {
        int const quality = s.getI(US("quality"));
        url += US("/SnapshotJPEG?Resolution=") + (s.getI(US("resolution")) == 1 ? US("640x480") : US("320x240")) +
               US("&Quality=") +
               (quality <= 32  ? US("Motion")
                : quality > 65 ? US("Clarity")
                               : US("Standard"));
    } else if (model == 100) {
        url += US("/cgi-bin/camera?Session=0");
    }
    return url;
}

UString dvrCamera_network::pixordUrl() const
{
    dvrSettingSet const& s = *getSettingSet();
    return baseUrl() + US("/images") + decimal(s.getI(US("channel"))) +
           (s.getI(US("resolution")) != 0 ? US("full") : US("sif"));
}

UString dvrCamera_network::voreltUrl() const
{
    dvrSettingSet const& s = *getSettingSet();
    bool const high = s.getI(US("resolution")) != 0;
    return baseUrl("8080") + US("/camera/") + decimal(s.getI(US("channel"))) + US(".jpg") +
           (high ? US("?width=704&height=576") : US("?width=352&height=288")) + US("&quality=") +
           decimal(s.getI(US("quality")));
}

std::size_t dvrCamera_network::WriteMemoryCallback(void* data, std::size_t size, std::size_t count, void* buffer)
{
    auto* const reply = static_cast<dvrDynamicBuffer<unsigned char>*>(buffer);
    std::size_t const bytes = size * count;
    if (reply == nullptr || std::size_t{reply->getSize()} + bytes > maxReplyBytes)
        return 0;
    try {
        reply->append(static_cast<unsigned char const*>(data), static_cast<unsigned>(bytes));
    } catch (...) {
        return 0;
    }
    dvr::countHttpBodyReceived(bytes);
    return bytes;
}

dvrImage dvrCamera_network::readImage(UString const& url, UString const& user, UString const& password)
{
    dvrImage picture;
    if (!dvr::isHttpUrl(url))
        return picture;
    CURL* const handle = curl_easy_init();
    if (handle == nullptr)
        return picture;
    std::string const address = url.getUTF8();
    std::string const userText = user.getUTF8();
    std::string const passwordText = password.getUTF8();
    dvr::setCommonHttpOptions(handle);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, requestTimeout);
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteMemoryCallback);
    if (!userText.empty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, userText.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, passwordText.c_str());
    }

    std::lock_guard<std::mutex> const locker(replyMutex);
    replyBuffer.setSize(0);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &replyBuffer);
    CURLcode const result = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    // A reply cut at the bound is no picture.
    if (result == CURLE_WRITE_ERROR)
        return picture;

    unsigned char const* const bytes = replyBuffer.getBuffer();
    if (replyBuffer.getSize() <= 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return picture;
    std::unique_ptr<dvrCodec> const decoder = dvrCodec::create(dvrCodec::DECODER, dvrCodec::MJPG);
    if (!decoder || !decoder->init(0, 0))
        return picture;
    dvrImage decoded;
    if (decoder->decode(bytes, replyBuffer.getSize(), decoded, dvrTime::now(), nullptr, nullptr))
        picture = decoded;
    return picture;
}
