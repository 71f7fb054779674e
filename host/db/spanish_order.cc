#include "host/db/spanish_order.h"

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace tavlo {
namespace {

int CompareSpanish(void* collator, int size_a, const void* a, int size_b, const void* b) {
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r =
      ucol_strcollUTF8(static_cast<UCollator*>(collator), static_cast<const char*>(a), size_a,
                       static_cast<const char*>(b), size_b, &status);
  if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  // Texts ICU holds equal follow their bytes, as on PostgreSQL.
  int c = std::memcmp(a, b, static_cast<size_t>(std::min(size_a, size_b)));
  if (c != 0) return c;
  return size_a < size_b ? -1 : size_a > size_b ? 1 : 0;
}

void CloseCollator(void* collator) { ucol_close(static_cast<UCollator*>(collator)); }

}  // namespace

Status RegisterSpanishOrder(sqlite3* db) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("es", &status);
  // Without ICU's Spanish data the order would be another language's.
  if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING) {
    ucol_close(collator);
    return Status::Error(std::string("no Spanish collation in ICU: ") + u_errorName(status));
  }
  std::string name(kSpanishCollation);
  // SQLite closes the collator with the connection; when it refuses the
  // collation, the collator is closed here.
  int rc = sqlite3_create_collation_v2(db, name.c_str(), SQLITE_UTF8, collator, CompareSpanish,
                                       CloseCollator);
  if (rc != SQLITE_OK) {
    ucol_close(collator);
    return Status::Error(Status::Code::kOther, sqlite3_errmsg(db), rc);
  }
  return Status::Ok();
}

}  // namespace tavlo
