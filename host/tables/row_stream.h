// The rows of a table's last Send(), handed out one at a time, optionally
// read ahead a block at a time.
//
// ReadAhead(n) with n > 1 makes Next() read the rows n at a time, a block,
// and hand them out one by one, so that TextsAhead() can tell what comes and
// block() which block the current row came from; an error met while reading
// ahead comes after the rows read before it, as it would without. Rows read
// ahead already are handed out whatever ReadAhead() says later.
// TextsOfNextBlock() reads the block after the current one when it is asked
// (so at most two blocks are held). Texts are cut as their field would hold
// them.
//
// Thread safety: none; it belongs to its table's thread.
// Failure contract: Next() returns whether it loaded a row; after the last
// row, *end is how the rows ended (the engine's error, or Ok). A value of a
// row unfit for its field is no failure of Next(): it is noted in the
// FirstFailure given, when one is.
#ifndef TAVLO_HOST_TABLES_ROW_STREAM_H_
#define TAVLO_HOST_TABLES_ROW_STREAM_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/held_rows.h"
#include "host/tables/row_mapping.h"
#include "tavlo/engine.h"
#include "tavlo/status.h"

namespace tavlo {

class RowStream {
 public:
  RowStream();

  // Drops the rows and the blocks read ahead.
  void Reset();
  // Drops them and starts a new block number, for a new statement.
  void Restart() {
    Reset();
    ++block_;
  }
  // Hands out `rows` from now on. REQUIRES: after Restart().
  void Start(std::unique_ptr<ResultSet> rows, const RowMapping& mapping);

  // Loads the next row into the buffer; `fault` as in RowMapping::Load.
  bool Next(const RowMapping& mapping, FirstFailure* fault, Status* end);

  void ReadAhead(size_t rows) { read_ahead_ = rows; }
  std::vector<std::string> TextsAhead(const RowMapping& mapping, std::string_view column) const;
  std::vector<std::string> TextsOfBlock(const RowMapping& mapping, std::string_view column) const;
  std::vector<std::string> TextsOfNextBlock(const RowMapping& mapping, std::string_view column);
  uint64_t block() const { return block_; }

 private:
  // Reads up to read_ahead_ rows of rows_ into `block`.
  void ReadBlock(const RowMapping& mapping, HeldRows* block);
  // Starts the next block: the one read already, else read now; false when
  // it has no row.
  bool ReadRowsAhead(const RowMapping& mapping);
  // The texts of `column` in `block` from row `from` on.
  std::vector<std::string> TextsOf(const RowMapping& mapping, const HeldRows& block, size_t from,
                                   std::string_view column) const;

  std::unique_ptr<ResultSet> rows_;
  RowMapping::ColumnMap map_;
  size_t read_ahead_ = 1;
  std::unique_ptr<HeldRows> ahead_;  // rows read from rows_, not all handed out
  std::unique_ptr<HeldRows> next_;   // the block after, when next_read_
  bool next_read_ = false;
  Status end_status_;  // how the rows ended
  uint64_t block_ = 0;
};

}  // namespace tavlo

#endif  // TAVLO_HOST_TABLES_ROW_STREAM_H_
