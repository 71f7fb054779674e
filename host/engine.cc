#include "tavlo/engine.h"

namespace tavlo {

// Replaced by the PostgreSQL engine when it is built into the library.
__attribute__((weak)) std::unique_ptr<Engine> OpenPostgres(std::string_view url, Status* status) {
  (void)url;
  *status = Status::Error("PostgreSQL support is not built");
  return nullptr;
}

std::unique_ptr<Engine> OpenEngine(std::string_view db, bool create, Status* status) {
  if (db.starts_with("postgresql://") || db.starts_with("postgres://")) {
    return OpenPostgres(db, status);
  }
  return OpenSqlite(db, create, status);
}

}  // namespace tavlo
