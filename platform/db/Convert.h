// Conversions between stored values and the field types of the layer.
#pragma once

#include <string>

#include "platform/db/DB.h"

namespace db {

// What messages call a column: "Port in table REQLOG.DB".
struct ColumnRef {
    const std::string& Column;
    const std::string& Table;
};

// A value made fit for a column of `type` (texts cut to `size`, numbers
// checked against the type's range, dates as ISO texts). Raises EConvertError
// for a text that is no value of the type, EDatabaseError for a number out of
// the type's range.
TValue ConvertForColumn(const TValue& value, TFieldType type, int size, const ColumnRef& where);

// Readers of a stored value as the field types' users want it.
std::string ValueToText(const TValue& value, TFieldType type);
int32_t ValueToInteger(const TValue& value, TFieldType type);
double ValueToFloat(const TValue& value, TFieldType type);
bool ValueToBoolean(const TValue& value);
rtl::TDateTime ValueToDateTime(const TValue& value);

}  // namespace db
