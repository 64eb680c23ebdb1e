// dvrServerThread: one accepted recorder protocol connection, with its request list and scheduling,
// and the scheduler tasks (dvrServerTask, dvrServerRequestTask) that run its requests.
#pragma once

#include "playback/view.h"
#include "runtime/login_state.h"
#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "runtime/task.h"
#include "server/backup_transfer.h"
#include "server/server_request.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"
#include "tools/camera_id.h"
#include "users/user.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

class dvrBufferedReader;
class dvrCamera;
class dvrCamera_server;
class dvrCamera_viewer;
class dvrDB_sql;
class dvrDevice_server;
class dvrIPAddress;
class dvrNetwork;
class dvrServerCameraPair;
class dvrServerQuery;
class dvrServerReceiverThread;
class dvrServerSenderThread;
class dvrServerThread;
class wxArrayString;
struct dvrSqlRequest;

// Connection work run on the core's task scheduler. It observes its connection for
// DVR_NOTIFY_DESTROYED and then forgets it, waiting for a run in progress (runs hold runLock), so a
// task that outlives its connection runs nothing. abort sets the aborted mark, which drops the
// response of the run in progress.
class dvrServerTask : public dvr::Task, public dvr::Abortable, public dvrObserver, public dvrAbortChecker {
public:
    dvrServerTask(dvrServerThread* thread, int priority);
    ~dvrServerTask() override;

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;
    void abort() override;
    bool checkForAbort() override;
    // Clears the aborted mark before a new run.
    void clearAbort();

protected:
    std::recursive_mutex runLock;
    dvrServerThread* thread = nullptr; // guarded by runLock
    std::atomic<bool> aborted{false};
};

// Runs one request of its connection; pooled by the connection and reused for later runs.
class dvrServerRequestTask : public dvrServerTask {
public:
    dvrServerRequestTask(dvrServerThread* thread, dvrSharedObject<dvrServerRequest> const& request, int priority);

    // Runs the request's process when the task has both a request and its connection, then lowers
    // the running counter the request's start raised.
    void execute() override;

    dvrSharedObject<dvrServerRequest> request;
};

// One accepted recorder protocol connection. The server device makes it over the accepted socket,
// starts it and later stops and destroys it; stop returns once every thread of the connection has
// ended.
//
// The loop sleeps while it has nothing to do. A new request, the end of a run, a deleted request, the
// end of the connection and a new frame in a camera ring that a live request watches wake it
// (wakeUp); a request repeating at a positive interval wakes it at its due time. A request repeating
// without a pause is run only when it has something new (dvrServerRequest::readiness); one that
// cannot tell is run at most once per millisecond, as is every request while one of its runs waits for
// the scheduler to take it.
//
// Threads: the connection thread runs the loop (due checks, dispatch, clear-up); the receiver thread
// reads lines and runs the command handlers (handleMessage); the sender thread writes response frames;
// scheduler workers run the requests and report the end of each run. Lock order, outer first:
// requestLock → counterLock; requestLock → taskLock → the lock of a task's request handle; a task's
// runLock → counterLock. Every write to the socket happens under sendLock.
class dvrServerThread : public dvrObserver, public dvrNotifier, public dvrAbortChecker {
public:
    // A finished request waiting for the sender, with its weight in the send order.
    struct ProcessedTask {
        dvrSharedObject<dvrServerRequestTask> task;
        std::uint64_t weight = 1;
    };

    // The longest line a client may send: 1 048 573 bytes of text before its line end.
    static constexpr unsigned receiveBufferSize = 1048576;
    // The largest request text a "request" line may announce, in bytes; a larger (or negative) count
    // ends the connection.
    static constexpr std::int64_t maxRequestBytes = 16 * 1024 * 1024;
    // What a client may have its connection hold; before a login far less than after. A request
    // beyond the count or the text bytes ends the connection, as does a longer request text before
    // login. Before login, a request that repeats does so at most once per minIntervalBeforeLoginMs.
    // While the responses waiting for the sender hold more than the queued bytes, no further run
    // starts: a client that does not read cannot make the server hold more.
    struct Limits {
        std::size_t requests;
        std::size_t requestTextBytes;
        std::size_t heldTextBytes;
        std::size_t queuedResponseBytes;
    };
    static constexpr Limits limitsBeforeLogin{16, 16 * 1024, 64 * 1024, 1024 * 1024};
    static constexpr Limits limitsLoggedIn{4096, maxRequestBytes, 64 * 1024 * 1024, 32 * 1024 * 1024};
    static constexpr std::int32_t minIntervalBeforeLoginMs = 1000;
    // The runs of one connection handed to the scheduler and not yet ended, at most; the scheduler
    // has fewer workers, so this costs no parallelism, and it keeps the runs that end after the
    // response bound is reached few.
    static constexpr std::size_t maxRunsInFlight = 8;

    // Builds the record and starts the sender and then the receiver; the connection loop starts with
    // start. server may be null (no device: policy 0, no TLS credentials).
    dvrServerThread(dvrDevice_server* server, dvrSharedObject<dvrNetwork> const& network);
    // Stops the threads when stop was not called, then releases the connection's state.
    ~dvrServerThread() override;
    dvrServerThread(dvrServerThread const&) = delete;
    dvrServerThread& operator=(dvrServerThread const&) = delete;

    // Starts the connection loop; false when the thread cannot be created.
    bool start();
    // Ends the connection: aborts the running requests (their tasks and their own abort flags, so a
    // slow request returns early), closes the socket, and waits for the loop, the receiver and the
    // sender to end and for every running request. Owner's thread; calling it again does nothing.
    void stop();

    // True while the loop has not ended.
    bool IsAlive() const;
    // The stop request, an empty network or a bad socket.
    bool checkForAbort() override;

    // Dispatches one command line (see the command table in server_commands.cpp); the result is
    // above 0 to keep the connection. Receiver thread.
    int handleMessage(dvr::UString const& line, dvrAbortChecker* abort);

    // The words of the line (separated by runs of spaces, tabs, CRs and LFs), padded with empty
    // words to at least 10 entries.
    static void splitToParams(wxString const& line, wxArrayString& params);

    dvr::UString const& getConnectionName() const { return connectionName; }
    std::optional<dvrIPAddress> getRemoteAddress() const;
    // The last time data arrived or a response frame was started (monotonic ms, serverNowMs).
    std::int64_t getActivityTime() const;
    void touchActivity();
    // Makes the connection loop look at its requests again at once. Any thread.
    void wakeUp();
    // Wakes the connection loop at every emission of the signal, until the connection ends; watching
    // a signal twice wakes once. Request runs.
    void watchFrames(dvr::Signal<>& newFrames);

    // The ids of every request the connection holds, running, waiting or queued for sending.
    void listActiveRequestIds(std::set<unsigned>& ids);

    // The user of the connection, shared by every thread and task that copied its login state. A
    // logout passes an empty handle. Logs the change at message level.
    void setUser(dvrWeakSharedObject<dvr::LoginUser> const& user);
    bool hasUser() const;
    // Whether the connection is open without a user and has been since cutoffMs or earlier (server
    // clock): since it was accepted, or since its user was logged out.
    bool waitedForLoginSince(std::int64_t cutoffMs) const;
    // The host of the peer's address; "unknown" once the socket is gone.
    std::string peerHost() const;
    // The kinds of the client's input that the connection refuses. Each kind is logged the first time
    // only, so a client that repeats it cannot fill the log.
    enum class Refusal : unsigned { Request = 1, Command = 2, Text = 4, Login = 8 };
    // True the first time only for the kind. Any thread.
    bool firstRefusal(Refusal kind)
    {
        auto const bit = static_cast<unsigned>(kind);
        return (refusalsLogged.fetch_or(bit) & bit) == 0;
    }

    // A key-login challenge sent on this connection: its text, the key text the client presented and
    // the user the key was granted for; issuedMs is its time on the server clock (serverNowMs).
    struct Challenge {
        Challenge(dvr::UString challengeText, std::string publicKey, dvrSharedObject<dvrUser> const& user);
        dvr::UString challengeText;
        std::string publicKey;
        dvrWeakSharedObject<dvrUser> user;
        std::int64_t issuedMs = 0;
    };
    // Logs the connection in as user (out for an empty handle), records "Logged in" or "Logged out"
    // from a client for the account, and keeps a temporary (key-only) user alive while it is the
    // connection's user. Logging out a connection nobody is logged in on records nothing.
    void setUser(dvrSharedObject<dvrUser> const& user);
    // The logged-in account; empty when nobody is logged in or the account is gone.
    dvrSharedObject<dvrUser> getUser() const;
    // The server device the connection came through; null for a connection without one.
    dvrDevice_server* getServer() const { return server; }
    // Replaces the connection's challenge (one at a time).
    void setChallenge(Challenge const& challenge);
    // Takes the challenge out: a challenge is answered once. None when none was sent, or when it is
    // older than maxAgeMs on the server clock.
    std::optional<Challenge> takeChallenge(std::int64_t maxAgeMs);

    // Prepares a transfer of the camera's recorded frames from start to end (whole seconds since
    // 1970, both included) and makes it the connection's current one; an empty handle, with the
    // previous transfer kept, when the recording index cannot be opened. Task thread of a request.
    dvrSharedObject<dvrBackupTransfer> initBackupTransfer(dvrCamera* camera, long start, long end,
                                                          unsigned int requestId);
    dvrSharedObject<dvrBackupTransfer> getBackupTransfer() const;

    dvr::LoginState const& getLoginState() const { return loginState; }

    // A copy of the socket handle (empty once released).
    dvrSharedObject<dvrNetwork> getNetwork() const;
    // Sends a reply line under sendLock; false when the socket refused it.
    bool sendReply(std::string const& text);
    bool isEncrypted() const { return encrypted.load(); }
    // The connection ends at the next pass of each of its threads.
    void setQuit();
    bool quitRequested() const { return quitFlag.load(); }

    // Recompression settings of the live video requests.
    void setKeyframeRate(int rate) { keyframeRate.store(rate); }
    void setQuality(int value) { quality.store(value); }
    int getKeyframeRate() const { return keyframeRate.load(); }
    int getQuality() const { return quality.load(); }

    // The connection's playback view and playback cameras (server_view.cpp). The view is made on the
    // first call of getView and then shows every camera of the camera list. requireViewer answers the
    // playback camera of one recorded camera (device and channel of its recordings), made on first
    // need from the local store and kept for the connection's lifetime. selectCameras makes the view
    // show exactly those recorded cameras (every camera of the list for an empty set) and clears the
    // buffered output; resetBuffers makes every buffering request drop its buffered output. Receiver
    // thread and request tasks.
    // The playback cameras by recorded camera; each entry holds a dvrCamera_viewer.
    using ViewerMap = std::map<dvrCameraID, dvrSharedObject<dvrViewCamera>>;
    dvrSharedObject<dvrView> getView();
    dvrSharedObject<dvrCamera_viewer> requireViewer(std::int32_t device, std::int32_t channel);
    void selectCameras(dvrSharedObject<dvrView> const& shown, std::set<dvrCameraID> ids);
    void resetBuffers();
    // The default codec type to which video is encoded again for this client.
    void setServerCodec(std::int32_t type) { serverCodec.store(type); }

    // The serial number the client gave with "identifyclient"; none until then.
    std::optional<dvr::UString> getClientSerNr() const;
    // The codec type ("setcodec") that live video is recompressed to; 0 (MPEG-4) at start.
    std::int32_t getServerCodec() const { return serverCodec.load(); }

    // The sender takes the smallest-key entry of the send queue and, once it is written (or
    // dropped), hands it back; both under taskLock. Sender thread.
    std::optional<ProcessedTask> firstToSend();
    void sendDone();

    // SQL streams (server_sql.cpp). startSendingSqlResponses adds the query's stream, whose frames go
    // out under the request id, and wakes the sender; call it before the query runs. Any thread.
    void startSendingSqlResponses(dvrSharedObject<dvrDB_sql> const& database,
                                  dvrSharedObject<dvrServerQuery> const& query, std::uint32_t id);
    // Writes what the streams collected, in "response" frames: a batch of rows, or once a statement
    // has finished and its rows are out, "done" or "error CODE TEXT", which ends the stream. After a
    // stream's first batch, a running statement's rows go out at most every 100 ms. buffer is
    // the caller's own and changes hands with the queries' collected bytes. Answers the bytes written;
    // a failed write ends the pass. Sender thread.
    std::size_t sendSqlResponses(std::string& buffer, dvrAbortChecker* abortChecker);
    // Interrupts the statements of the streams under the id (none: every stream). Any thread.
    void interruptSql(std::optional<std::uint32_t> id);
    bool hasSqlStreams();
    void wakeSender();

    // Camera and object lists (server_lists.cpp); request threads, several at a time.
    using CameraList = std::vector<dvrSharedObject<dvrServerCameraPair>>;
    // Writes the camera list text into out (replacing it) and makes the listed cameras the
    // connection's camera list, whose positions later requests name cameras by. Listed are the
    // cameras the logged-in user has the rights for, except those received from another recorder
    // (none without a user: the text "0\r\n"). Each camera's settings go without any secret. An abort
    // ends the walk early, leaving fewer records than the count line says. Answers out's length.
    std::size_t getCameraList(std::string& out, bool withRecordIds, dvrAbortChecker* checker);
    // Writes the object list text for the query "t=TYPE" or "t=all" into out (replacing it), without
    // objects mirrored from another recorder and without any secret setting; answers out's length.
    // A query of another form leaves out untouched and answers 0.
    std::size_t getObjectList(std::string& out, std::string const& query);
    // The camera at that position of the last camera list, found again by its name; empty when the
    // position is outside the list or the camera has gone.
    dvrSharedObject<dvrCamera> getLocalCam(unsigned index);
    // The wrapper through which the video requests stream the camera at that position of the last
    // camera list: the live camera, or (recording) the playback camera of the connection's view for
    // the camera's recordings, which makes the view when there is none. Empty when the position is
    // outside the list or the camera has gone.
    dvrSharedObject<dvrCamera_server> getServerCam(unsigned index, bool recording);

    // Reports the end of a task's run (DVR_NOTIFY_TASK_DONE), on the worker thread.
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

private:
    friend class dvrServerRequestTask;
    friend class dvrServerReceiverThread;
    friend class dvrServerSenderThread;

    // What one pass of the loop leaves for the next: how long it may sleep.
    struct NextPass {
        // A request whose runs are paced, or a task the loop must look at again: 1 ms.
        bool poll = false;
        // A request was made ready to run again: no sleep.
        bool again = false;
        // The earliest due time of a waiting request (serverNowMs).
        std::optional<std::int64_t> due;
        // The responses waiting for the sender hold too many bytes, or maxRunsInFlight runs have not
        // ended: no run starts in this pass.
        bool sendBacklog = false;
    };

    // The connection loop.
    void Entry();
    void clearFinishedRequests();
    void processRequestIfDue(dvrSharedObject<dvrServerRequest>& request, NextPass& next);
    // False when the scheduler refused the run; the request then waits for the next pass.
    bool processRequest(dvrSharedObject<dvrServerRequest>& request);
    void clearUpFinishedTasks(NextPass& next);
    // Sleeps as next allows, until a wake-up or the connection's end.
    void waitForWork(NextPass const& next);
    // Raises the running counter of the request's kind when it is below its limit; false when the
    // request must wait.
    bool startCounting(dvrServerRequest const& request);
    void stopCounting(dvrServerRequest const& request);
    void queueResponse(dvrServerRequestTask* done);
    // The limits that apply now: with or without a user.
    Limits const& limits() const { return hasUser() ? limitsLoggedIn : limitsBeforeLogin; }
    // Checks the bounds of a new request against the requests held now; false (logged) when the
    // connection must end. Receiver thread.
    bool mayHoldAnother(std::size_t textBytes);

    // The command handlers; each returns above 0 to keep the connection.
    int handleEncrypt();
    int handlePing();
    int handleQuit();
    int handleRequest(wxArrayString const& params, dvrAbortChecker* abort);
    int handleDelRequest(wxArrayString const& params);
    int handleLogout();
    int encryptionPolicy() const;

    // The session and control commands (server_session_commands.cpp); each keeps the connection
    // unless it says otherwise.
    int handleIdentifyClient();
    int handleEntityTransaction();
    int handleAlterEntity();
    int handleConsole();
    int handleSetCodec(wxArrayString const& params);
    int handleSetDout(wxArrayString const& params);
    int handleSpeakAudio(wxArrayString const& params);
    int handleLogUserAction(wxArrayString const& params);
    int handleSwitchRoles(wxArrayString const& params);
    // A command the user lacks a right for: does nothing, logs the first such refusal of the
    // connection, and keeps the connection.
    int refuseCommand(char const* word);
    // The playback view commands (server_view.cpp); each keeps the connection unless a camera of
    // the list it walks has gone.
    int handleSeekTo(wxArrayString const& params);
    int handleSeekNext(wxArrayString const& params);
    int handleSetSpeed(wxArrayString const& params);
    int handleClearBuffer();
    int handleEnableMask(wxArrayString const& params);
    int handleDisableMask();
    int handleSelectCameras(wxArrayString const& params);
    // A copy of the camera list handle (may be empty).
    dvrSharedObject<CameraList const> listedCameras();

    // The bytes of the line being handled from the byte after the command word and one separator;
    // none when the line ends before that.
    std::optional<std::string> parameterText(std::size_t wordLength) const;
    // Applies entity rows from the client, marked as coming from its serial number.
    void applyEntityRows(std::string const& rows);
    // Removes the entities mirrored from the client's recorder, once the connection has ended.
    void removeClientEntities();

    std::recursive_mutex sendLock;
    dvr::UString const connectionName;
    mutable std::mutex networkLock;
    dvrSharedObject<dvrNetwork> network; // guarded by networkLock
    dvr::LoginState loginState;

    std::shared_mutex requestLock;
    std::list<dvrSharedObject<dvrServerRequest>> requestList; // guarded by requestLock

    mutable std::mutex activityLock;
    std::int64_t activityTime; // guarded by activityLock
    // Since when the connection has been without a user (serverNowMs).
    std::atomic<std::int64_t> loginWaitStart;
    std::atomic<unsigned> refusalsLogged{0}; // Refusal bits

    std::atomic<int> keyframeRate{25};
    std::atomic<int> quality{50};
    std::atomic<std::int32_t> serverCodec{0};

    mutable std::mutex sessionLock;
    std::optional<dvr::UString> clientSerial; // guarded by sessionLock
    // Set by the first login; the client's entities are removed at the end only after one.
    std::atomic<bool> everLoggedIn{false};
    // The receiver's read-ahead buffer while it runs: a handler that reads on past its line (a request
    // text, the start of a TLS handshake) takes its bytes from here first. Receiver thread only.
    dvrBufferedReader* lineReader = nullptr;
    // The line handleMessage is handling, and the entity transaction; receiver thread only.
    std::string messageText;
    std::int32_t entityTransactionLines = 0;
    std::string entityTransactionText;

    std::mutex counterLock;
    std::map<std::string, int> runningSqlByKey; // guarded by counterLock
    int runningReadframes = 0;                  // guarded by counterLock
    int runningMinutelist = 0;                  // guarded by counterLock

    std::atomic<bool> encrypted{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> quitFlag{false};
    std::atomic<bool> stopRequested{false};

    std::mutex wakeLock;
    std::condition_variable wakeCondition;
    bool wakePending = false; // guarded by wakeLock
    // Connected to the frame signals of the cameras that live requests watch.
    dvr::MemberSlot<dvrServerThread> frameSlot{this, &dvrServerThread::wakeUp};

    std::vector<char> requestTextBuffer = std::vector<char>(1024);

    std::mutex cameraListLock;
    dvrSharedObject<CameraList const> cameraList; // guarded by cameraListLock; replaced as a whole

    // Lock order: viewLock → viewerLock.
    std::mutex viewLock;
    dvrSharedObject<dvrView> view; // made under viewLock; copied under the handle's own lock
    // Held across a lookup in viewerMap and its replacement, so that one recorded camera never gets
    // two playback cameras.
    std::mutex viewerLock;
    dvrSharedObject<ViewerMap const> viewerMap; // replaced as a whole, never changed in place; empty at first

    // Held for short steps only, never while writing; taken before a query's buffer lock.
    std::mutex sqlLock;
    std::list<dvrSqlRequest> sqlList; // guarded by sqlLock

    std::mutex taskLock;
    std::deque<dvrSharedObject<dvrServerRequestTask>> idleTasks;      // guarded by taskLock
    std::list<dvrSharedObject<dvrServerRequestTask>> dispatchedList;  // guarded by taskLock
    std::list<dvrSharedObject<dvrServerRequestTask>> finishedList;    // guarded by taskLock
    std::map<std::uint64_t, ProcessedTask> sendQueue;                 // guarded by taskLock
    std::size_t queuedResponseBytes = 0;                              // guarded by taskLock

    dvrDevice_server* const server;

    mutable std::mutex challengeLock;
    std::optional<Challenge> challenge; // guarded by challengeLock
    dvrSharedObject<dvrUser> temporaryUser;
    mutable std::mutex transferLock;
    dvrSharedObject<dvrBackupTransfer> backupTransfer; // guarded by transferLock

    std::unique_ptr<dvrServerSenderThread> senderThread;
    std::unique_ptr<dvrServerReceiverThread> receiverThread;
    std::thread loopThread;
    bool stopped = false; // owner's thread only
};
