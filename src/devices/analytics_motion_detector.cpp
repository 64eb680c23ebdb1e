// The motion detector kind.
#include "devices/analytics_motion_detector.h"

#include "objects/object_type_registry.h"

namespace analytics {

namespace {

dvrObject::Registrar<MotionDetector_Object> const motionfilterRegistrar(dvr::US("motiondetector"));

} // namespace

MotionDetector_Object::MotionDetector_Object(dvrCore* core) : BaseObject(core, Type::MotionDetector)
{
}

void MotionDetector_Object::setParams(dvrImage const& reference, dvrImage const& current)
{
    m_reference = reference;
    m_current = current;
}

void MotionDetector_Object::execute(MotionDetector_Result& result)
{
    if (!isEnabled() || !checkArea(getLinkedArea()))
        return;
    result.detected = isDetected();
}

} // namespace analytics
