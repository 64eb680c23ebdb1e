// The tamper detector kind.
#include "devices/analytics_tamper_detector.h"

#include "objects/object_type_registry.h"

namespace analytics {

namespace {

dvrObject::Registrar<TamperDetector_Object> const TamperingDetectorRegistrar(dvr::US("tamperdetector"));

} // namespace

TamperDetector_Object::TamperDetector_Object(dvrCore* core) : BaseObject(core, Type::TamperDetector)
{
}

void TamperDetector_Object::setParams(dvrImage const& current)
{
    m_current = current;
}

void TamperDetector_Object::execute(TamperDetector_Result& result)
{
    if (!isEnabled())
        return;
    result.detected = isDetected();
}

} // namespace analytics
