#include "tavlo/engine.h"

namespace tavlo {

std::unique_ptr<Engine> OpenEngine(std::string_view db, bool create, Status* status) {
  if (db.starts_with("postgresql://") || db.starts_with("postgres://")) {
    return OpenPostgres(db, status);
  }
  return OpenSqlite(db, create, status);
}

}  // namespace tavlo
