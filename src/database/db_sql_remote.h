// dvrDB_sql_remote: an SQL connection whose statements run on another recorder, reached over the link
// of that recorder's client device; and the response handler that queues its reply chunks.
#pragma once

#include "database/db_sql.h"
#include "objects/response_handler.h"
#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

class dvrDBOperation;
class dvrRemoteReplyChunk;
class dvrRemoteSqlLink;

// A connection whose queries and transactions each become one text request on the link ("sql <query>",
// "sqlpos <server id> <query>" or "sqltransaction <statements joined by CR LF>"). The remote recorder
// answers in chunks (dvrRemoteReplyChunk); their rows reach the query's row callback on the thread that
// runs the query, as a local connection delivers them. Error codes are SQLite's, as the remote side
// sends them; the connection adds 14 (nothing could be sent), 9 (interrupted, link lost or destroyed)
// and 5 (the remote recorder dropped the request without a final chunk).
//
// Owned by its user (a record source opening its index, a point-of-sale manager, dvrParallelQuery);
// the link is not owned and must stay alive while observed: its destruction (flag 0 of its device
// notifier) makes the connection forget it. One operation runs at a time (m_operationMutex); interrupt
// may come from any thread. Lock order: m_operationMutex, then m_mutex, then the link's own locks.
class dvrDB_sql_remote : public dvrDB_sql, public dvrObserver, public dvrNotifier {
public:
    enum DatabaseType : std::int32_t {
        RecordingDatabase = 0,   // the remote recorder's recording index ("sql ")
        PointOfSaleDatabase = 1, // the database of one point-of-sale server there ("sqlpos ")
    };

    // Observes the link's device and settings when link is not null. Nothing is opened.
    dvrDB_sql_remote(dvrRemoteSqlLink* link, DatabaseType type);
    // Does not cancel a request on the link: its later chunks are dropped by the handler.
    ~dvrDB_sql_remote() override;

    dvrDBPurpose getPurpose() const override;
    bool executeTransaction(dvrDBTransaction& transaction) override;
    using dvrDB_sql::executeTransaction;
    // Ends the waiting operation at the waiting thread's next wake-up with code 9. An interrupt while
    // nothing waits is dropped by the next operation. Any thread.
    void interrupt() override;
    // Remote connections know neither: 0.
    std::int64_t lastInsertId() const override { return 0; }
    int changes() const override { return 0; }

    // The point-of-sale server the requests of a PointOfSaleDatabase connection address (its object
    // name on the remote recorder); set right after construction.
    void setPosServerId(dvr::UString id) { m_posServerId = std::move(id); }

    // Sends, waits and delivers one query or transaction; true when it ended with code 0 or 4.
    bool doExecuteOperation(dvrDBOperation* operation);
    // Sends the request of the operation and answers its id. 0 when nothing was sent (no link, a link
    // that takes no requests, an empty transaction): the operation then carries code 14 and "Failed to
    // send SQL query to remote host", its finished flag untouched.
    unsigned sendOperation(dvrDBOperation* operation);
    // Waits until the operation of that request has finished: its final chunk, an interrupt (code 9)
    // or the link reporting the request gone (code 5). No time limit beyond that.
    void waitOperationFinish(dvrDBOperation* operation, unsigned id);
    // Interprets one reply chunk of length bytes for the operation (see dvrRemoteReplyChunk). Rows go
    // to a query's row callback; a callback that answers nonzero ends the operation with code 4 after
    // the chunk's remaining rows. A row chunk whose header cannot be read is ignored.
    void processReply(dvrDBOperation* operation, char const* data, unsigned length);
    // Ends the operation (may be null) with the code and text and ends the request on the link.
    void operationDone(dvrDBOperation* operation, int code, dvr::UString const& text);
    // Wakes the waiting thread: the response handler calls it after each stored chunk.
    void receiveReply();

    using dvrObserver::receiveNotify;
    // The link's device going (flag 0) forgets the link and interrupts; a settings change (flag 3) while
    // the link is not connected interrupts.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

    // The column names kept from the last chunk that started at row 0.
    std::vector<std::string> const& getColumnNames() const { return m_columnNames; }

protected:
    bool init(bool create, dvrAbortChecker* abortChecker) override;
    bool doExecuteQuery(dvrDBQuery* query) override;

private:
    // A counting semaphore with a maximum count of 1: posts while it is at 1 are dropped.
    class WakeUp {
    public:
        void post();
        // True when a post was taken within the time.
        bool wait(int milliseconds);
        void tryTake();

    private:
        std::mutex m_lock;
        std::condition_variable m_changed;
        bool m_posted = false;
    };

    dvr::UString requestText(dvrDBOperation* operation) const;
    void deliverRows(dvrDBOperation* operation, dvrRemoteReplyChunk const& chunk);
    // Drains queued chunks into processReply while the operation is not finished.
    void drainReplies(dvrDBOperation* operation);
    bool isLinkActive(unsigned id);

    std::vector<std::string> m_columnNames;
    std::vector<char const*> m_columnPointers;
    dvrSharedObject<dvrResponseHandler> m_handler;
    std::recursive_mutex m_mutex; // guards m_link and every call into it
    dvrRemoteSqlLink* m_link;     // null once the link's device is gone
    dvrNotifier* const m_deviceNotifier;   // compared only
    dvrNotifier* const m_settingsNotifier; // compared only
    WakeUp m_semaphore;
    DatabaseType const m_type;
    std::atomic<unsigned> m_reqId{0};
    std::atomic<bool> m_interrupted{false};
    dvr::UString m_posServerId;
    std::recursive_mutex m_operationMutex;
};

// The response handler of a remote SQL connection: the link's I/O thread copies each reply chunk once
// into the write buffer and queues it; the waiting thread exchanges the write pair (buffer and queue)
// with its read pair and parses from there, so the link never waits for row callbacks. Forgets its owner
// when the owner raises DVR_NOTIFY_DESTROYED and drops later chunks. Held by the connection and by the
// link's request table.
template <> class dvrResponseHandlerAdapter<dvrDB_sql_remote> : public dvrResponseHandler, public dvrObserver {
public:
    using NotifyCallback = void (dvrDB_sql_remote::*)();

    // A chunk of more bytes than this is not stored: it ends the request with DB_TOOBIG.
    static constexpr unsigned MAX_CHUNK = 256u << 20;

    struct ResponseData {
        unsigned id = 0;
        std::size_t offset = 0;
        unsigned length = 0;
        bool tooLarge = false;
    };

    dvrResponseHandlerAdapter(dvrDB_sql_remote* receiver, NotifyCallback notify);
    ~dvrResponseHandlerAdapter() override;

    // Room for length bytes after the chunks already queued; takes the buffer lock, which the following
    // dataReceived releases. Null, without the lock, for a chunk beyond MAX_CHUNK.
    void* getBuffer(unsigned length, unsigned id) override;
    // Queues the chunk and wakes the owner. A chunk that was refused room is queued as too large; one
    // that got no room because it is empty is queued empty.
    void dataReceived(void* data, unsigned length, unsigned id) override;

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

    // Waiting thread only. The first chunk of the read queue whose bytes are in the read buffer,
    // exchanging the pairs when the read queue is empty; false when nothing is queued.
    bool nextChunk(ResponseData& chunk);
    char const* readData(ResponseData const& chunk) const { return m_read.bytes.data() + chunk.offset; }
    void popChunk() { m_read.queue.pop_front(); }
    // Drops the chunks of the read queue (left from an earlier request).
    void clearReadQueue() { m_read.queue.clear(); }

private:
    struct Pair {
        std::vector<char> bytes; // capacity; `used` of them hold chunks
        std::size_t used = 0;
        std::deque<ResponseData> queue;
    };

    std::shared_mutex m_receiverMutex;
    dvrDB_sql_remote* m_receiver; // guarded by m_receiverMutex; not owned
    dvrNotifier* const m_receiverNotifier;
    NotifyCallback const m_notifyCallback;
    std::mutex m_bufferMutex; // guards m_write and the exchange; held from getBuffer to dataReceived
    Pair m_write;
    Pair m_read;
    // Link thread only, between getBuffer and dataReceived: whether the lock is held, the room given.
    bool m_held = false;
    bool m_refused = false;
    unsigned m_room = 0;
};
