// The daemon interface object and its console verbs.
#include "app/interface.h"

#include "app/build_info.h"
#include "app/language.h"
#include "core/console.h"
#include "core/core.h"
#include "devices/counter.h"
#include "objects/object.h"
#include "tools/brand.h"
#include "tools/command.h"
#include "tools/serializable_parameters.h"
#include "tools/string_conversion.h"
#include "users/directory.h"
#include "web/server/device_http_server.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <cstdlib>

dvrInterface* g_inter = nullptr;

namespace {

void languageVerb(dvrCommand const& command)
{
    selectLanguage(std::atoi(command.param[0].getUTF8().c_str()));
}

// "certdialog <device> <stored fingerprint> <new fingerprint> <host:port>": the certificate warning
// on every open web page, for a changed certificate when one was stored before.
void certificateDialogVerb(dvrCommand const& command)
{
    dvrSharedObject<dvrDevice_httpServer> const server =
        dvr::directory().deviceByType("httpserver").dynamicCast<dvrDevice_httpServer>();
    if (!server.isValid())
        return;
    server->sendCertificateWarnings(!command.param[1].empty(), command.param[2], command.param[0], command.param[3]);
}

// The counter that the core lists under the name; empty without a core or for another object.
dvrSharedObject<dvrCounter> namedCounter(dvr::UString const& name)
{
    if (g_core == nullptr)
        return {};
    return g_core->getObject(name).dynamicCast<dvrCounter>();
}

void incrementCounterVerb(dvrCommand const& command)
{
    if (std::optional<dvr::CounterCommand> const read = dvr::readCounterCommand(command, true))
        if (dvrSharedObject<dvrCounter> const counter = namedCounter(read->counter))
            counter->increment(*read->value);
}

void clearCounterVerb(dvrCommand const& command)
{
    if (std::optional<dvr::CounterCommand> const read = dvr::readCounterCommand(command, false))
        if (dvrSharedObject<dvrCounter> const counter = namedCounter(read->counter))
            counter->clearCount();
}

void setCounterVerb(dvrCommand const& command)
{
    if (std::optional<dvr::CounterCommand> const read = dvr::readCounterCommand(command, true))
        if (dvrSharedObject<dvrCounter> const counter = namedCounter(read->counter))
            counter->setValue(*read->value);
}

} // namespace

dvrInterface::dvrInterface() : wxTimer(this, wxID_ANY)
{
    registerAlwaysEnabledCommands();
    wxLogMessage(_("%s (%s) started."), getProductName().getWX(), getVersionText());
}

dvrInterface::~dvrInterface()
{
    detachNotifiers();
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
    wxLogMessage(_("Exiting."));
}

void dvrInterface::registerAlwaysEnabledCommands()
{
    registerCommand("language", &languageVerb, 1);
}

void dvrInterface::init()
{
    registerCommand("certdialog", &certificateDialogVerb, 4);
    registerCommand("incrementcounter", &incrementCounterVerb, 2);
    registerCommand("clearcounter", &clearCounterVerb, 1);
    registerCommand("setcounter", &setCounterVerb, 2);
}

void dvrInterface::refresh()
{
    notify(DVR_NOTIFY_REFRESH);
}

bool dvrInterface::queryLogin(dvr::UString const&, bool, dvrAbortChecker*)
{
    return false;
}

namespace dvr {

std::optional<CounterCommand> readCounterCommand(dvrCommand const& command, bool needValue)
{
    SerializableParameters parameters;
    for (std::uint32_t i = 0; i < command.params && i < 2; ++i)
        parameters.deserialize(command.param[i].getUTF8());
    auto const counter = parameters.try_find("counter");
    if (!counter || counter->empty())
        return std::nullopt;
    CounterCommand result{counter->front(), std::nullopt};
    if (!needValue)
        return result;
    auto const value = parameters.try_find("value");
    if (!value || value->empty())
        return std::nullopt;
    boost::optional<int> const number = tryFromString<int>(value->front());
    if (!number)
        return std::nullopt;
    result.value = *number;
    return result;
}

} // namespace dvr
