// dvrConsole: the dispatcher of console commands, with the queue that carries commands and their
// logins from any thread to the main loop, and the registry of verbs added at run time.
#pragma once

#include "runtime/login_state.h"
#include "runtime/request_handler.h"
#include "tools/command.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class dvrCore;

// The handler of a registered verb.
using dvrConsoleHandler = void (*)(dvrCommand const& command);
// Verb (ordered by its UTF-8 bytes) to its handler and the minimum number of parameters it needs.
using dvrConsoleRegistry = std::map<dvr::UString, std::pair<dvrConsoleHandler, std::int32_t>>;

// Runs console commands: the built-in verbs through the core (g_core) and the entity manager, and
// the verbs other areas register. Verbs are matched byte for byte, case-sensitively.
//
// Every built-in verb is a row of one table (console.cpp), and each command runs exactly one
// handler. "refresh", "set", "setproperty", "addentity", "removeentity", "dome" and "ruleowner" always run their
// built-in handler and cannot be registered (a registration of them is refused with a warning);
// the entity verbs are unknown while there is no entity manager. For every other verb a registered
// handler comes first: it takes the place of a built-in verb of the same word, with the registered
// minimum and without the built-in verb's right.
//
// A command runs under the login of the thread that runs it, and a built-in verb that needs a right
// runs only when that login holds it (dvrCore::hasRights); a refused command does nothing and logs
// nothing. Too few parameters log the warning "%s: not enough parameters.\n" (translated) with the verb; an unknown
// verb logs the debug message "Unknown command: %s". The console reports nothing to the sender.
//
// There is one process-wide console, reached through the free functions below; separate instances
// serve tests. Any thread may run, queue and register commands: the queue has its own re-entrant
// lock, never held while a command runs, and the registry is replaced whole under its own lock, so a
// dispatch works on the registry of the moment it began.
class dvrConsole {
public:
    // A queued command and a detached copy of the queuing thread's login at the moment of queuing.
    struct QueuedCommand {
        dvrCommand command;
        dvr::LoginState login;
    };

    dvrConsole();
    // Discards the commands still queued without running them.
    ~dvrConsole();
    dvrConsole(dvrConsole const&) = delete;
    dvrConsole& operator=(dvrConsole const&) = delete;

    // Runs the command now, on the calling thread, under its login. The empty verb does nothing;
    // without a core only the trace message "g_core not initialized" is logged. An exception out of a
    // handler passes through unchanged.
    void runCommand(dvrCommand const& command);
    void runCommandImpl(dvrCommand const& command);

    // parseCommand, then runCommand.
    void parseLine(dvr::UString const& line);

    // Whether runCommand would let the calling thread's login run the command: the system flag
    // passes; a built-in verb asks its rights checks (a registered verb that replaces it asks none);
    // an unknown verb passes, for it runs nothing. The parameter count is not looked at. False
    // without a core.
    bool mayRun(dvrCommand const& command) const;

    // The words of the built-in verbs, in the order of their table.
    static std::vector<std::string> builtinVerbs();

    // Runs each line of the text: lines end at a line feed, and one carriage return right after a
    // line feed is skipped (a carriage return before a line feed stays with its line). The text ends
    // at its first zero byte. Always true.
    bool parseMultiLine(dvr::UString const& text);

    // Appends the command, with a detached copy of the calling thread's login, to the queue. No limit
    // and no merging of equal commands. Any thread.
    //
    // The command later runs with the rights of that login: a network front end queues a peer's
    // command only after the peer has authenticated, never under an empty login that god mode would
    // let through.
    void queueCommand(dvrCommand const& command);

    // parseCommand, then queueCommand.
    void parseAndQueue(dvr::UString const& line);

    // Runs, in queuing order, the commands that were queued when it started, each once on the calling
    // thread (the main thread), with the calling thread's login sharing the queued login for the
    // run and restored afterwards. Commands queued meanwhile, also by the commands themselves, wait
    // for the next run. When a command throws, the login is restored, the commands not yet taken stay
    // queued and the exception passes through.
    void runQueue();

    // Sets the registry entry of the verb: the last registration of a verb wins; nothing is removed.
    // A minimum beyond the parameter count a command can carry can never be met. The verbs that
    // always run built in are refused with the warning "The console verb "%s" is built in and cannot
    // be registered.".
    void registerCommand(dvr::UString const& verb, dvrConsoleHandler handler, unsigned minimumParams);

    // The handler of "quit": stops the watchdog thread; on the first "quit" of the process asks for a
    // global capture stop and keeps it for good; deletes the daemon interface object, which ends the
    // main loop. Repeating it is harmless. The command is not read.
    void closeApp(dvrCommand const& command);

private:
    std::shared_ptr<dvrConsoleRegistry const> registry() const;

    std::deque<QueuedCommand> m_queue;
    mutable std::mutex m_queueLock; // guards m_queue
    std::shared_ptr<dvrConsoleRegistry const> m_registry;
    mutable std::mutex m_registryLock;
    // The capture hold that the first "quit" asks for, kept until the console goes at process exit.
    dvr::RequestHandle m_captureStop;
    std::once_flag m_captureStopAsked;
};

// Runs the registered handler of the command's verb when it has at least the entry's minimum of
// parameters; with fewer (or a negative minimum) logs the not-enough-parameters warning instead.
// True when the verb is registered, also when only the warning came of it.
bool matchAndExecuteCommand(dvrConsoleRegistry const& registry, dvrCommand const& command);

// The process-wide console: constructed before main runs, destroyed after it returns.
dvrConsole& getConsole();

// The operations of the process-wide console.
void runCommand(dvrCommand const& command);
void runCommandImpl(dvrCommand const& command);
void parseLine(dvr::UString const& line);
bool parseMultiLine(dvr::UString const& text);
void enqueueCommand(dvrCommand const& command);
void parseAndQueue(dvr::UString const& line);
void runQueue();
void registerCommand(dvr::UString const& verb, dvrConsoleHandler handler, unsigned minimumParams);
