// A table's appends: one row at a time by a prepared INSERT, or kept and
// sent many rows to one statement.
//
// Keep(n) with n > 1 makes Add() keep the buffer's row with those kept
// before it; the rows go at the n-th, or at Send(). When the statement of the
// kept rows fails for a reason that is not common to every row (anything but
// a busy or locked database, an I/O error, a lost connection), they are sent
// again one at a time: the rows before the first that fails on its own are
// then in the table, and with `put_back` that row goes back into the buffer.
// Drop() forgets the kept rows unsent.
//
// Thread safety: none; it belongs to its table's thread.
// Failure contract: Append(), Add() and Send() return the engine's error for
// the row or rows they sent (Ok when they sent none); the rows sent are gone
// from the keeping whatever the outcome.
#ifndef TAVLO_HOST_TABLES_APPENDS_H_
#define TAVLO_HOST_TABLES_APPENDS_H_

#include <string>
#include <vector>

#include "host/tables/row_mapping.h"
#include "tavlo/engine.h"
#include "tavlo/status.h"

namespace tavlo {

class Appends {
 public:
  // Inserts the buffer as a new row.
  Status Append(Engine& engine, const RowMapping& mapping);

  void Keep(size_t rows) { keep_rows_ = rows; }
  bool keeping() const { return keep_rows_ > 1; }
  bool has_kept() const { return kept_rows_ != 0; }
  // Keeps the buffer's row; sends the kept rows when there are Keep() of
  // them. REQUIRES: keeping().
  Status Add(Engine& engine, const RowMapping& mapping);
  Status Send(Engine& engine, const RowMapping& mapping, bool put_back);
  void Drop() {
    kept_rows_ = 0;
    kept_.clear();
  }

 private:
  void InsertText(const TableDesc& desc);
  Status OneByOne(Engine& engine, const RowMapping& mapping, const std::vector<Value>& values,
                  size_t rows, bool put_back);

  std::string insert_sql_;
  size_t keep_rows_ = 1;       // Keep(): rows to one statement
  size_t kept_rows_ = 0;       // rows kept and not yet sent
  std::vector<Value> kept_;    // their values, row after row
  std::vector<Value> params_;  // Append()'s values
};

}  // namespace tavlo

#endif  // TAVLO_HOST_TABLES_APPENDS_H_
