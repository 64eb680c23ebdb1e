// The record and the handle of one request.
#include "runtime/request_handler.h"

namespace dvr {

RequestHandle::SharedData::~SharedData()
{
    m_endSignal.signal(*this);
    for (std::unique_ptr<Payload>& payload : m_payloads)
        payload.reset();
    m_payloads.clear();
}

bool RequestHandle::active() const
{
    dvrSharedObjectPointer<SharedData> const record = m_record.getPointer();
    return record.get() != nullptr && record.get()->m_active.load();
}

void RequestHandle::reset()
{
    m_record.attach(nullptr);
}

} // namespace dvr
