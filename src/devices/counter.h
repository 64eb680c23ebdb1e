// dvrCounter: a named integer in the object tree that rules and users count with, and whose value
// per minute is kept in the event database.
#pragma once

#include "objects/object.h"
#include "runtime/shared_object.h"
#include "runtime/task.h"

#include <vector>

class dvrDB_sql;

// A listed object of type "internalcounter", made by "add internalcounter <id>" (the registry's
// creator gives it the id). Rule actions increment it or set it ("incrementcounter", "setcounter"),
// users clear it (the "Clear current count" button, "clearcounter"), rule conditions compare
// getCount with a threshold.
//
// The value lives in the saved setting "count", so it survives restarts. Every setValue (and so every
// increment and clear) also queues a SaveCounterValueTask that stores the count of that moment as the
// value of the current minute in the event database (plate.Counter_Value, one row per counter and
// minute, keyed by the counter's object name in plate.Counter_Object); getReport reads those rows
// back. A "set" line for "count" from the settings file or the console only stores the value.
//
// Settings in order: "name" (text, "Counter"), "count" (read-only, saved), the hidden free texts
// "textcolorhint" and "backgroundcolorhint" for user interfaces, and "clearcountbutton" (the button,
// not saved).
//
// Threads: any thread may count (console, web server, protocol, rules); the setting set's lock
// guards the value. The recording tasks run on the core scheduler's workers.
class dvrCounter : public dvrObject {
public:
    // One stored value of a report, as the database gives it.
    struct ReportData {
        dvr::UString time;  // the minute, seconds since 1970 UTC, decimal
        dvr::UString value; // the count stored for it, decimal
        dvr::UString name;  // the counter's object name
    };

    // A counter with a new UUID, count 0 and the translated name "Counter".
    dvrCounter();
    ~dvrCounter() override;

    dvr::UString getType() const override;

    int getCount() const;
    // setValue(getCount() + step); a negative step counts down.
    virtual void increment(int step);
    // Writes the value to "count" through the command path and queues its recording on the core's
    // scheduler; without a scheduler (or when it refuses) the change is not recorded.
    virtual void setValue(int value);
    // setValue(0).
    virtual void clearCount();

    // The stored values of this counter with from <= time <= to (seconds since 1970 UTC), in the
    // database's order; empty when the recording index cannot be opened.
    virtual std::vector<ReportData> getReport(long from, long to) const;
    // The same over the given database; empty for an empty handle or a failed query.
    std::vector<ReportData> doGetReport(dvrSharedObject<dvrDB_sql> const& db, long from, long to) const;

    void setLabel(dvr::UString const& label);
    void setTextColorHint(dvr::UString const& hint);
    void setBackgroundColorHint(dvr::UString const& hint);
    dvr::UString getTextColorHint() const;
    dvr::UString getBackgroundColorHint() const;

    // Stores the line as every object does; then "clearcountbutton" queues the console command
    // "clearcounter counter=<name>" and "clearcounter" clears the counter.
    void handleCommand(dvrCommand const& command) override;
};

namespace dvr {

// Creates the two counter tables of the event database (attached as "plate") when they are missing.
// False when a statement failed.
bool createCounterTables(dvrDB_sql& db);

} // namespace dvr

// Stores the count of the named counter as the value of the current minute (dvrTime::now), with
// rights forced for the worker thread; makes the counter tables first when they are missing. Stops without a trace when the database cannot be opened, a
// statement fails or the core lists no counter of that name any more (the name's Counter_Object row
// may then have been made already). Runs of all counters are serialised, so two changes of one
// minute never make two rows.
class SaveCounterValueTask : public dvr::Task {
public:
    explicit SaveCounterValueTask(dvr::UString counterName);
    void execute() override;

    dvr::UString const counterName;
};

// Deletes the stored values of every counter that the core no longer lists (the rows of
// Counter_Object and, by the cascade, their Counter_Value rows). Does nothing without a core.
class DeleteCounterValuesTask : public dvr::Task {
public:
    DeleteCounterValuesTask();
    void execute() override;
};

// Queues a DeleteCounterValuesTask on the core's scheduler; start-up calls it once, after the
// settings were replayed. Nothing when there is no scheduler.
void cleanupCounterDatabase();
