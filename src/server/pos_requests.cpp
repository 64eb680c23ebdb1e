// The point-of-sale list requests.
#include "server/pos_requests.h"

#include "devices/camera.h"
#include "objects/core_services.h"
#include "pos/pos_abstract_manager.h"
#include "pos/pos_abstract_server.h"
#include "pos/pos_device.h"
#include "pos/pos_remote_server.h"
#include "server/server_services.h"

#include <json/value.h>
#include <json/writer.h>

#include <array>

namespace {

dvr::ServerRequestAdder const addSupportedVersions("getsupportedposversions",
                                                   [](dvrServerThread* connection, std::string const& text) {
                                                       return new dvrServerRequest_getsupportedposversions(connection,
                                                                                                           text);
                                                   });
dvr::ServerRequestAdder const addConfigurations("posconfigurations",
                                                [](dvrServerThread* connection, std::string const& text) {
                                                    return new dvrServerRequest_posConfigurations(connection, text);
                                                });
dvr::ServerRequestAdder const addListServers("listposservers", [](dvrServerThread* connection,
                                                                  std::string const& text) {
    return new dvrServerRequest_listposservers(connection, text);
});
dvr::ServerRequestAdder const addListDevices("listposdevices", [](dvrServerThread* connection,
                                                                  std::string const& text) {
    return new dvrServerRequest_listposdevices(connection, text);
});
dvr::ServerRequestAdder const addListDeviceCameras("listposdevicecameras",
                                                   [](dvrServerThread* connection, std::string const& text) {
                                                       return new dvrServerRequest_listposdevicecameras(connection,
                                                                                                        text);
                                                   });

// The feed device types, in the order "listposservers" lists them.
constexpr std::array<char const*, 3> feedTypes = {"gorabposserver", "genericposserver", "genericposserver2"};

// The manager of the feed named by word 2 when word 1 is the served version; empty otherwise.
dvrSharedObject<POSAbstractManager> feedManager(dvrServerRequest const& request)
{
    if (!dvr::isServedPosVersion(request.getParam(1)))
        return {};
    dvrSharedObject<POSAbstractServer> const server = dvr::findPosServer(request.getParam(2));
    return server ? server->manager() : dvrSharedObject<POSAbstractManager>();
}

} // namespace

namespace dvr {

dvrSharedObject<POSAbstractServer> findPosServer(std::string const& name)
{
    if (name.empty())
        return {};
    return serverServices().getDevice(UString::fromUTF8(name)).dynamicCast<POSAbstractServer>();
}

bool isServedPosVersion(std::string const& word)
{
    return POSRemoteServer::toVersion(UString::fromUTF8(word)) == 2;
}

} // namespace dvr

void dvrServerRequest_getsupportedposversions::process()
{
    resetReply();
    appendReply(POSRemoteServer::toString(2).getUTF8());
}

void dvrServerRequest_posConfigurations::process()
{
    resetReply();
}

void dvrServerRequest_listposservers::process()
{
    resetReply();
    if (!dvr::loginHasRights(dvr::US("c_pos")))
        return;
    Json::Value servers(Json::arrayValue);
    for (char const* const type : feedTypes) {
        for (dvrSharedObject<dvrDevice> const& device :
             dvr::serverServices().getDevicesOfType(dvr::UString::fromASCII(type))) {
            if (!device)
                continue;
            Json::Value server(Json::objectValue);
            server["id"] = device->getName().getUTF8();
            server["type"] = type;
            servers.append(server);
        }
    }
    Json::Value reply(Json::objectValue);
    reply["servers"] = servers;
    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    compact["emitUTF8"] = true;
    appendReply(Json::writeString(compact, reply) + "\n");
}

void dvrServerRequest_listposdevices::process()
{
    resetReply();
    if (!dvr::loginHasRights(dvr::US("c_pos")))
        return;
    dvrSharedObject<POSAbstractManager> const manager = feedManager(*this);
    if (!manager)
        return;
    for (dvrSharedObject<POSDevice> const& device : manager->devices()) {
        if (device->id().empty())
            continue;
        appendReply(device->id().getUTF8());
        appendReply(" ");
    }
}

void dvrServerRequest_listposdevicecameras::process()
{
    resetReply();
    if (!dvr::loginHasRights(dvr::US("c_pos")))
        return;
    dvrSharedObject<POSAbstractManager> const manager = feedManager(*this);
    if (!manager)
        return;
    dvrSharedObject<POSDevice> const device = manager->device(dvr::UString::fromUTF8(getParam(3)));
    if (!device)
        return;
    for (dvrWeakSharedObject<dvrCamera> const& link : device->cameras()) {
        dvrSharedObject<dvrCamera> const camera = link.get();
        if (camera && dvr::loginHasCamRights(camera->getName())) {
            appendReply(camera->getName().getUTF8());
            appendReply(" ");
        }
    }
}
