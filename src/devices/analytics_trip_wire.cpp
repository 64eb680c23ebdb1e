// The trip wire kind.
#include "devices/analytics_trip_wire.h"

#include "objects/object_type_registry.h"

namespace analytics {

namespace {

dvrObject::Registrar<TripWire_Object> const TripWireRegistrar(dvr::US("tripwire"));

} // namespace

TripWire_Object::TripWire_Object(dvrCore* core) : BaseObject(core, Type::TripWire)
{
}

void TripWire_Object::setParams(dvrMotion const& motion)
{
    m_motion = motion;
}

void TripWire_Object::execute(TripWire_Result& result)
{
    if (!isEnabled() || !checkArea(getLinkedArea()))
        return;
    result.detected = isDetected();
}

} // namespace analytics
