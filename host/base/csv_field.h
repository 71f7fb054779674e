// One field of a comma-separated file as RFC 4180 writes it: as it stands,
// or in double quotes with each double quote inside doubled. The one quoter
// of the report's text line, the files the command exports and the lists of
// a run's lines.
//
// Thread safety: reentrant.
// Failure contract: none.
#ifndef TAVLO_HOST_BASE_CSV_FIELD_H_
#define TAVLO_HOST_BASE_CSV_FIELD_H_

#include <string>
#include <string_view>

namespace tavlo {

// The characters that make RFC 4180 quote a field.
inline constexpr std::string_view kCsvSpecials = ",\"\r\n";

// Appends `text` to *out as one field: quoted when `always` or when it holds
// one of `specials`, else as it stands.
void AppendCsvField(std::string* out, std::string_view text,
                    std::string_view specials = kCsvSpecials, bool always = false);

}  // namespace tavlo

#endif  // TAVLO_HOST_BASE_CSV_FIELD_H_
