// The remote SQL connection: sending requests over a recorder link, waiting for and reading the reply
// chunks, and the handler that queues them.
#include "database/db_sql_remote.h"

#include "database/db_query.h"
#include "database/db_transaction.h"
#include "database/remote_reply_chunk.h"
#include "database/remote_sql_link.h"
#include "runtime/notify_flag.h"

#include <wx/debug.h>
#include <wx/log.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <utility>

namespace {

// Runs SQL over a recorder link and makes the calling thread wait for the answer. The caller
// registers and sends a request, then sleeps on m_semaphore; the link writes reply chunks into the
// handler's write buffer through getBuffer and dataReceived, and receiveReply wakes the caller,
// which parses the chunks and delivers the rows itself. One operation runs at a time under
// m_operationMutex, while m_mutex guards m_link, which becomes null when the device is destroyed.
// A lost link or an interrupt ends the wait early.
constexpr int CONNECTED_STATE = 4;
// Upper bound of one sleep: even if nothing posts, the waiting loop checks once a second whether
// the link still knows the request.
constexpr int WAIT_MS = 1000;
constexpr char emptyName[] = "";

} // namespace

dvrDB_sql_remote::dvrDB_sql_remote(dvrRemoteSqlLink* link, DatabaseType type)
    : m_link(link), m_deviceNotifier(link != nullptr ? &link->getDeviceNotifier() : nullptr),
      m_settingsNotifier(link != nullptr ? &link->getSettingsNotifier() : nullptr), m_type(type)
{
    if (m_deviceNotifier != nullptr)
        m_deviceNotifier->addObserver(this, DVR_NOTIFY_DESTROYED);
    if (m_settingsNotifier != nullptr)
        m_settingsNotifier->addObserver(this, DVR_NOTIFY_SETTING_CHANGE);
    m_handler = dvrSharedObject<dvrResponseHandler>(
        new dvrResponseHandlerAdapter<dvrDB_sql_remote>(this, &dvrDB_sql_remote::receiveReply));
}

dvrDB_sql_remote::~dvrDB_sql_remote()
{
    detachNotifiers();
    // Makes the handler drop its pointer to this connection, so a chunk that arrives later is
    // discarded instead of reaching a destroyed object.
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
}

dvrDBPurpose dvrDB_sql_remote::getPurpose() const
{
    return m_type == PointOfSaleDatabase ? dvrDBPurpose::Pos : dvrDBPurpose::BackupIndex;
}

// Succeeds even without a link; a missing link shows only when a statement is sent, as
// DB_CANTOPEN.
bool dvrDB_sql_remote::init(bool, dvrAbortChecker*)
{
    return true;
}

bool dvrDB_sql_remote::doExecuteQuery(dvrDBQuery* query)
{
    return doExecuteOperation(query);
}

bool dvrDB_sql_remote::executeTransaction(dvrDBTransaction& transaction)
{
    // A transaction object run again waits for its new reply, not for the finished flag of the last.
    transaction.setFinished(false);
    return doExecuteOperation(&transaction);
}

void dvrDB_sql_remote::interrupt()
{
    // The flag is set before the post, so the thread woken by it finds the reason.
    m_interrupted = true;
    m_semaphore.post();
}

bool dvrDB_sql_remote::doExecuteOperation(dvrDBOperation* operation)
{
    // The request id, the read queue and the column names serve a single operation, so a second
    // caller waits here until the first has its outcome.
    std::lock_guard const lock(m_operationMutex);
    m_interrupted = false;
    if (unsigned const id = sendOperation(operation); id != 0)
        waitOperationFinish(operation, id);
    auto const code = operation->getErrorCode();
    return code == dvrDBOperation::DB_OK || code == dvrDBOperation::DB_ABORT;
}

dvr::UString dvrDB_sql_remote::requestText(dvrDBOperation* operation) const
{
    if (auto const* query = dynamic_cast<dvrDBQuery*>(operation)) {
        // With the server id 12, the query "SELECT 1" goes out as "sqlpos 12 SELECT 1"; for the
        // other database types it is "sql SELECT 1".
        std::string text = m_type == PointOfSaleDatabase ? "sqlpos " + m_posServerId.getUTF8() + " " : "sql ";
        text += query->getQueryText().getUTF8();
        return dvr::UString::fromUTF8(std::move(text));
    }
    if (auto const* transaction = dynamic_cast<dvrDBTransaction*>(operation); transaction && !transaction->empty()) {
        // Statements go as they are: a line break inside one reaches the remote side as a boundary.
        // Bound rows go as one statement per row with their values written in.
        std::string text = "sqltransaction ";
        bool first = true;
        for (std::size_t i = 0; i < transaction->size(); ++i) {
            for (dvr::UString const& statement : transaction->literalStatements(i)) {
                // The flag outlives both loops, so the break stands between any two statements,
                // also those of different entries, and none follows the last: A and B give
                // "sqltransaction A\r\nB".
                if (!first)
                    text += "\r\n";
                text += statement.getUTF8();
                first = false;
            }
        }
        return dvr::UString::fromUTF8(std::move(text));
    }
    return {};
}

unsigned dvrDB_sql_remote::sendOperation(dvrDBOperation* operation)
{
    auto& adapter = static_cast<dvrResponseHandlerAdapter<dvrDB_sql_remote>&>(*m_handler);
    adapter.clearReadQueue();
    dvr::UString const text = operation != nullptr ? requestText(operation) : dvr::UString();
    unsigned id = 0;
    {
        std::lock_guard const lock(m_mutex);
        if (m_link != nullptr && !text.empty())
            id = m_link->processRequest(m_handler, text, -1, false, true, false);
    }
    if (id == 0) {
        if (operation != nullptr)
            operation->setError(dvrDBOperation::DB_CANTOPEN, dvr::US("Failed to send SQL query to remote host"));
        return 0;
    }
    wxASSERT_MSG(m_reqId == 0, "m_reqId == 0");
    m_reqId = id;
    std::lock_guard const lock(m_mutex);
    if (m_link != nullptr) {
        // Discards a wake-up left over from an earlier request; done after sendRequest, this could
        // swallow the post of a quick reply. An interrupt whose post is lost here still counts,
        // because its flag stays set until the next wait returns.
        m_semaphore.tryTake();
        m_link->sendRequest(id);
    }
    return id;
}

void dvrDB_sql_remote::waitOperationFinish(dvrDBOperation* operation, unsigned id)
{
    while (!operation->isFinished()) {
        m_semaphore.wait(WAIT_MS);
        if (m_interrupted.exchange(false)) {
            operationDone(operation, dvrDBOperation::DB_INTERRUPT, {});
            break;
        }
        // Drained before the link is asked, so a reply that is already queued is delivered even if
        // the link has meanwhile dropped the request.
        drainReplies(operation);
        if (operation->isFinished())
            break;
        if (isLinkActive(id))
            continue;
        if (!operation->isFinished()) {
            wxLogDebug("Failed to receive reply for remote SQL query");
            // Removed from the link's table as well: left there, it would be sent again after the
            // next login for nobody.
            {
                std::lock_guard const lock(m_mutex);
                if (m_link != nullptr)
                    m_link->deleteRequests(id);
            }
            m_reqId = 0;
            // The request ended without a final reply: only the code changes, and the operation
            // keeps the text it had.
            operation->setError(dvrDBOperation::DB_BUSY, operation->getErrorText());
            operation->setFinished(true);
        }
        break;
    }
    // Zero again on every way out of the loop, as sendOperation asserts before it stores a new id.
    m_reqId = 0;
}

bool dvrDB_sql_remote::isLinkActive(unsigned id)
{
    std::lock_guard const lock(m_mutex);
    return m_link != nullptr && m_link->isRequestActive(id);
}

void dvrDB_sql_remote::drainReplies(dvrDBOperation* operation)
{
    auto& adapter = static_cast<dvrResponseHandlerAdapter<dvrDB_sql_remote>&>(*m_handler);
    dvrResponseHandlerAdapter<dvrDB_sql_remote>::ResponseData chunk;
    while (!operation->isFinished() && adapter.nextChunk(chunk)) {
        // A late chunk of an earlier request fails this test and is merely popped, so its rows
        // never reach the current operation.
        if (chunk.id == m_reqId) {
            if (chunk.tooLarge)
                operationDone(operation, dvrDBOperation::DB_TOOBIG, dvr::US("Remote reply chunk too large"));
            else
                processReply(operation, adapter.readData(chunk), chunk.length);
        }
        adapter.popChunk();
        // Only reads the flag. While the request is still active, the waiting loop takes it on its
        // next round and ends the operation with DB_INTERRUPT.
        if (m_interrupted)
            break;
    }
}

void dvrDB_sql_remote::processReply(dvrDBOperation* operation, char const* data, unsigned length)
{
    dvrRemoteReplyChunk const chunk = dvrRemoteReplyChunk::parse(data, length);
    switch (chunk.kind) {
    case dvrRemoteReplyChunk::Kind::Done:
        operationDone(operation, dvrDBOperation::DB_OK, {});
        break;
    case dvrRemoteReplyChunk::Kind::Error:
        operationDone(operation, chunk.errorCode, chunk.errorText);
        break;
    // Rows leave the operation open; more chunks may follow until one says Done or Error.
    case dvrRemoteReplyChunk::Kind::Rows:
        deliverRows(operation, chunk);
        break;
    case dvrRemoteReplyChunk::Kind::Malformed:
        break;
    }
}

void dvrDB_sql_remote::deliverRows(dvrDBOperation* operation, dvrRemoteReplyChunk const& chunk)
{
    auto* const query = dynamic_cast<dvrDBQuery*>(operation);
    if (query == nullptr)
        return;
    std::size_t row = 0;
    // The reply's first chunk carries the column names as its row 0: with three rows, rows 1 and 2
    // are data. A later chunk, say with first 3, holds data from its row 0 on and uses the names
    // kept in m_columnNames.
    if (chunk.first == 0 && chunk.rowCount() > 0) {
        m_columnNames.assign(chunk.row(0), chunk.row(0) + chunk.columns);
        row = 1;
    } else if (m_columnNames.size() != chunk.columns) {
        // Names kept from an earlier reply do not fit these rows: the callback would read past them.
        m_columnNames.assign(chunk.columns, std::string());
    }
    // Rebuilt for each chunk, because the pointers refer to strings in m_columnNames that may just
    // have been replaced.
    m_columnPointers.clear();
    for (std::string const& name : m_columnNames)
        m_columnPointers.push_back(name.empty() ? emptyName : name.c_str());

    bool aborted = false;
    for (; row < chunk.rowCount() && !operation->isFinished(); ++row) {
        if (query->rowCallback(chunk.columns, m_columnPointers.data(), chunk.row(row)) != 0)
            aborted = true;
    }
    // A callback can also end the run by marking the query finished itself; that counts as DB_OK.
    // Either way operationDone withdraws the request from the link.
    if (aborted)
        operationDone(operation, dvrDBOperation::DB_ABORT, {});
    else if (operation->isFinished())
        operationDone(operation, dvrDBOperation::DB_OK, {});
}

void dvrDB_sql_remote::operationDone(dvrDBOperation* operation, int code, dvr::UString const& text)
{
    {
        std::lock_guard const lock(m_mutex);
        if (m_link != nullptr && m_reqId != 0)
            m_link->deleteRequests(m_reqId);
    }
    if (operation != nullptr) {
        operation->setFinished(true);
        operation->setError(static_cast<dvrDBOperation::ErrorCode>(code), text);
    }
    m_reqId = 0;
}

// Runs on the thread that delivers the data and does no more than wake the waiter, so parsing and
// row callbacks stay on the thread that started the query.
void dvrDB_sql_remote::receiveReply()
{
    m_semaphore.post();
}

void dvrDB_sql_remote::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag)
{
    if (flag == DVR_NOTIFY_DESTROYED && notifier == m_deviceNotifier) {
        {
            std::lock_guard const lock(m_mutex);
            // Cleared before the interrupt, so the woken thread and later requests find no link
            // instead of a destroyed one.
            m_link = nullptr;
        }
        interrupt();
    } else if (flag == DVR_NOTIFY_SETTING_CHANGE && notifier == m_settingsNotifier) {
        bool connected = false;
        {
            std::lock_guard const lock(m_mutex);
            connected = m_link != nullptr && m_link->getConnectionState() == CONNECTED_STATE;
        }
        // Other setting changes arrive here too; only the loss of the connected state ends the
        // wait.
        if (!connected)
            interrupt();
    }
}

// Posts are not counted: several before one wait wake it once, which is why drainReplies goes on
// until no chunk is left.
void dvrDB_sql_remote::WakeUp::post()
{
    {
        std::lock_guard const lock(m_lock);
        m_posted = true;
    }
    m_changed.notify_one();
}

bool dvrDB_sql_remote::WakeUp::wait(int milliseconds)
{
    std::unique_lock lock(m_lock);
    // The predicate makes a post that came before the wait return at once and ignores spurious
    // wake-ups; false means the time ran out.
    bool const posted = m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_posted; });
    m_posted = false;
    return posted;
}

void dvrDB_sql_remote::WakeUp::tryTake()
{
    std::lock_guard const lock(m_lock);
    m_posted = false;
}

// The handler.

dvrResponseHandlerAdapter<dvrDB_sql_remote>::dvrResponseHandlerAdapter(dvrDB_sql_remote* receiver,
                                                                        NotifyCallback notify)
    : m_receiver(receiver), m_receiverNotifier(receiver), m_notifyCallback(notify)
{
    m_write.bytes.resize(1024);
    m_read.bytes.resize(1024);
    if (m_receiverNotifier != nullptr)
        m_receiverNotifier->addObserver(this, DVR_NOTIFY_DESTROYED);
}

dvrResponseHandlerAdapter<dvrDB_sql_remote>::~dvrResponseHandlerAdapter()
{
    detachNotifiers();
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
}

void* dvrResponseHandlerAdapter<dvrDB_sql_remote>::getBuffer(unsigned length, unsigned)
{
    if (length > MAX_CHUNK + 1) {
        // Refused without taking the buffer mutex; the flag lets dataReceived queue a tooLarge
        // chunk, which ends the operation with DB_TOOBIG.
        m_refused = true;
        return nullptr;
    }
    // Stays locked after the return until the matching dataReceived unlocks it. Otherwise
    // nextChunk could swap the buffers, or a resize move them, while the link is writing.
    m_bufferMutex.lock();
    m_held = true;
    m_room = length;
    std::size_t const needed = m_write.used + length;
    // Grows to a power of two: with 900 bytes used and 300 asked for, 1200 are needed and the
    // buffer becomes 2048.
    if (m_write.bytes.size() < needed)
        m_write.bytes.resize(std::bit_ceil(needed));
    return m_write.bytes.data() + m_write.used;
}

void dvrResponseHandlerAdapter<dvrDB_sql_remote>::dataReceived(void*, unsigned length, unsigned id)
{
    // Held through the callback at the end, so the receiver cannot be cleared while its method
    // runs.
    std::shared_lock const receiver(m_receiverMutex);
    bool const held = std::exchange(m_held, false);
    bool const refused = std::exchange(m_refused, false);
    if (!held)
        m_bufferMutex.lock();
    if (m_receiver == nullptr) {
        m_bufferMutex.unlock();
        return;
    }
    ResponseData chunk;
    chunk.id = id;
    chunk.offset = m_write.used;
    // Bytes reported without a buffer to hold them are marked like a refused chunk; an empty
    // report without a buffer is queued as a chunk of length 0.
    if (refused || (!held && length != 0))
        chunk.tooLarge = true;
    else if (held)
        chunk.length = std::min(length, m_room);
    // Advances by what was received, not by what was reserved: a chunk of 250 bytes at offset 900
    // puts the next one at 1150.
    m_write.used += chunk.length;
    m_write.queue.push_back(chunk);
    // Unlocked before the callback, so the thread it wakes can swap the buffers without waiting
    // for this one.
    m_bufferMutex.unlock();
    (m_receiver->*m_notifyCallback)();
}

void dvrResponseHandlerAdapter<dvrDB_sql_remote>::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag)
{
    if (flag != DVR_NOTIFY_DESTROYED || notifier != m_receiverNotifier)
        return;
    // Waits for a delivery in progress to leave the receiver; later ones find null and drop their
    // data.
    std::unique_lock const lock(m_receiverMutex);
    m_receiver = nullptr;
}

bool dvrResponseHandlerAdapter<dvrDB_sql_remote>::nextChunk(ResponseData& chunk)
{
    // The buffers are swapped only once all read chunks are popped, so the link fills one while
    // the waiting thread reads the other, and the lock is needed just for the swap.
    if (m_read.queue.empty()) {
        std::lock_guard const lock(m_bufferMutex);
        std::swap(m_read, m_write);
        // Resets the fill mark but keeps the bytes allocated, so the drained buffer is reused for
        // the next replies.
        m_write.used = 0;
        m_write.queue.clear();
    }
    if (m_read.queue.empty())
        return false;
    chunk = m_read.queue.front();
    return chunk.offset + chunk.length <= m_read.used;
}
