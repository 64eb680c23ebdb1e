// The fire-alarm panel's configuration file (its "TAG file"): the range test of one register record,
// the parser that turns the file into the panel devices of one Modbus unit, and the lookups over the
// result. Free functions without state; any thread.
#pragma once

#include "fieldio/mervica_device.h"
#include "text/ustring.h"

#include <optional>
#include <string>
#include <vector>

// True when every number of the record lies in its range: unit 1 to 30; function 3, 4, 6 or 16;
// register 30001 to 39999 for function 4 and 40001 to 49999 for the others; number5 1 to 30 or -1;
// number6 1 to 127 or -1; number7 -1 to 3; device address -1 to 255; number9 -1 to 10; zone address
// and number12 -1 to 9999. The kind, the device id and the texts are not tested.
bool verifyMervicaData(MervicaData const& data);

// Reads the file's text (UTF-8, an optional byte-order mark first; lines split at line feeds, a
// carriage return staying in the line's last field) and appends the panel devices of the Modbus unit
// `unitId` to `devices`, in the order their device ids first appear. Each non-empty line must have
// 15 fields, or 16 when it ends in ";" (the 16th is ignored). Lines of other units are skipped
// untested; records without a device id, zone address or device address are dropped; a kind holding
// "+" gives two records, the kind split at its first "+". Returns false, at the first line with a
// wrong number of fields or a record of the unit out of range, with the devices read before it
// appended; true when the whole text was read (the empty text included).
bool parseMervicaConfig(std::string const& text, std::vector<MervicaDevice>& devices, int unitId);

// A copy of the first device whose device id is `deviceId`; empty when none has it.
std::optional<MervicaDevice> findDataByDeviceId(std::vector<MervicaDevice> const& devices, int deviceId);

// Each string as UTF-8 text; a string that is not valid UTF-8 gives the empty text.
std::vector<dvr::UString> stringVectorToUString(std::vector<std::string> const& strings);
