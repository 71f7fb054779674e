// Rows copied out of a result set, to be read again later as a result set:
// the rows a table reads ahead of the procedure, the rows read for a block of
// employees at once, a row put back into a record buffer.
//
// Each cell keeps one form: the text of a text or date column; in a numeric
// one, the value as the engine held it (an integer, a real, or the text that
// a loosely typed column may hold there), so that StoredKind() tells what it
// was. Asked for in another form, a cell is converted (a number's decimal
// text, a text's leading number).
//
// Thread safety: as a result set, one thread.
// Failure contract: none; Next() ends with an ok status.
#ifndef TAVLO_HOST_DB_HELD_ROWS_H_
#define TAVLO_HOST_DB_HELD_ROWS_H_

#include <string>
#include <string_view>
#include <vector>

#include "tavlo/engine.h"

namespace tavlo {

class HeldRows : public ResultSet {
 public:
  HeldRows() = default;
  explicit HeldRows(std::vector<std::string> names) { Reset(std::move(names)); }

  // Drops every row and takes new column names.
  void Reset(std::vector<std::string> names);
  // Drops every row, keeping the names.
  void Clear();
  // Appends the current row of `src`: column i as kinds[i] (kNull: not kept;
  // kInteger or kReal: a number, kept as src.StoredKind() says).
  // REQUIRES: src has the columns of these rows; kinds has one entry each.
  void AddRow(const ResultSet& src, const std::vector<Value::Kind>& kinds);
  // Appends a row of values, one per column.
  void AddRow(const std::vector<Value>& row);

  size_t rows() const { return names_.empty() ? 0 : cells_.size() / names_.size(); }
  // The current row: kBeforeFirst until the first Next(), rows() after the
  // last.
  size_t position() const { return row_; }
  // REQUIRES: row < rows(), 0 <= column < ColumnCount().
  const Value& Cell(size_t row, int column) const { return cells_[row * names_.size() + column]; }

  int ColumnCount() const override { return static_cast<int>(names_.size()); }
  std::string ColumnName(int i) const override { return names_[i]; }
  Found Next() override;
  bool IsNull(int i) const override { return Current(i).kind == Value::Kind::kNull; }
  Value::Kind StoredKind(int i) const override { return Current(i).kind; }
  std::string Text(int i) const override { return std::string(TextView(i)); }
  std::string_view TextView(int i) const override;
  double Real(int i) const override;
  int64_t Integer(int i) const override;

  static constexpr size_t kBeforeFirst = static_cast<size_t>(-1);

 private:
  const Value& Current(int i) const { return Cell(row_, i); }

  std::vector<std::string> names_;
  std::vector<Value> cells_;
  size_t row_ = kBeforeFirst;
  mutable std::string scratch_;
};

}  // namespace tavlo

#endif  // TAVLO_HOST_DB_HELD_ROWS_H_
