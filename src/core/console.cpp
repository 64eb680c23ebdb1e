// The console: dispatch of built-in and registered verbs, the queue to the main loop, and "quit".
#include "core/console.h"

#include "core/application_services.h"
#include "core/capturing_device.h"
#include "core/command_parser.h"
#include "core/core.h"
#include "core/type_registry.h"
#include "objects/entity_group_interface.h"
#include "objects/entity_manager.h"
#include "rules/event.h"
#include "rules/rule_set.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <optional>
#include <string>

namespace {

void logNotEnoughParameters(dvrCommand const& command)
{
    wxLogWarning(wxGetTranslation("%s: not enough parameters.\n"), command.command.getWX());
}

// "addrule" and "addrulenode" read into the process-wide rule set; without one the line goes nowhere.
void createRule(dvrCommand const& command)
{
    if (dvrRuleSet* const rules = g_ruleset)
        rules->Create(command);
}

bool hasParams(dvrCommand const& command, unsigned minimum)
{
    if (command.params >= minimum)
        return true;
    logNotEnoughParameters(command);
    return false;
}

// Whether the calling login may add the entity at path: an entity already there answers for
// itself; otherwise the element the group would make there, asked before it is added. Without a
// group at the parent path nothing would be added anyway.
bool mayAddEntity(dvrEntityManager& manager, dvrEntityPath const& path)
{
    if (dvr::LoginState::current().forceAdminMode)
        return true;
    dvrSharedObject<dvrEntity> holder;
    auto* const group = dynamic_cast<dvrEntityGroupInterface*>(manager.findChild(path.getParent(), holder));
    if (group == nullptr)
        return true;
    if (dvrSharedObject<dvrEntity> const existing = group->getGenericMember(path))
        return existing->permissions() == DVR_ENTITY_CHANGEABLE;
    std::unique_ptr<dvrEntity> const probe = group->createChild(path, false);
    return probe && probe->permissions() == DVR_ENTITY_CHANGEABLE;
}

// One verb of the fixed table. A verb runs when the command has at least `minimum` parameters and
// the login passes `allowed` (when given) and holds `right` (when given).
struct BuiltinVerb {
    char const* verb;
    unsigned minimum;
    char const* right;
    bool (*allowed)(dvrCore const& core, dvrCommand const& command);
    void (*run)(dvrConsole& console, dvrCore& core, dvrCommand const& command);
};

bool deviceTypeAllowed(dvrCore const& core, dvrCommand const& command)
{
    return core.hasRights(isCameraDeviceType(command.param[0]) ? "c_camsetup" : "c_devsetup");
}

bool deviceAllowed(dvrCore const& core, dvrCommand const& command)
{
    return core.hasRights(core.deviceIsCamera(command.param[0]) ? "c_camsetup" : "c_devsetup");
}

bool objectAllowed(dvrCore const& core, dvrCommand const& command)
{
    return core.hasObjectRights(command);
}

// The built-in verbs after "refresh", "set", the entity verbs and "dome", in the order they are
// tested. "touchurl" and "serialwrite" reach outside the recorder, so they need the right to make
// rules ("c_rules"), which their rule actions (run under the system flag) and windows of users who
// may make rules have. The verbs that only report something ("event", "userrecord", "bookmark",
// "pressbutton") are open to every login; "email" sends only under the system flag (its handler
// checks), "get" checks by kind in its handler.
constexpr BuiltinVerb s_builtinVerbs[] = {
    {"event", 4, nullptr, nullptr, [](dvrConsole&, dvrCore&, dvrCommand const& c) { dvr::Event::postEvent(c); }},
    {"quit", 0, "c_quit", nullptr, [](dvrConsole& console, dvrCore&, dvrCommand const& c) { console.closeApp(c); }},
    {"adddevice", 2, nullptr, &deviceTypeAllowed,
     [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.addDevice(c); }},
    {"deldevice", 1, nullptr, &deviceAllowed,
     [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.delDevice(c); }},
    {"deldevices", 0, "c_devsetup", nullptr,
     [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.delDevices(c); }},
    {"userrecord", 1, nullptr, nullptr,
     [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.controlUserRecording(c); }},
    {"addcamera", 3, "c_camsetup", nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.addCamera(c); }},
    {"delcamera", 1, "c_camsetup", nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.delCamera(c); }},
    {"delcameras", 0, "c_camsetup", nullptr,
     [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.delCameras(c); }},
    {"adduser", 1, "c_users", nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.addUser(c); }},
    {"deluser", 1, "c_users", nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.delUser(c); }},
    {"delusers", 0, "c_users", nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.delUsers(c); }},
    {"addgroup", 1, "c_groups", nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.addGroup(c); }},
    {"delgroup", 1, "c_groups", nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.delGroup(c); }},
    {"get", 3, nullptr, nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.get(c); }},
    {"logout", 0, nullptr, nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.logout(c); }},
    {"addrule", 1, "c_rules", nullptr,
     [](dvrConsole&, dvrCore&, dvrCommand const& c) { createRule(c); }},
    {"addrulenode", 1, "c_rules", nullptr,
     [](dvrConsole&, dvrCore&, dvrCommand const& c) { createRule(c); }},
    {"bookmark", 1, nullptr, nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.bookmark(c); }},
    {"touchurl", 1, "c_rules", nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.touchurl(c); }},
    {"serialwrite", 3, "c_rules", nullptr,
     [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.serialWrite(c); }},
    {"email", 3, nullptr, nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.email(c); }},
    {"add", 2, nullptr, &objectAllowed, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.add(c); }},
    {"addparent", 2, nullptr, &objectAllowed,
     [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.addParent(c); }},
    {"del", 1, nullptr, &objectAllowed, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.del(c); }},
    {"pressbutton", 1, nullptr, nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.pressButton(c); }},
};

// Puts a thread's login back when a queued command's run ends, also by an exception.
class LoginRestorer {
public:
    LoginRestorer(dvr::LoginState& login, dvr::LoginState const& saved) : m_login(login), m_saved(saved) {}
    ~LoginRestorer() { m_login = m_saved; }
    LoginRestorer(LoginRestorer const&) = delete;
    LoginRestorer& operator=(LoginRestorer const&) = delete;

private:
    dvr::LoginState& m_login;
    dvr::LoginState const& m_saved;
};

} // namespace

bool matchAndExecuteCommand(dvrConsoleRegistry const& registry, dvrCommand const& command)
{
    bool matched = false;
    for (auto const& [verb, entry] : registry) {
        if (verb != command.command)
            continue;
        matched = true;
        auto const& [handler, minimum] = entry;
        if (minimum < 0 || command.params < static_cast<std::uint32_t>(minimum))
            logNotEnoughParameters(command);
        else if (handler != nullptr)
            handler(command);
    }
    return matched;
}

dvrConsole::dvrConsole() : m_registry(std::make_shared<dvrConsoleRegistry const>())
{
}

dvrConsole::~dvrConsole() = default;

void dvrConsole::runCommand(dvrCommand const& command)
{
    if (command.command.empty())
        return;
    dvrCore* const core = g_core;
    if (core == nullptr) {
        wxLogTrace(wxString(), "g_core not initialized");
        return;
    }

    dvr::UString const& verb = command.command;
    if (verb == dvr::UString("refresh")) {
        core->refresh(command);
        return;
    }
    if (verb == dvr::UString("set")) {
        if (hasParams(command, 5) && core->hasObjectRights(command))
            core->set(command);
        return;
    }

    {
        dvrMutexLocker lock(g_entityManagerMutex, nullptr, true);
        dvrEntityManager* const manager = dvr::getEntityManager();
        if (manager != nullptr) {
            bool const isSetProperty = verb == dvr::UString("setproperty");
            bool const isAdd = verb == dvr::UString("addentity");
            if (isSetProperty || isAdd || verb == dvr::UString("removeentity")) {
                if (hasParams(command, isSetProperty ? 2 : 1) &&
                    (!isAdd || mayAddEntity(*manager, dvrEntityPath(command.param[0]))))
                    manager->handleCommand(command);
                return;
            }
        }
    }

    if (verb == dvr::UString("dome")) {
        if (hasParams(command, 2))
            core->controlDome(command);
        return;
    }

    runTableVerb(*core, command);
}

void dvrConsole::runCommandImpl(dvrCommand const& command)
{
    runCommand(command);
}

void dvrConsole::runTableVerb(dvrCore& core, dvrCommand const& command)
{
    bool const registered = matchAndExecuteCommand(*registry(), command);

    for (BuiltinVerb const& entry : s_builtinVerbs) {
        if (command.command.getUTF8() != entry.verb)
            continue;
        if (!hasParams(command, entry.minimum))
            return;
        if (entry.allowed != nullptr && !entry.allowed(core, command))
            return;
        if (entry.right != nullptr && !core.hasRights(dvr::UString::fromASCII(entry.right)))
            return;
        entry.run(*this, core, command);
        return;
    }

    if (!registered)
        wxLogDebug("Unknown command: %s", command.command.getWX());
}

void dvrConsole::parseLine(dvr::UString const& line)
{
    runCommand(parseCommand(line));
}

bool dvrConsole::parseMultiLine(dvr::UString const& text)
{
    std::string const bytes = text.getUTF8() + '\n';
    std::size_t pos = 0;
    for (;;) {
        std::size_t const end = bytes.find_first_of(std::string("\n\0", 2), pos);
        if (end == std::string::npos || bytes[end] == '\0')
            break;
        parseLine(dvr::UString::fromUTF8(bytes.substr(pos, end - pos)));
        pos = end + 1;
        if (pos < bytes.size() && bytes[pos] == '\r')
            ++pos;
    }
    return true;
}

void dvrConsole::queueCommand(dvrCommand const& command)
{
    dvrRecursiveCriticalSectionLocker lock(m_queueLock);
    m_queue.push_back(QueuedCommand{command, dvr::LoginState::current().createDetachedCopy()});
}

void dvrConsole::parseAndQueue(dvr::UString const& line)
{
    queueCommand(parseCommand(line));
}

void dvrConsole::runQueue()
{
    std::size_t count = 0;
    {
        dvrRecursiveCriticalSectionLocker lock(m_queueLock);
        count = m_queue.size();
    }
    for (std::size_t taken = 0; taken < count; ++taken) {
        std::optional<QueuedCommand> entry;
        {
            dvrRecursiveCriticalSectionLocker lock(m_queueLock);
            if (m_queue.empty())
                return;
            entry.emplace(m_queue.front());
            m_queue.pop_front();
        }
        dvr::LoginState& login = dvr::LoginState::current();
        dvr::LoginState const saved(login);
        login = entry->login;
        LoginRestorer const restorer(login, saved);
        runCommand(entry->command);
    }
}

void dvrConsole::registerCommand(dvr::UString const& verb, dvrConsoleHandler handler, unsigned minimumParams)
{
    std::lock_guard lock(m_registryLock);
    auto changed = std::make_shared<dvrConsoleRegistry>(*m_registry);
    (*changed)[verb] = {handler, static_cast<std::int32_t>(minimumParams)};
    m_registry = std::move(changed);
}

std::shared_ptr<dvrConsoleRegistry const> dvrConsole::registry() const
{
    std::lock_guard lock(m_registryLock);
    return m_registry;
}

void dvrConsole::closeApp(dvrCommand const&)
{
    dvr::applicationServices().stopOkThread();
    std::call_once(m_captureStopAsked, [this] { m_captureStop = dvr::CapturingDevice::requestGlobalCaptureStop(); });
    dvr::applicationServices().deleteInterface();
}

dvrConsole& getConsole()
{
    static dvrConsole s_console;
    return s_console;
}

void runCommand(dvrCommand const& command)
{
    getConsole().runCommand(command);
}

void runCommandImpl(dvrCommand const& command)
{
    getConsole().runCommandImpl(command);
}

void parseLine(dvr::UString const& line)
{
    getConsole().parseLine(line);
}

bool parseMultiLine(dvr::UString const& text)
{
    return getConsole().parseMultiLine(text);
}

void enqueueCommand(dvrCommand const& command)
{
    getConsole().queueCommand(command);
}

void parseAndQueue(dvr::UString const& line)
{
    getConsole().parseAndQueue(line);
}

void runQueue()
{
    getConsole().runQueue();
}

void registerCommand(dvr::UString const& verb, dvrConsoleHandler handler, unsigned minimumParams)
{
    getConsole().registerCommand(verb, handler, minimumParams);
}
