// MervicaDevice and MervicaData: the panel devices of a fire-alarm panel's configuration and their
// registers, as the panel device keeps them and hands out copies.
#pragma once

#include "text/ustring.h"

#include <cstdint>
#include <vector>

// One register of the panel's configuration, that is one record of its configuration file (a record
// whose kind holds "+" gives two of them, equal but for the kind). A plain value. Every number is -1
// when the configuration gives none.
struct MervicaData {
    std::int32_t unit_id = -1;       // the Modbus unit the record belongs to
    std::int32_t function_code = -1; // the Modbus function code: 3, 4, 6 or 16
    // The register number in the numbering whose first input register is 30001 (holding registers
    // from 40001).
    std::int32_t modbus_register = -1;
    // The kind of status the register holds ("FireUnit", "FaultZone", "ECodeGrp3"...), which chooses
    // how its 16-bit value reads (dvrDevice_mervicacruise::getDescription).
    dvr::UString tag_type;
    std::int32_t device_id = -1; // the panel device the register belongs to
    std::int32_t number5 = -1;
    std::int32_t number6 = -1;
    std::int32_t number7 = -1;
    std::int32_t device_address = -1; // the device's address within its zone
    std::int32_t number9 = -1;
    dvr::UString text10;
    std::int32_t zone_address = -1;
    std::int32_t number12 = -1;
    dvr::UString info_text;   // shown to users, such as "SMOKE HEAT"
    dvr::UString info_detail; // shown after info_text

    bool operator==(MervicaData const&) const = default;
};

// One panel device: its registers in configuration order, never empty once the configuration made
// it, all of one device id. A plain value.
struct MervicaDevice {
    std::vector<MervicaData> m_data;

    // The device id of the first register; -1 for a device without registers.
    std::int32_t getDeviceId() const { return m_data.empty() ? -1 : m_data.front().device_id; }

    bool operator==(MervicaDevice const&) const = default;
};
