// SetThreadName: the short diagnostic name every thread of the system gives itself when it starts.
#pragma once

#include <string>

// Called first thing in the entry function of each of the system's thread classes, with the full
// signature text of that entry function ("virtual void* dvr::WorkerThread::Entry()"). Derives the
// short name (see shortThreadName) and hands it to SetThreadName_impl. Touches no shared state; any
// thread may call it, for itself only. A null text is taken as empty.
void SetThreadName(char const* text);

// The platform hook that applies a short thread name. The daemon applies nothing: threads keep the
// name the system gives them, so the call has no effect.
void SetThreadName_impl(char const* shortName);

namespace dvr {

// The short name of an entry function's signature text, in this order: keep what stands before the
// last ":" (when there is one); of that, keep what stands after the last blank (when there is one);
// remove every "dvr"; remove every ":"; replace every "Thread" with "T".
// "virtual void* dvr::WorkerThread::Entry()" gives "WorkerT".
std::string shortThreadName(char const* text);

} // namespace dvr
