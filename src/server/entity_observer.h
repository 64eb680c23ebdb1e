// The "observeentity" request: mirrors one subtree of the entity tree to a client, first whole, then
// change by change.
#pragma once

#include "server/server_request.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

// "observeentity <path>", sent with a repeat interval. The first run answers the subtree at the path
// as it was when the request was made, one row per node ("+" and an entity's path, "=" a property's
// path "=" and its percent-encoded value; each row ends in LF), without what the connection's user may
// not see; a system error's row carries "=readOnly" for a user without "c_acksystemerrors". Later runs
// answer the change texts gathered since: first the texts without a key (entities added or removed)
// in the order they happened, then for each changed property, in byte order of its path, only its
// latest text. Every reply ends with a NUL byte; a run with nothing to tell sends nothing. Changes
// that came from the connected peer itself are not sent back to it.
//
// A path that names no entity, or a recorder without an entity tree, makes a request that never
// answers: observing never creates the entity it names.
//
// Threads: made on the connection's receiver thread; change texts arrive on the threads that change
// the tree, runs on scheduler workers; m_lock guards the gathered texts.
class dvrServerRequest_observeentity : public dvrServerRequest {
public:
    dvrServerRequest_observeentity(dvrServerThread* connection, std::string const& text);
    ~dvrServerRequest_observeentity() override;

    void process() override;

private:
    class Output;

    // One change text of the output: in arrival order without a key, the latest per key otherwise.
    void gather(char const* rows, std::string const& key);

    std::unique_ptr<Output> m_output; // none when nothing is observed
    std::string m_snapshot;           // runs only; emptied by the first run
    std::mutex m_lock;
    std::string m_ordered;                    // guarded by m_lock
    std::map<std::string, std::string> m_keyed; // guarded by m_lock
};
