// The motion analyzer kind.
#include "devices/analytics_motion_analyzer.h"

#include "objects/object_type_registry.h"

namespace analytics {

namespace {

dvrObject::Registrar<MotionAnalyzer_Object> const motionAnalyzerRegistrar(dvr::US("motionanalyzer"));

} // namespace

MotionAnalyzer_Object::MotionAnalyzer_Object(dvrCore* core) : BaseObject(core, Type::MotionAnalyzer)
{
}

void MotionAnalyzer_Object::setParams(dvrMotion const& motion)
{
    m_motion = motion;
}

void MotionAnalyzer_Object::execute(MotionAnalyzer_Result& result)
{
    if (!isEnabled() || !checkArea(getLinkedArea()))
        return;
    result.detected = isDetected();
}

} // namespace analytics
