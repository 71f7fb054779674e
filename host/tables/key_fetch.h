// A key fetch: the row of a table whose key equals the buffer's key fields,
// with a cache of the keys fetched before.
//
// Fetch() selects by every key field (a table without key fields fetches its
// first row) and loads the row into the buffer. While the cache is on, a key
// fetched before (found or not) is answered from what was read then, without
// the engine; Drop() and Cache() empty it. For a table that nothing else
// writes meanwhile, in one transaction: the table drops the cache whenever it
// changes the table itself, and the caller turns it off before anything else
// may.
//
// Thread safety: none; it belongs to its table's thread.
// Failure contract: Fetch() returns the engine's error; a key without a row
// is no error (*found false, the buffer as it was). A value of the row unfit
// for its field is noted in the FirstFailure given, when one is.
#ifndef TAVLO_HOST_TABLES_KEY_FETCH_H_
#define TAVLO_HOST_TABLES_KEY_FETCH_H_

#include <string>
#include <unordered_map>
#include <vector>

#include "host/tables/row_mapping.h"
#include "tavlo/engine.h"
#include "tavlo/status.h"

namespace tavlo {

class KeyFetch {
 public:
  // `fault`: where an unfit value of the row is noted (see RowMapping).
  Status Fetch(Engine& engine, const RowMapping& mapping, FirstFailure* fault, bool* found);
  void Cache(bool on) {
    cache_ = on;
    fetched_.clear();
  }
  void Drop() { fetched_.clear(); }

 private:
  // A fetched row: its mapped fields' bytes, or no row.
  struct Fetched {
    bool found = false;
    std::vector<int> fields;
    std::string bytes;
  };

  bool cache_ = false;
  std::unordered_map<std::string, Fetched> fetched_;
  std::string sql_;
  std::vector<Value> params_;
  RowMapping::ColumnMap map_;
};

}  // namespace tavlo

#endif  // TAVLO_HOST_TABLES_KEY_FETCH_H_
