// Action verbs: e-mail with camera pictures, URL touches, bookmarks and serial writes. Each hands its
// work to the core's scheduler, except the bookmark, which is written at once.
#include "core/core.h"

#include "core/email_task.h"
#include "network/url_task.h"
#include "playback/bookmark_collection.h"
#include "runtime/login_state.h"
#include "runtime/task_scheduler.h"
#include "serial/serial_port_task.h"
#include "tools/command.h"
#include "tools/serializable_parameters.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

// One write task per port description, reused for the life of the process, so that at most one
// write per port is pending or running. The mutex guards the map and the check-and-push of a write.
std::mutex s_serialWriteMutex;
std::map<std::string, dvrSharedObject<dvr::Task>> s_serialWriteTasks;

// The first value of the key; empty when the key has none.
dvr::UString firstValue(dvr::SerializableStringVector const& values)
{
    return values.empty() ? dvr::UString() : values.front();
}

// Hands the task to the scheduler, which then owns it; without a scheduler, or when it refuses (it
// has been stopped), the task is dropped unrun: running it here would make the caller wait for the
// outside world.
void pushOrDrop(dvr::TaskScheduler* scheduler, std::unique_ptr<dvr::Task> task)
{
    if (task && scheduler != nullptr && scheduler->pushTask(task.get()))
        static_cast<void>(task.release());
}

} // namespace

// "bookmark <text>": a bookmark now with the text (each "_" a space). False, adding nothing, while the
// bookmark collection does not exist: early in the start-up and after quit.
bool dvrCore::bookmark(dvrCommand const& command)
{
    return dvr::addBookmarkNow(command.param[0]);
}

// "touchurl <url>": queues one HTTP request to the URL. Always true.
bool dvrCore::touchurl(dvrCommand const& command)
{
    pushOrDrop(scheduler.get(),
               std::make_unique<dvr::URLTask>(command.param[0], dvr::UString(), dvr::UString(), dvr::UString()));
    return true;
}

// "serialwrite port=<spec> text=<text> eol=<ending>": queues the write on the port's one write
// task; false when a key is missing, the port is empty or a write to that port is still pending. The
// older line-end keys ("none", "cr", "lf", "crlf") are read as the short names of today.
bool dvrCore::serialWrite(dvrCommand const& command)
{
    dvr::SerializableParameters parameters;
    for (unsigned index = 0; index < 3; ++index)
        parameters.deserialize(command.param[index].getLegacy());
    auto const port = parameters.try_find(dvr::US("port"));
    auto const text = parameters.try_find(dvr::US("text"));
    auto const lineEnding = parameters.try_find(dvr::US("eol"));
    if (!port || !text || !lineEnding)
        return false;
    dvr::UString const portName = firstValue(*port);
    if (portName.empty() || scheduler == nullptr)
        return false;

    std::lock_guard<std::mutex> const locker(s_serialWriteMutex);
    dvrSharedObject<dvr::Task>& task = s_serialWriteTasks[portName.getUTF8()];
    if (!task)
        task = dvrSharedObject<dvr::Task>(new SerialPortTask);
    if (task->executing())
        return false;
    // Rules stored by older versions name their line ending with the old keys.
    static_cast<SerialPortTask&>(*task).setParameters(portName, firstValue(*text),
                                                      SerialPortTask::currentLineEndKey(firstValue(*lineEnding)));
    return scheduler->pushTask(task);
}

// "email recipients=... subject=... message=... cameras=...": queues a mail with a JPEG picture
// of each named camera that the login may see (EmailTask::fromCommand). A parameter that is no
// parameter-string entry logs "Syntax error: %s" with the command line and sends nothing.
void dvrCore::email(dvrCommand const& command)
{
    pushOrDrop(scheduler.get(), std::unique_ptr<dvr::Task>(dvr::EmailTask::fromCommand(command)));
}
