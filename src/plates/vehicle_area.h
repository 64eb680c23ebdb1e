// dvr::VehicleArea: the vehicles seen in the area of one record source.
#pragma once

#include "records/record_source.h"

namespace dvr {

// Tracks which vehicles are in the area that the cameras of one record source watch. The core makes
// one per record source on first request and deletes it in its destructor; the rule engine asks it
// about vehicles staying in the area.
//
// mode: 0 tracks only vehicles with a known plate, 1 tracks unknown vehicles too (the global setting
// "anprareastay_for_unknown" when the tracker was made); fixed for the object's life.
//
// FIXME: licence-plate recognition fills in the tracking; until then the area knows no vehicle.
class VehicleArea {
public:
    // A new tracker for the source; the caller owns it.
    static VehicleArea* create(dvrRecordSource const& source, int mode);

    virtual ~VehicleArea() = default;
    VehicleArea(VehicleArea const&) = delete;
    VehicleArea& operator=(VehicleArea const&) = delete;

    dvrRecordSource const& getSource() const { return m_source; }
    int getMode() const { return m_mode; }

protected:
    VehicleArea(dvrRecordSource source, int mode);

private:
    dvrRecordSource const m_source;
    int const m_mode;
};

} // namespace dvr
