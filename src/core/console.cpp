// The console: dispatch of built-in and registered verbs, the queue to the main loop, and "quit".
#include "core/console.h"

#include "core/application_services.h"
#include "core/command_parser.h"
#include "core/core.h"
#include "devices/capturing_device.h"
#include "devices/type_registry.h"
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

// "addrule", "addrulenode" and "ruleowner" read into the process-wide rule set; without one the line
// goes nowhere.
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
//
// registrable: whether a verb registered under the same word replaces this one. The verbs that are
// not ("refresh", "set", the entity verbs, "dome" and "ruleowner") cannot be registered at all.
// entityVerb: the verb is the entity manager's; it runs under the manager's mutex held for reading,
// and without a manager it is an unknown verb.
struct BuiltinVerb {
    char const* verb;
    unsigned minimum;
    char const* right;
    bool (*allowed)(dvrCore const& core, dvrCommand const& command);
    void (*run)(dvrConsole& console, dvrCore& core, dvrCommand const& command);
    bool registrable = true;
    bool entityVerb = false;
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

bool settingAllowed(dvrCore const& core, dvrCommand const& command)
{
    return core.maySet(command);
}

// Only the system's own work: the settings file's replay restores what it wrote.
bool systemOnly(dvrCore const&, dvrCommand const&)
{
    return dvr::LoginState::current().forceAdminMode;
}

// The dispatcher holds the entity manager's mutex and has seen the manager.
bool entityAddAllowed(dvrCore const&, dvrCommand const& command)
{
    dvrEntityManager* const manager = dvr::getEntityManager();
    return manager != nullptr && mayAddEntity(*manager, dvrEntityPath(command.param[0]));
}

void runEntityVerb(dvrConsole&, dvrCore&, dvrCommand const& command)
{
    if (dvrEntityManager* const manager = dvr::getEntityManager())
        manager->handleCommand(command);
}

// Every built-in verb. "touchurl", "serialwrite" and "email" reach outside the recorder, so they need
// the right to make rules ("c_rules"), which the logins that store rule actions (which run under the
// rights of the login that stored them) and windows of users who may make rules have; "email" attaches
// only pictures of cameras the login may see. "bookmark" marks the recordings, so it needs the right to
// view them ("c_rec"), and the bookmarks it writes are bounded (dvr::addBookmarkNow). The verbs that
// only report something ("event", "userrecord", "pressbutton") are open to every login; "set" and
// "get" check by kind
// (dvrCore::maySet). "ruleowner" is the settings file's: it restores the owner of a rule's action node.
constexpr BuiltinVerb s_builtinVerbs[] = {
    {"refresh", 0, nullptr, nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.refresh(c); }, false},
    {"set", 5, nullptr, &settingAllowed, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.set(c); }, false},
    {"setproperty", 2, nullptr, nullptr, &runEntityVerb, false, true},
    {"addentity", 1, nullptr, &entityAddAllowed, &runEntityVerb, false, true},
    {"removeentity", 1, nullptr, nullptr, &runEntityVerb, false, true},
    {"dome", 2, nullptr, nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.controlDome(c); }, false},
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
    {"get", 3, nullptr, &settingAllowed, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.get(c); }},
    {"logout", 0, nullptr, nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.logout(c); }},
    {"addrule", 1, "c_rules", nullptr,
     [](dvrConsole&, dvrCore&, dvrCommand const& c) { createRule(c); }},
    {"addrulenode", 1, "c_rules", nullptr,
     [](dvrConsole&, dvrCore&, dvrCommand const& c) { createRule(c); }},
    {"ruleowner", 2, nullptr, &systemOnly, [](dvrConsole&, dvrCore&, dvrCommand const& c) { createRule(c); }, false},
    {"bookmark", 1, "c_rec", nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.bookmark(c); }},
    {"touchurl", 1, "c_rules", nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.touchurl(c); }},
    {"serialwrite", 3, "c_rules", nullptr,
     [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.serialWrite(c); }},
    {"email", 3, "c_rules", nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.email(c); }},
    {"add", 2, nullptr, &objectAllowed, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.add(c); }},
    {"addparent", 2, nullptr, &objectAllowed,
     [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.addParent(c); }},
    {"del", 1, nullptr, &objectAllowed, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.del(c); }},
    {"pressbutton", 1, nullptr, nullptr, [](dvrConsole&, dvrCore& core, dvrCommand const& c) { core.pressButton(c); }},
};

BuiltinVerb const* findBuiltinVerb(dvr::UString const& verb)
{
    for (BuiltinVerb const& entry : s_builtinVerbs)
        if (verb.getUTF8() == entry.verb)
            return &entry;
    return nullptr;
}

// Runs the built-in verb when the command has its parameters and the login may run it.
// Whether the calling login passes the verb's own check and holds its right.
bool loginMayRunVerb(BuiltinVerb const& entry, dvrCore& core, dvrCommand const& command)
{
    if (entry.allowed != nullptr && !entry.allowed(core, command))
        return false;
    return entry.right == nullptr || core.hasRights(dvr::UString::fromASCII(entry.right));
}

void runBuiltinVerb(BuiltinVerb const& entry, dvrConsole& console, dvrCore& core, dvrCommand const& command)
{
    if (hasParams(command, entry.minimum) && loginMayRunVerb(entry, core, command))
        entry.run(console, core, command);
}

void logUnknownVerb(dvrCommand const& command)
{
    wxLogDebug("Unknown command: %s", command.command.getWX());
}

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

    BuiltinVerb const* const builtin = findBuiltinVerb(command.command);
    if (builtin != nullptr && builtin->entityVerb) {
        bool ran = false;
        {
            dvrMutexLocker lock(g_entityManagerMutex, nullptr, true);
            if (dvr::getEntityManager() != nullptr) {
                runBuiltinVerb(*builtin, *this, *core, command);
                ran = true;
            }
        }
        if (!ran)
            logUnknownVerb(command);
        return;
    }
    if (builtin != nullptr && !builtin->registrable) {
        runBuiltinVerb(*builtin, *this, *core, command);
        return;
    }
    // A registered handler takes the place of a built-in verb of the same word.
    if (matchAndExecuteCommand(*registry(), command))
        return;
    if (builtin != nullptr)
        runBuiltinVerb(*builtin, *this, *core, command);
    else
        logUnknownVerb(command);
}

void dvrConsole::runCommandImpl(dvrCommand const& command)
{
    runCommand(command);
}

bool dvrConsole::mayRun(dvrCommand const& command) const
{
    if (dvr::LoginState::current().forceAdminMode)
        return true;
    dvrCore* const core = g_core;
    if (core == nullptr)
        return false;
    BuiltinVerb const* const builtin = findBuiltinVerb(command.command);
    if (builtin == nullptr)
        return true;
    if (builtin->registrable && !builtin->entityVerb) {
        std::shared_ptr<dvrConsoleRegistry const> const verbs = registry();
        if (verbs->find(command.command) != verbs->end())
            return true;
    }
    std::optional<dvrMutexLocker> entityLock;
    if (builtin->entityVerb) {
        entityLock.emplace(g_entityManagerMutex, nullptr, true);
        if (dvr::getEntityManager() == nullptr)
            return true;
    }
    return loginMayRunVerb(*builtin, *core, command);
}

std::vector<std::string> dvrConsole::builtinVerbs()
{
    std::vector<std::string> verbs;
    for (BuiltinVerb const& entry : s_builtinVerbs)
        verbs.emplace_back(entry.verb);
    return verbs;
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
    std::lock_guard const lock(m_queueLock);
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
        std::lock_guard const lock(m_queueLock);
        count = m_queue.size();
    }
    for (std::size_t taken = 0; taken < count; ++taken) {
        std::optional<QueuedCommand> entry;
        {
            std::lock_guard const lock(m_queueLock);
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
    if (BuiltinVerb const* const builtin = findBuiltinVerb(verb); builtin != nullptr && !builtin->registrable) {
        wxLogWarning("The console verb \"%s\" is built in and cannot be registered.", verb.getWX());
        return;
    }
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
