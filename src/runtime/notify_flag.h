// dvrNotifyFlag: the numbered kinds of notification that a dvrNotifier raises, shared by every area.
#pragma once

#include <cstdint>

// What a notification means. A raiser and its observers agree only on this number, the notifier
// pointer and the kind of dvrNotifyData that comes with it. Data is optional ("no data" below means
// the raiser passes null), belongs to the raiser and is valid only during notify; a receiver that
// needs its kind uses a checked downcast and ignores data of another kind. An observer that watches
// several notifiers compares the notifier pointer as well as the flag.
//
// A plain enumeration on purpose: the values are the system's fixed numbers, its names carry their
// own prefix, and observers compare, store and log them as numbers. 1, 2, 7, 9, 35, 36 and 38 are
// neither raised nor observed; 33 is registered for but never raised. They stay without names.
enum dvrNotifyFlag : std::int32_t {
    // The notifier is being destroyed: every dvrNotifier destructor raises it, and derived classes
    // raise it at the start of their own destructors while their members still exist, so an observer
    // may receive it twice from one notifier. Observers forget their pointer to the notifier. No data.
    DVR_NOTIFY_DESTROYED = 0,
    // A setting's value, flag or dependency changed in a settings set. Data: the changed setting.
    DVR_NOTIFY_SETTING_CHANGE = 3,
    // The choices of a setting were replaced. Data: the changed setting.
    DVR_NOTIFY_SETTING_OPTIONS = 4,
    // The limits of a setting were replaced. Data: the changed setting.
    DVR_NOTIFY_SETTING_LIMITS = 5,
    // A view's time has changed on refresh. No data.
    DVR_NOTIFY_VIEW_TIME = 6,
    // One refresh of the main loop: periodic work hangs on it. No data.
    DVR_NOTIFY_REFRESH = 8,
    // The general "changed": objects added or removed in the core, digital inputs, new pictures,
    // task progress, a WebSocket message, a written clip packet and many more. No data, or the
    // added object, the message, the packet or the fire-alarm panel's notice.
    DVR_NOTIFY_CHANGED = 10,
    // A database query object has run. No data.
    DVR_NOTIFY_QUERY_DONE = 11,
    // A task's run has ended: its worker finished it, or the scheduler stopped with it still queued.
    // No data.
    DVR_NOTIFY_TASK_DONE = 12,
    // A camera search started or found a camera. Data: the search notice.
    DVR_NOTIFY_CAMERA_SEARCH = 13,
    // The intervals of a time selection changed. No data.
    DVR_NOTIFY_SELECTION = 14,
    // A user logged in or out. No data.
    DVR_NOTIFY_LOGIN = 15,
    // The cameras of a view, or their search areas, changed. No data.
    DVR_NOTIFY_VIEW_CAMERAS = 16,
    // An error: a WebSocket connection cannot be opened (no data), or a worker asks how to go on
    // after an error and waits for the answer (data: dvrNotifyErrorData).
    DVR_NOTIFY_ERROR = 17,
    // An entity, user or recording space was added below the notifier. Data: the added entity node,
    // or the added user.
    DVR_NOTIFY_CHILD_ADDED = 18,
    // An entity, user or recording space was removed below the notifier. Data: the removed entity
    // node, or the deleted user.
    DVR_NOTIFY_CHILD_REMOVED = 19,
    // A property or entity changed its value. Data: the changed property or entity.
    DVR_NOTIFY_PROPERTY_UPDATED = 20,
    // The master state of an entity node changed. No data.
    DVR_NOTIFY_MASTER_CHANGED = 21,
    // An entity was initialised; entity groups turn it into DVR_NOTIFY_CHILD_ADDED. No data.
    DVR_NOTIFY_ENTITY_INIT = 22,
    // A bookmark or an RTSP client session was added. No data, or the session id notice.
    DVR_NOTIFY_ITEM_ADDED = 23,
    // A bookmark or an RTSP client session was removed. No data, or the session id notice.
    DVR_NOTIFY_ITEM_REMOVED = 24,
    // A rule's result changed (or was evaluated for the first time). Data: the rule's new state.
    DVR_NOTIFY_RULE_STATE = 25,
    // A rule node's result changed. Data: the node's new state.
    DVR_NOTIFY_RULENODE_STATE = 26,
    // A rule got a new name. Data: the rename notice.
    DVR_NOTIFY_RULE_RENAMED = 27,
    // A rule was added to a rule set. No data.
    DVR_NOTIFY_RULE_ADDED = 28,
    // A rule is about to be removed from a rule set. Data: the removed rule.
    DVR_NOTIFY_RULE_REMOVED = 29,
    // A WebSocket connection opened. No data.
    DVR_NOTIFY_WS_OPENED = 30,
    // A WebSocket connection closed. No data.
    DVR_NOTIFY_WS_CLOSED = 31,
    // A WebSocket pong arrived. Nobody observes it. No data.
    DVR_NOTIFY_WS_PONG = 32,
    // A camera was disabled by a command. No data.
    DVR_NOTIFY_CAMERA_DISABLED = 33,
    // A camera was enabled by a command. No data.
    DVR_NOTIFY_CAMERA_ENABLED = 34,
    // A timeline's bounds were set. Nobody observes it. No data.
    DVR_NOTIFY_TIMELINE_BOUNDS = 37,
    // A point-of-sale server of a remote recorder was created. Nobody observes it. Data: the server.
    DVR_NOTIFY_POSSERVER_ADDED = 39,
    // A known point-of-sale server of a remote recorder is dropped. Nobody observes it. Data: the
    // old server.
    DVR_NOTIFY_POSSERVER_REMOVED = 40,
    // The members of a permission group changed. No data.
    DVR_NOTIFY_GROUP_CHANGED = 41,
    // A record source was added to the core. Nobody observes it. No data.
    DVR_NOTIFY_RECORDSOURCE_ADDED = 42,
    // A record source was removed from the core. Nobody observes it. No data.
    DVR_NOTIFY_RECORDSOURCE_REMOVED = 43,
};
