// dvrAbortChecker: how a long operation asks whether it should stop; dvrThreadAbortChecker asks the
// calling thread.
#pragma once

// Asked between the steps of a long operation (between two socket reads, two files, two rows).
// When checkForAbort answers true, the operation ends early and orderly with a failure or a partial
// result. An operation that takes a dvrAbortChecker* treats a null pointer as "never stop".
//
// Connections, requests, tasks and worker threads implement it from their own stop flags; which
// threads may ask depends on the implementation.
class dvrAbortChecker
{
public:
    virtual ~dvrAbortChecker() = default;

    // True when the asking operation should stop as soon as it can.
    virtual bool checkForAbort() = 0;
};

// Answers from the stop request of the calling thread: false on a thread not started through
// wxWidgets (the main thread among them), else that thread's TestDestroy(), through its own override
// where it has one. Holds no state; any thread may ask, and the answer concerns the asking thread.
class dvrThreadAbortChecker : public dvrAbortChecker
{
public:
    ~dvrThreadAbortChecker() override = default;

    bool checkForAbort() override;
};
