// The backup task: target preparation, prompts, the retrying query runner, the copy and the user log.
#include "backup/backup_task.h"

#include "backup/live_camera.h"
#include "database/db_query.h"
#include "database/db_sql.h"
#include "database/record_search_query.h"
#include "database/record_source_database.h"
#include "database/time_lookup.h"
#include "devices/camera.h"
#include "objects/core_services.h"
#include "records/frame_link.h"
#include "runtime/dynamic_buffer.h"
#include "runtime/login_state.h"
#include "runtime/notify_error_data.h"
#include "runtime/service.h"
#include "store/file.h"
#include "store/file_system.h"
#include "store/index_schema.h"
#include "store/running_store.h"
#include "users/user.h"
#include "users/user_log.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/translation.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using dvr::US;

// The camera search of a copy: the window of the search, every camera of the set with its area off.
dvrRecordSearch cameraSearch(dvrRecordSearch const& search, std::set<dvrCameraID> const& cameras)
{
    dvrRecordSearch result;
    result.begin = search.begin;
    result.end = search.end;
    for (dvrCameraID const& camera : cameras)
        result.getCameras()[camera] = dvrRecordSearch::SearchArea();
    return result;
}

bool anyAreaOn(dvrRecordSearch const& search)
{
    for (auto const& [camera, area] : search.getCameras())
        if (area.areaSearch)
            return true;
    return false;
}

// The first boundary of the set greater than n: its value and whether it ends a range.
std::optional<std::pair<long, bool>> boundaryAfter(dvrAreaSet<long> const& set, long n)
{
    for (auto const& [begin, end] : set.ranges()) {
        if (begin > n)
            return std::make_pair(begin, false);
        if (end > n)
            return std::make_pair(end, true);
    }
    return std::nullopt;
}

} // namespace

dvrBackupTask::dvrBackupTask(dvrRecordSearch const& search, std::set<dvrCameraID> const& cameras,
                             dvrRecordSource const& source, dvr::UString const& targetFolder, int priority)
    : Task(priority), m_search(search), m_cameras(cameras), m_source(source), m_targetFolder(targetFolder),
      m_stage(wxGetTranslation("Initializing"))
{
}

dvrBackupTask::~dvrBackupTask()
{
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
}

wxString dvrBackupTask::getStage() const
{
    std::lock_guard<std::mutex> const lock(m_stageLock);
    return m_stage;
}

void dvrBackupTask::setStage(char const* text)
{
    std::lock_guard<std::mutex> const lock(m_stageLock);
    m_stage = wxGetTranslation(text);
}

void dvrBackupTask::setProgress(std::int32_t progress, std::int32_t maximum)
{
    m_progressMax.store(maximum);
    m_progress.store(progress);
}

void dvrBackupTask::addProgress()
{
    m_progress.fetch_add(1);
    notify(DVR_NOTIFY_CHANGED);
}

void dvrBackupTask::abort()
{
    m_aborted.store(true);
    dvrSharedObject<dvrDB_sql> const database = m_sourceDatabase;
    if (database)
        database->interrupt();
}

bool dvrBackupTask::retryDespiteError(wxString const& message)
{
    return dvrNotifyErrorData::retryDespiteError(*this, message);
}

bool dvrBackupTask::runQuery(dvrDB_sql& database, dvrDBDatumQuery& query)
{
    while (!database.executeQuery(query) && !checkForAbort()) {
        wxString const message =
            wxString::Format(wxGetTranslation("Error reading database: %s."), query.getErrorText().getWX());
        if (!retryDespiteError(message))
            break;
    }
    return query.getErrorCode() == dvrDBOperation::DB_OK;
}

dvrFileSystem* dvrBackupTask::createBackupStore()
{
    wxFileName const folder(m_targetFolder.getWX());
    if (!wxFileName::DirExists(m_targetFolder.getWX())) {
        // The folder one level up: /a/b/c/ gives /a/b/, /a/b/c gives /a/.
        wxFileName outer(folder);
        if (outer.GetDirCount() > 0)
            outer.RemoveLastDir();
        wxString const outerPath = outer.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
        if (!outerPath.empty() && !wxFileName::DirExists(outerPath))
            wxFileName::Mkdir(outerPath, 0777);
        wxFileName::Mkdir(m_targetFolder.getWX(), 0777);
    }
    dvr::UString const databasePath = dvr::UString::fromUTF8(m_targetFolder.getUTF8() + "/index.db");
    {
        dvrSharedObject<dvrDB_sql> const database =
            dvrDB_sql::createNewEmptyDatabase(dvrDBPurpose::BackupIndex, US(SQLITE3_DATABASE_TYPE), databasePath);
        if (!database) {
            wxLogError(wxGetTranslation("Failed to create the database %s"), databasePath.getWX());
            return nullptr;
        }
        dvrDBCustomQuery tables(dvrIndexSchema::initialScript());
        database->executeQuery(tables);
        dvrDBCustomQuery timeLookup(US("CREATE TABLE TimeLookup (level INTEGER NOT NULL, time_s INTEGER NOT NULL, "
                                       "camera INTEGER NOT NULL, motion_mask INTEGER NOT NULL, "
                                       "PRIMARY KEY (level, time_s, camera))"));
        database->executeQuery(timeLookup);
        // The write position of a new store: the first page of partition "a". With it stored, the
        // store's start does not search the 250,000 pages of a new folder for recordings it cannot hold.
        dvrDBCustomQuery position(US("INSERT INTO Pointer (id, type, phys_partition, phys_fn, phys_offset) "
                                     "VALUES (0, 'record_store', 'a', 0, 0)"));
        database->executeQuery(position);
    }
    // A new folder holds nothing to recover or check, and a backup keeps everything it holds.
    dvrStoreOptions options;
    options.maxRecordDays = 0;
    options.gopIndex = false;
    options.maxPlateDays = 0;
    options.startScanSeconds = 0;
    options.rowCheckSeconds = 0;
    return dvrFileSystem::createBackup(m_targetFolder, options);
}

void dvrBackupTask::dropHiddenCameras(dvrRecordSearch& search, std::set<dvrCameraID>& cameras) const
{
    if (!dvr::loginHasRights(US("c_rec"))) {
        search.getCameras().clear();
        cameras.clear();
        return;
    }
    dvr::FrameReadingServices& reading = dvr::service<dvr::FrameReadingServices>();
    dvr::UString const& device = m_source.getDeviceName();
    for (auto camera = cameras.begin(); camera != cameras.end();)
        camera = reading.hasCamRights(device, *camera) ? std::next(camera) : cameras.erase(camera);
    auto& searched = search.getCameras();
    for (auto camera = searched.begin(); camera != searched.end();)
        camera = reading.hasCamRights(device, camera->first) ? std::next(camera) : searched.erase(camera);
}

void dvrBackupTask::execute()
{
    m_aborted.store(false);
    m_failed.store(false);
    m_lastCopied.clear();
    setProgress(0, 1);

    std::unique_ptr<dvrFileSystem> backupStore;
    dvrFileSystem* target = nullptr;
    if (!m_targetFolder.empty()) {
        backupStore.reset(createBackupStore());
        if (!backupStore) {
            m_failed.store(true);
            return;
        }
        target = backupStore.get();
    } else {
        if (!dvr::loginHasRights(US("c_recimport")))
            return;
        target = dvr::runningStore();
        if (target == nullptr)
            return;
    }

    dvrSharedObject<dvrDB_sql> const database = dvr::createRecordSourceDB(m_source, nullptr);
    if (!database) {
        // Nothing can be copied without the source's index: the run ends as a failure, not as an
        // empty backup.
        wxLogError(wxGetTranslation("Failed to open the index database of %s"), m_source.toString().getWX());
        m_failed.store(true);
        backupStore.reset();
        return;
    }
    m_sourceDatabase = database;

    dvrRecordSearch search = m_search;
    std::set<dvrCameraID> cameras = m_cameras;
    dropHiddenCameras(search, cameras);
    copyRecordings(search, cameras, m_source, database, *target);

    // The backup's threads write what is queued and stop; the own store goes on.
    backupStore.reset();
    logBackup();
}

void dvrBackupTask::logBackup() const
{
    std::vector<dvrSharedObject<dvrObject>> targets;
    std::vector<dvr::LogMessageExtraData> extra;
    for (dvrCameraID const& id : m_cameras) {
        dvrSharedObject<dvrCamera> const camera = dvr::findLiveCamera(id);
        if (!camera)
            continue;
        targets.push_back(dvrSharedObject<dvrObject>(camera));
        extra.push_back({m_search.begin.ceil(), m_search.end.ceil()});
    }
    dvr::logUserAction(dvr::ActionCreatedBackup, dvr::SourceDesktop, dvrUser::getLoggedIn(dvr::LoginState::current()),
                       targets, extra);
}

void dvrBackupTask::copyRecordings(dvrRecordSearch const& search, std::set<dvrCameraID> const& cameras,
                                   dvrRecordSource const& source, dvrSharedObject<dvrDB_sql> const& sourceDatabase,
                                   dvrFileSystem& target)
{
    setStage("Gathering data");
    setProgress(0, 0);
    notify(DVR_NOTIFY_CHANGED);

    dvrRecordSearch const camerasOnly = cameraSearch(search, cameras);
    dvrTimeLookup lookup(sourceDatabase);
    dvrSharedObject<dvrAreaSet<long>> const wanted = lookup.getTimeBuffer(1, search, FORWARD, this);
    if (!wanted || wanted->empty()) {
        setProgress(1, 1);
        notify(DVR_NOTIFY_CHANGED);
        return;
    }
    std::vector<std::pair<long, long>> const wantedRanges = wanted->ranges();
    long const first = wantedRanges.front().first;
    long const last = wantedRanges.back().second;
    dvrAreaSet<long> span(first, last);

    if (anyAreaOn(search)) {
        dvrSharedObject<dvrAreaSet<long>> const recorded = lookup.getTimeBuffer(1, camerasOnly, FORWARD, this);
        if (!recorded || checkForAbort())
            return;
        // Stretches recorded by the cameras that do not match the search go; unrecorded ones stay.
        span &= ~(*recorded & ~*wanted);
        span &= dvrAreaSet<long>(first, last);
    }

    std::int64_t maximum = 0;
    for (auto const& [begin, end] : wantedRanges) {
        if (checkForAbort())
            break;
        maximum += end - begin;
    }
    m_progressMax.store(static_cast<std::int32_t>(std::min<std::int64_t>(maximum, INT32_MAX)));
    setStage("Copying frames");
    notify(DVR_NOTIFY_CHANGED);

    for (auto const& [a, b] : span.ranges()) {
        if (checkForAbort())
            break;
        dvrTime const start(static_cast<std::int32_t>(a), 0);
        for (dvrCameraID const& camera : cameras) {
            if (checkForAbort())
                break;
            dvrRecordSearch probe;
            probe.begin = start;
            probe.end = dvrTime(static_cast<std::int32_t>(b), 0);
            probe.getCameras()[camera] = dvrRecordSearch::SearchArea();
            dvrDBDatumQuery firstRow(probe, FORWARD);
            firstRow.m_limit = 1;
            if (!runQuery(*sourceDatabase, firstRow) || firstRow.m_data.empty() ||
                (firstRow.m_data.front().flags & dvrImageHeader::KEY) != 0)
                continue;
            // From 1 ms after this camera's last frame copied in this run, so that no frame is
            // queued twice.
            auto const copied = m_lastCopied.find(camera);
            dvrTime const from = copied == m_lastCopied.end() ? dvrTime(0, 0) : copied->second + dvrTime(0, 1);
            dvrDBKeyframeQuery leadIn(camera, from, start);
            if (runQuery(*sourceDatabase, leadIn) && !leadIn.m_data.empty())
                copyFrames(leadIn.m_data, source, target, false);
        }

        long c = a;
        while (c < b) {
            dvrRecordSearch chunk = camerasOnly;
            chunk.begin = dvrTime(static_cast<std::int32_t>(c), 0);
            chunk.end = dvrTime(static_cast<std::int32_t>(std::min(c + s_chunkSeconds, b)), 0);
            dvrDBDatumQuery rows(chunk, FORWARD);
            if (runQuery(*sourceDatabase, rows) && !rows.m_data.empty())
                copyFrames(rows.m_data, source, target, true);
            target.flushDbQueue();

            long const n = c + s_chunkSeconds;
            std::optional<std::pair<long, bool>> const next = boundaryAfter(*wanted, n);
            c = !next || next->second ? n : next->first;
        }
    }
    dvrFile::closeFiles();
}

void dvrBackupTask::copyFrames(std::deque<dvrDatum> const& rows, dvrRecordSource const& source, dvrFileSystem& target,
                               bool countProgress)
{
    dvrSharedObject<dvrDynamicBuffer<unsigned char>> const buffer(new dvrDynamicBuffer<unsigned char>(1024));
    dvrFileQueueData queued;
    std::optional<std::int32_t> lastCounted;
    for (dvrDatum const& row : rows) {
        if (checkForAbort())
            break;
        dvrTime const t = dvrTime::convertMillis(row.time_ms);
        dvrCameraID const camera = dvrCameraID::fromInt64(row.camera);
        char const partition = row.phys_partition[0];

        std::vector<dvrRecordSource::FrameReader::Frame> frames;
        bool valid = false;
        for (;;) {
            frames.clear();
            valid = false;
            std::vector<dvrRecordSource::FrameReader> const readers = {
                {partition, row.phys_fn, static_cast<std::uint32_t>(row.phys_offset), &frames, &valid, nullptr, nullptr,
                 row.time_ms}};
            if (source.readFrames(buffer, readers, this) && valid)
                break;
            if (checkForAbort())
                break;
            dvr::UString const file = source.getFileName(partition, static_cast<std::uint32_t>(row.phys_fn));
            wxString const message =
                source.isLocal()
                    ? wxString::Format(wxGetTranslation("Error reading frame from file %s at offset %d."), file.getWX(),
                                       row.phys_offset)
                    : wxString::Format(wxGetTranslation("Error reading frame from file %s at offset %d on remote "
                                                        "host %s."),
                                       file.getWX(), row.phys_offset, source.getDeviceName().getWX());
            if (!retryDespiteError(message)) {
                valid = false;
                break;
            }
            buffer->setSize(0);
        }

        if (valid) {
            for (dvrRecordSource::FrameReader::Frame const& frame : frames) {
                queued.head = frame.header;
                queued.camera = camera;
                queued.time = frame.captureTime();
                std::uint64_t const needed = std::uint64_t{frame.position} + frame.header.extHeaderSize +
                                             frame.header.length + dvrImageHeader::SIZE;
                if (needed > buffer->getSize()) {
                    wxLogError("Header doesn't match data size: %lu + %hu + %u > %lu",
                               static_cast<unsigned long>(dvrImageHeader::SIZE), frame.header.extHeaderSize,
                               frame.header.length, static_cast<unsigned long>(buffer->getSize()));
                    continue;
                }
                unsigned char const* const payload = buffer->getBuffer() + frame.payloadPosition();
                bool pushed = target.pushFile(payload, queued);
                while (!pushed && !checkForAbort()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    pushed = target.pushFile(payload, queued);
                }
                if (pushed) {
                    dvrTime& last = m_lastCopied[camera];
                    if (last < queued.time)
                        last = queued.time;
                }
            }
        }
        buffer->setSize(0);

        if (countProgress) {
            if (!lastCounted) {
                lastCounted = t.secs();
            } else if (t.secs() > *lastCounted) {
                lastCounted = t.secs();
                addProgress();
            }
        }
    }
    if (countProgress && !rows.empty())
        addProgress();
}
