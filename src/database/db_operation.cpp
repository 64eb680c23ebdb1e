// The outcome of a database operation.
#include "database/db_operation.h"

// Builds the notifier base anew instead of copying it, so observers stay with the source;
// assignment likewise leaves the target's observers and last error untouched.
dvrDBOperation::dvrDBOperation(dvrDBOperation const& other) : dvrNotifier(), m_finished(other.m_finished.load()) {}

dvrDBOperation& dvrDBOperation::operator=(dvrDBOperation const& other)
{
    m_finished = other.m_finished.load();
    return *this;
}

void dvrDBOperation::setError(ErrorCode code, dvr::UString text)
{
    m_errorCode = code;
    m_errorText = std::move(text);
}
