// The protocol commands that concern the session and the control of the recorder: the client's
// identity, entity rows, console lines, the recompression codec, digital outputs, turning the
// connection around, audio for camera loudspeakers and the user action log. None of them sends a
// reply.
#include "server/server_thread.h"

#include "audio/audio_clip.h"
#include "codecs/codec.h"
#include "devices/camera.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/digital_io.h"
#include "link/device_client.h"
#include "network/network.h"
#include "objects/core_services.h"
#include "objects/entity_cleaner.h"
#include "objects/entity_manager.h"
#include "objects/entity_parser.h"
#include "objects/setting.h"
#include "objects/setting_set.h"
#include "protocol/serial_number.h"
#include "runtime/mutex.h"
#include "server/server_services.h"
#include "tools/base64.h"
#include "tools/parameter_string.h"
#include "tools/serializable_parameters.h"
#include "tools/string_conversion.h"
#include "users/user.h"
#include "users/user_log.h"

#include <wx/arrstr.h>
#include <wx/log.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

// The most bytes one entity transaction may collect; a client that sends more is disconnected.
constexpr std::size_t maxEntityTransactionBytes = 16 * 1024 * 1024;

// A signed 32-bit decimal number filling the whole text.
std::optional<std::int32_t> parseInt32(std::string const& text)
{
    std::int32_t value = 0;
    char const* const end = text.data() + text.size();
    auto const [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> parseInt32(wxString const& text)
{
    return parseInt32(text.ToStdString(wxConvUTF8));
}

// The entity transaction's line count: an unsigned decimal number filling the whole text, 0 for
// anything else (a count beyond the signed 32-bit range included).
std::int32_t parseLineCount(std::string const& text)
{
    std::uint32_t value = 0;
    char const* const end = text.data() + text.size();
    auto const [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end ||
        value > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return 0;
    return static_cast<std::int32_t>(value);
}

// The client's serial number may mark and later remove entities only when it names another
// recorder: a signed 32-bit decimal number (the host number in the ids of the entities that recorder
// sends), never 0, and never this recorder's own serial number, the one its links send.
std::optional<std::int32_t> foreignSerial(std::string const& text)
{
    std::optional<std::int32_t> const serial = parseInt32(text);
    if (!serial || *serial == 0 || *serial == dvr::protocol::serialNumber())
        return std::nullopt;
    return serial;
}

// The right a client needs to record the action in the user action log; none for the actions a client
// may not record: those about its session, devices, users and the program, which this recorder
// records itself.
std::optional<char const*> clientActionRight(std::int32_t action)
{
    switch (action) {
    case dvr::ActionWatchedRecordings:
    case dvr::ActionCreatedVideoclip:
    case dvr::ActionCreatedBackup:
        return "c_rec";
    case dvr::ActionCreatedSnapshot:
        return "c_live";
    default:
        return std::nullopt;
    }
}

bool isForeignHost(dvr::UString const& serial)
{
    return foreignSerial(serial.getUTF8()).has_value();
}

} // namespace

int dvrServerThread::refuseCommand(char const* word)
{
    if (session.firstRefusal(Refusal::Command))
        wxLogWarning("[SERVER] Command \"%s\" of client %s refused: the user lacks a right for it (further "
                     "refusals on this connection are not logged)",
                     word, connectionName.getWX());
    return 1;
}

std::optional<std::string> dvrServerThread::parameterText(std::size_t wordLength) const
{
    std::size_t const offset = wordLength + 1;
    if (messageText.size() < offset)
        return std::nullopt;
    return messageText.substr(offset);
}

int dvrServerThread::handleIdentifyClient()
{
    std::optional<std::string> const text = parameterText(std::strlen("identifyclient"));
    if (!text)
        return 1;
    std::map<dvr::UString, dvr::UString> entries;
    if (!dvr::parseParameterString(*text, entries))
        return 1;
    auto const serial = entries.find(dvr::US("serialnumber"));
    if (serial == entries.end())
        return 1;
    std::optional<std::int32_t> const number = foreignSerial(serial->second.getUTF8());
    if (!number) {
        wxLogWarning("[SERVER] Client %s gave the serial number \"%s\", which is not another recorder's; ignored",
                     connectionName.getWX(), serial->second.getWX());
        return 1;
    }
    // Kept in the form of the entity ids' host part, which the clean-up at the end compares with.
    session.setClientSerial(dvr::UString::fromASCII(std::to_string(*number)));
    return 1;
}

int dvrServerThread::handleEntityTransaction()
{
    std::optional<std::string> const text = parameterText(std::strlen("entitytransaction"));
    if (!text)
        return 1;
    std::map<dvr::UString, dvr::UString> entries;
    if (!dvr::parseParameterString(*text, entries))
        return 1;
    entityTransactionText.clear();
    auto const count = entries.find(dvr::US("cmdcount"));
    entityTransactionLines = count != entries.end() ? parseLineCount(count->second.getUTF8()) : 0;
    return 1;
}

int dvrServerThread::handleAlterEntity()
{
    std::optional<std::string> const rows = parameterText(std::strlen("alterentity"));
    if (!rows)
        return 1;
    if (entityTransactionLines <= 0) {
        applyEntityRows(*rows);
        return 1;
    }
    bool const needsBreak =
        !entityTransactionText.empty() && entityTransactionText.back() != '\n' && entityTransactionText.back() != '\r';
    if (entityTransactionText.size() + rows->size() + 2 > maxEntityTransactionBytes) {
        wxLogWarning("[SERVER] Entity transaction of client %s over %zu bytes, closing the connection",
                     connectionName.getWX(), maxEntityTransactionBytes);
        return 0;
    }
    if (needsBreak)
        entityTransactionText += "\r\n";
    entityTransactionText += *rows;
    if (--entityTransactionLines == 0)
        applyEntityRows(entityTransactionText);
    return 1;
}

void dvrServerThread::applyEntityRows(std::string const& rows)
{
    boost::optional<dvr::UString> origin;
    if (std::optional<dvr::UString> const serial = session.clientSerial())
        origin = *serial;
    // The rows come from a peer: they change only what the connection's login may change.
    parseEntityCmd(rows.c_str(), static_cast<unsigned>(rows.size() + 1), origin, dvrEntityPath(), dvrEntityPath(),
                   nullptr, dvrEntityAccess::checked);
}

void dvrServerThread::removeClientEntities()
{
    std::optional<dvr::UString> const serial = session.clientSerial();
    if (!serial || !isForeignHost(*serial) || !session.everLoggedIn())
        return;
    dvrReadOnlyMutexLocker const lock(g_entityManagerMutex);
    dvrEntityManager* const manager = dvr::getEntityManager();
    if (manager == nullptr)
        return;
    dvrEntityCleaner cleaner(*manager, *serial);
    manager->for_each(cleaner);
}

int dvrServerThread::handleConsole()
{
    std::optional<std::string> const line = parameterText(std::strlen("console"));
    if (!line || line->empty())
        return 1;
    // The receiver thread's login is the connection's, never with the system flag: the command runs
    // with the rights of the user who logged in.
    dvr::serverServices().parseAndQueue(dvr::UString::fromUTF8(*line));
    return 1;
}

int dvrServerThread::handleSetCodec(wxArrayString const& params)
{
    dvrCodec::Type const type = dvrCodec::getType(params[1].ToStdString(wxConvUTF8));
    if (type != dvrCodec::UNKNOWN_CODEC)
        session.serverCodec.store(type);
    return 1;
}

int dvrServerThread::handleSetDout(wxArrayString const& params)
{
    if (!dvr::loginHasRights(dvr::US("c_devadjust")))
        return 1;
    dvrSharedObject<dvrDevice> const device = dvr::serverServices().getDevice(dvr::UString::fromWX(params[1]));
    if (!device)
        return 1;
    std::optional<std::int32_t> const output = parseInt32(params[2]);
    std::optional<std::int32_t> const value = parseInt32(params[3]);
    if (!output || !value || *output < 0)
        return 1;
    auto* const io = dynamic_cast<dvr::DigitalIO*>(device.operator->());
    if (io != nullptr && static_cast<unsigned>(*output) < io->numDIOOutputs())
        io->writeDIOOutput(static_cast<unsigned>(*output), *value != 0);
    return 1;
}

int dvrServerThread::handleSpeakAudio(wxArrayString const& params)
{
    // Speaking through a camera is live use of it: the right to live video and to see that camera.
    if (!dvr::loginHasRights(dvr::US("c_live")))
        return refuseCommand("speakaudio");
    dvrSharedObject<dvrDevice> const device = dvr::serverServices().getDevice(dvr::UString::fromWX(params[1]));
    if (!device)
        return 1;
    std::string const format = params[2].ToStdString(wxConvUTF8);
    std::optional<audio::AudioClip::Encoding> const encoding = audio::AudioClip::parseFormat(format.c_str());
    if (!encoding)
        return 1;
    // A network camera is a device and a camera in one object.
    dvrSharedObject<dvrCamera> const camera = device.dynamicCast<dvrCamera>();
    if (!camera)
        return 1;
    if (!dvr::loginHasCamRights(camera->getName()))
        return refuseCommand("speakaudio");
    std::string const text = params[4].ToStdString(wxConvUTF8);
    std::vector<unsigned char> bytes(text.size());
    unsigned decoded = 0;
    bool const valid = dvr::base64decode(text.c_str(), bytes.data(), static_cast<unsigned>(bytes.size()), &decoded);
    // The announced length counts the characters of the base64 text.
    std::string const announced = params[3].ToStdString(wxConvUTF8);
    long const length = std::strtol(announced.c_str(), nullptr, 10);
    if (!valid || length != static_cast<long>(text.size())) {
        wxLogError("Receiving binary data failed");
        return 1;
    }
    audio::AudioClip const clip(*encoding, bytes.data(), decoded, 8000);
    camera->m_audioClipSignal.signal(clip);
    return 1;
}

int dvrServerThread::handleLogUserAction(wxArrayString const& params)
{
    dvr::SerializableParameters entries;
    for (wxString const& word : params)
        entries.deserialize(word.ToStdString(wxConvUTF8));
    boost::optional<dvr::SerializableStringVector const&> const actions = entries.try_find(dvr::US("action"));
    boost::optional<dvr::SerializableStringVector const&> const sources = entries.try_find(dvr::US("source"));
    boost::optional<dvr::SerializableStringVector const&> const targetIds = entries.try_find(dvr::US("targets"));
    if (!actions || !sources || !targetIds || actions->empty() || sources->empty())
        return 1;
    std::optional<std::int32_t> const action = parseInt32(actions->front().getUTF8());
    if (!action || !parseInt32(sources->front().getUTF8()))
        return 1;
    // A client records only what it did with this recorder's cameras, with the right that takes.
    std::optional<char const*> const right = clientActionRight(*action);
    if (!right || !dvr::loginHasRights(dvr::UString::fromASCII(*right)))
        return refuseCommand("loguseraction");
    dvrSharedObject<dvr::LoginUser> const login = session.loginState().user.getVal().get();
    dvrSharedObject<dvrUser> const user = login.dynamicCast<dvrUser>();

    // A camera the user may not see is named by no entry: it stays an empty target, which is dropped.
    std::vector<dvrSharedObject<dvrObject>> targets;
    for (dvr::UString const& id : *targetIds) {
        dvrSharedObject<dvrCamera> camera = dvr::serverServices().getCamera(id);
        if (camera && !dvr::loginHasCamRights(camera->getName()))
            camera = dvrSharedObject<dvrCamera>();
        targets.push_back(dvrSharedObject<dvrObject>(camera));
    }

    std::vector<dvr::LogMessageExtraData> extraData;
    boost::optional<dvr::SerializableStringVector const&> const extra1 = entries.try_find(dvr::US("extra1"));
    boost::optional<dvr::SerializableStringVector const&> const extra2 = entries.try_find(dvr::US("extra2"));
    if (extra1 && extra2 && !extra1->empty() && extra1->size() == extra2->size()) {
        for (std::size_t i = 0; i < extra1->size(); ++i) {
            std::optional<std::int32_t> const first = parseInt32((*extra1)[i].getUTF8());
            std::optional<std::int32_t> const second = parseInt32((*extra2)[i].getUTF8());
            if (first && second)
                extraData.push_back({*first, *second});
        }
    }
    if (targets.empty())
        return 1;
    // Whatever the client says, the entry is recorded as done from a client.
    dvr::logUserAction(dvr::UserActionFromDB(*action), dvr::SourceClient, user, targets, extraData);
    return 1;
}

int dvrServerThread::handleSwitchRoles(wxArrayString const& params)
{
    // The connection becomes a link device that adds the peer's cameras: adding a device and adding
    // cameras, as the console's "adddevice" asks for each.
    if (!dvr::loginHasRights(dvr::US("c_devsetup")) || !dvr::loginHasRights(dvr::US("c_camsetup")))
        return refuseCommand("switchroles");
    dvrSharedObject<dvrDevice_client> const device(
        new dvrDevice_client(dvr::deviceServices().core(), dvrDevice_client::Mode::AdHoc));
    device->init();
    device->setUUID(dvrObject::generateUUID());
    // The peer describes its own link; the link is never written to the settings file.
    device->adHoc = true;
    dvrSettingSet& settings = *device->getSettingSet();
    for (std::size_t i = 1; i < params.size(); ++i) {
        std::string const word = params[i].ToStdString(wxConvUTF8);
        std::size_t const equals = word.find('=');
        boost::optional<dvr::UString> const key = dvr::UString::tryFromURL(word.substr(0, equals));
        boost::optional<dvr::UString> const value =
            dvr::UString::tryFromURL(equals == std::string::npos ? std::string() : word.substr(equals + 1));
        if (!key || !value) {
            wxLogWarning("[SERVER] Role switch of client %s with a setting that does not decode, closing the "
                         "connection",
                         connectionName.getWX());
            return 0;
        }
        std::shared_ptr<dvrSetting const> const setting = settings.get(*key);
        if (!setting || !dvrDevice_client::takesSettingFromPeer(settings, *key))
            continue;
        if (setting->value_type == DVR_VALUE_INT) {
            if (boost::optional<int> const number = dvr::tryFromString<int>(*value, dvr::g_CLocale))
                settings.setI(*key, *number);
        } else {
            settings.setS(*key, *value);
        }
    }
    device->setConnection(dvrDevice_client::s_connectingConnection);
    // The socket moves to the device; holding the send lock, no response frame of this connection
    // can fall in between. Without a network the receiver ends this connection on its next pass.
    {
        auto const sending = socket.holdSending();
        device->createConnection(socket.take(), nullptr);
    }
    dvr::serverServices().addDevice(dvrSharedObject<dvrDevice>(device));
    return 1;
}
