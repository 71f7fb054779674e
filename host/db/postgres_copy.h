// The rows of a bulk append as the data of COPY ... FROM STDIN in text
// format: one line per row, values separated by tabs, NULL as \N; rows of
// texts alone also in the binary format.
//
// Each value is written as the text that the engine binds for it as a
// statement parameter (host/db/postgres_connection.h, Params), so that COPY
// stores what an INSERT with bound parameters stores: integers in decimal,
// doubles in the shortest form that reads back to the same bits, texts as
// they are up to a zero byte (where a bound parameter ends), with backslash,
// tab, line feed and carriage return escaped.
//
// Thread safety: pure functions.
// Failure contract: none; a value the server will reject (a text that is not
// UTF-8, a number out of its column's range) is written as it is, and the
// server rejects it as it would the parameter.
#ifndef TAVLO_HOST_DB_POSTGRES_COPY_H_
#define TAVLO_HOST_DB_POSTGRES_COPY_H_

#include <cstddef>
#include <string>
#include <vector>

#include "tavlo/engine.h"

namespace tavlo::pg {

// Appends `rows` rows of `width` values each, `values` row after row, to *out.
void AppendCopyRows(const std::vector<Value>& values, size_t width, size_t rows, std::string* out);

// Whether every value is a text or NULL: rows that AppendBinaryCopyRows()
// writes.
bool AllTexts(const std::vector<Value>& values);

// The same rows as the data of COPY ... FROM STDIN WITH (FORMAT binary), for
// text columns: the header, each row's count of values, each text as its
// bytes up to a zero byte, NULL as the length -1, and the trailer. The server
// reads a text so without looking for escapes.
void AppendBinaryCopyRows(const std::vector<Value>& values, size_t width, size_t rows,
                          std::string* out);

}  // namespace tavlo::pg

#endif  // TAVLO_HOST_DB_POSTGRES_COPY_H_
