#include "tavlo/engine.h"

#include "host/db/postgres_text.h"

namespace tavlo {

std::unique_ptr<Engine> OpenEngine(std::string_view db, bool create, Status* status) {
  if (pg::IsConnectionString(db)) {
    return OpenPostgres(db, status);
  }
  return OpenSqlite(db, create, status);
}

}  // namespace tavlo
