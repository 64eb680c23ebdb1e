// The "observesettings" request: follows the settings of one camera, one object or the global
// settings, and reports what changed since its previous run.
#pragma once

#include "runtime/observer.h"
#include "server/server_request.h"

#include <map>
#include <mutex>
#include <string>

class dvrSettingSet;

// "observesettings camera <n>", "observesettings global" or "observesettings <object id>" (an
// analytics object, a button or a counter). The first run answers every setting of the set as it was
// when the request was made, overlaid by the changes since; each later run the settings changed since
// the previous run (a response of length 0 when none). The reply is a run of records sorted by name, each
// three NUL-ended UTF-8 texts: name, type ("int", "string", or empty for an entry without a value,
// such as a group marker) and value. A secret (a login password, a stored credential, a setting named
// "password") is never reported, neither in the first answer nor as a change. An unknown target (a
// camera number outside the connection's camera list, an unknown id, an object of another kind)
// answers empty replies for ever; so does a target destroyed meanwhile, once its last changes are out.
//
// Threads: made on the connection's receiver thread; changes arrive on whatever thread changed the
// setting, runs on scheduler workers. m_lock guards the pending changes only: the snapshot and the
// changes being sent belong to runs.
class dvrServerRequest_observesettings : public dvrServerRequest, public dvrObserver {
public:
    // One setting as reported: type "int", "string" or empty, value as UTF-8 text.
    struct ChangedItem {
        std::string type;
        std::string value;
    };
    using Items = std::map<std::string, ChangedItem>;

    dvrServerRequest_observesettings(dvrServerThread* connection, std::string const& text);
    ~dvrServerRequest_observesettings() override;

    void process() override;

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

private:
    void observe(dvrSettingSet& settings, bool untilDestroyed);

    std::mutex m_lock;
    Items m_pending;  // guarded by m_lock
    Items m_sending;  // runs only
    Items m_snapshot; // runs only once made; emptied by the first run
};
