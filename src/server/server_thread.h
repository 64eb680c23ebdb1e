// dvrServerThread: one accepted recorder protocol connection: its loop, which schedules the runs of its
// requests, and its command handlers, over the member objects that hold its state.
#pragma once

#include "runtime/notifier.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"
#include "runtime/sized_thread.h"
#include "server/backup_transfer.h"
#include "server/connection_limits.h"
#include "server/connection_requests.h"
#include "server/connection_runs.h"
#include "server/connection_session.h"
#include "server/connection_socket.h"
#include "server/connection_sql_streams.h"
#include "server/connection_transfer.h"
#include "server/connection_view.h"
#include "server/connection_waker.h"
#include "server/run_limits.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class dvrBufferedReader;
class dvrCamera;
class dvrCamera_server;
class dvrDevice_server;
class dvrLiveFanout;
class dvrServerReceiverThread;
class dvrServerSenderThread;
class wxArrayString;

// One accepted recorder protocol connection. The server device makes it over the accepted socket,
// starts it and later stops and destroys it; stop returns once every thread of the connection has
// ended.
//
// Threads: the connection thread runs the loop (due checks, dispatch, clear-up); the receiver thread
// reads lines and runs the command handlers (handleMessage); the sender thread writes response frames;
// scheduler workers run the requests and report the end of each run. The state lives in the member
// objects below, each with its own lock; the facade's methods forward to them. Lock order, outer
// first: the view's viewLock → the requests' requestLock → the run limits' counterLock and the runs'
// taskLock → the lock of a task's request handle; a task's runLock → counterLock. Every write to the
// socket happens under the socket's sendLock.
class dvrServerThread : public dvrObserver, public dvrNotifier, public dvrAbortChecker {
public:
    using ProcessedTask = dvrConnectionRuns::ProcessedTask;

    using Limits = dvrConnectionLimits;
    static constexpr unsigned receiveBufferSize = dvrConnectionLimits::receiveBufferSize;

    // Builds the record and starts the sender and then the receiver; the connection loop starts with
    // start. server may be null (no device: policy 0, no TLS credentials).
    // acceptedMs: when the socket was accepted (serverNowMs; none: now), from which its login wait counts.
    dvrServerThread(dvrDevice_server* server, dvrSharedObject<dvrNetwork> const& network,
                    std::optional<std::int64_t> acceptedMs = std::nullopt);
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

    bool IsAlive() const;          // true while the loop has not ended
    bool checkForAbort() override; // the stop request, an empty network or a bad socket

    // Dispatches one command line (see the command table in server_commands.cpp); the result is
    // above 0 to keep the connection. Receiver thread.
    int handleMessage(dvr::UString const& line, dvrAbortChecker* abort);

    // The words of the line (separated by runs of spaces, tabs, CRs and LFs), padded with empty
    // words to at least 10 entries.
    static void splitToParams(wxString const& line, wxArrayString& params);

    dvr::UString const& getConnectionName() const { return connectionName; }
    // The socket (see dvrConnectionSocket).
    std::optional<dvrIPAddress> getRemoteAddress() const;
    std::string peerHost() const { return socket.peerHost(); }
    std::int64_t getActivityTime() const { return socket.activityTime(); }
    void touchActivity() { socket.touchActivity(); }
    dvrSharedObject<dvrNetwork> getNetwork() const;
    bool sendReply(std::string const& text) { return socket.sendReply(text); }
    bool isEncrypted() const { return socket.isEncrypted(); }
    // Makes the connection loop look at its requests again at once, now or at every emission of the
    // signal until the connection ends (see dvrConnectionWaker). Any thread.
    void wakeUp() { waker.wakeUp(); }
    // Has the live frames of the ring whose signal this is written from the ring's one writer
    // (dvrLiveFanout) from its next frame on, until the connection ends; watching a ring twice
    // counts once. Any thread.
    void watchFrames(dvr::Signal<>& newFrames);
    // The pass a ring's writer makes for the connection at a new frame: when the loop is not in a pass
    // of its own, it runs the live streams that pass frames through and have something new, and
    // writes each response straight to the socket, without waiting for room, when nothing is queued
    // before it. Whatever it cannot finish so (the loop busy, an encrypted socket, a run held back by
    // its limit, a response behind others, the rest of a frame the socket had no room for) goes to the
    // loop or the sender, which do it as they always did. Never waits for the socket or the loop. The
    // writer's thread.
    void writeLiveFrames();

    // The ids of every request the connection holds, running, waiting or queued for sending.
    void listActiveRequestIds(std::set<unsigned>& ids);

    // The login state (see dvrConnectionSession).
    void setUser(dvrWeakSharedObject<dvr::LoginUser> const& user) { session.setUser(user); }
    void setUser(dvrSharedObject<dvrUser> const& user) { session.setUser(user); }
    bool hasUser() const { return session.hasUser(); }
    dvrSharedObject<dvrUser> getUser() const { return session.getUser(); }
    dvr::LoginState const& getLoginState() const { return session.loginState(); }
    // Whether the connection is open without a user and has been since cutoffMs or earlier.
    bool waitedForLoginSince(std::int64_t cutoffMs) const { return IsAlive() && session.withoutUserSince(cutoffMs); }
    using Refusal = dvrConnectionSession::Refusal;
    using Challenge = dvrConnectionSession::Challenge;
    // The rest of the session: refusals logged once, the key challenge, the client's own settings.
    dvrConnectionSession& connectionSession() { return session; }

    dvrDevice_server* getServer() const { return server; } // null for a connection without a device

    // The clip transfer the connection serves (see dvrConnectionTransfer).
    dvrConnectionTransfer& transfer() { return clipTransfer; }

    // The connection ends at the next pass of each of its threads.
    void setQuit();
    bool quitRequested() const { return quitFlag.load(); }

    // The playback view and the camera list (see dvrConnectionView).
    dvrSharedObject<dvrView> getView() { return view.getView(); }
    dvrSharedObject<dvrCamera_viewer> requireViewer(std::int32_t device, std::int32_t channel);
    void selectCameras(dvrSharedObject<dvrView> const& shown, std::set<dvrCameraID> ids)
    {
        view.selectCameras(shown, std::move(ids));
    }
    void resetBuffers() { view.resetBuffers(); }
    // The send queue (see dvrConnectionRuns); sendDone wakes the loop. Sender thread.
    std::optional<ProcessedTask> firstToSend() { return runs.firstToSend(); }
    void sendDone();

    // The SQL streams (see dvrConnectionSqlStreams); a request that adds one wakes the sender.
    dvrConnectionSqlStreams& sqlStreams() { return sql; }
    void wakeSender();

    // The camera list (see dvrConnectionView) and the object list (server_lists.cpp).
    using CameraList = dvrConnectionView::CameraList;
    std::size_t getCameraList(std::string& out, bool withRecordIds, dvrAbortChecker* checker)
    {
        return view.getCameraList(out, withRecordIds, checker, session.loginState());
    }
    dvrSharedObject<dvrCamera> getLocalCam(unsigned index);
    dvrSharedObject<dvrCamera_server> getServerCam(unsigned index, bool recording);
    // Writes the object list text for the query "t=TYPE" or "t=all" into out (replacing it), without
    // objects mirrored from another recorder and without any secret setting; answers out's length.
    // A query of another form leaves out untouched and answers 0.
    std::size_t getObjectList(std::string& out, std::string const& query);

    // Reports the end of a task's run (DVR_NOTIFY_TASK_DONE), on the worker thread.
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

private:
    friend class dvrServerRequestTask;
    friend class dvrServerReceiverThread;
    friend class dvrServerSenderThread;

    // What one pass of the loop leaves for the next: how long it may sleep.
    struct NextPass;

    // The connection loop (server_thread.cpp tells when it sleeps and what wakes it).
    void Entry();
    void processRequestIfDue(dvrSharedObject<dvrServerRequest>& request, NextPass& next);
    // False when the scheduler refused the run; the request then waits for the next pass. A request
    // that runs on the connection (dvrServerRequest::runsOnConnection) is only put in connectionRuns.
    bool processRequest(dvrSharedObject<dvrServerRequest>& request);
    // Runs the tasks put in connectionRuns in this pass on the connection thread, outside the request
    // lock, and then writes their responses here when the sender is not writing.
    void runOnConnection();
    void clearUpFinishedTasks(NextPass& next);
    // Sleeps as next allows, until a wake-up or the connection's end.
    void waitForWork(NextPass const& next);
    void queueResponse(dvrServerRequestTask* done);
    // The limits that apply now: with or without a user.
    Limits const& limits() const { return hasUser() ? dvr::limitsLoggedIn : dvr::limitsBeforeLogin; }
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

    dvr::UString const connectionName;
    dvrConnectionSocket socket; // the socket, its send lock and the activity time
    // Declared before the requests and the view, so that the login state outlives them.
    dvrConnectionSession session;     // the login, the key challenge, the client's own settings
    dvrConnectionRequests requests;   // the requests held, in arrival order
    dvrConnectionView view{requests}; // the playback view, its playback cameras, the camera list
    dvrServerRunLimits runLimits;     // the runs in progress per limit class
    dvrConnectionWaker waker;         // the loop's wake-up mark and the watched frame signals
    dvrConnectionSqlStreams sql;      // the SQL result streams the sender writes
    dvrConnectionRuns runs;           // the task pool, the runs in progress and the send queue
    dvrDevice_server* const server;

    // Receiver thread only: its read-ahead buffer while it runs (a handler that reads on past its
    // line, a request text or the start of a TLS handshake, takes its bytes from here first), the line
    // being handled, the entity transaction, and the room for request texts.
    dvrBufferedReader* lineReader = nullptr;
    std::string messageText;
    std::int32_t entityTransactionLines = 0;
    std::string entityTransactionText;
    std::vector<char> requestTextBuffer = std::vector<char>(1024);

    // Held over every pass of the loop and over a ring writer's pass (writeLiveFrames), which only
    // tries it: the holder alone reads and writes the requests' scheduling fields and the two below
    // (what the comments call the connection thread). Taken first, before any other lock.
    std::mutex loopTurn;
    // Under loopTurn: the runs of this pass that the holder makes itself, and whether one of them
    // queued a response.
    std::vector<dvrSharedObject<dvrServerRequestTask>> connectionRuns;
    bool queuedOnConnection = false;
    // Under loopTurn: the streams a ring writer's pass runs (kept for its room).
    std::vector<dvrSharedObject<dvrServerRequest>> liveStreams;
    // The writers of the rings the live streams watch; released as the connection stops.
    std::mutex fanoutLock;
    std::vector<std::shared_ptr<dvrLiveFanout>> fanouts; // guarded by fanoutLock

    std::atomic<bool> finished{false};
    std::atomic<bool> quitFlag{false};
    std::atomic<bool> stopRequested{false};
    dvrConnectionTransfer clipTransfer; // the current clip transfer; request tasks
    std::unique_ptr<dvrServerSenderThread> senderThread;
    std::unique_ptr<dvrServerReceiverThread> receiverThread;
    dvr::SizedThread loopThread;
    bool stopped = false; // owner's thread only
};
