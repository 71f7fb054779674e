/*
 * Inserts a table's buffered rows, either singly through Append() or gathered by Add() and sent
 * together by Send(). Gathered values lie end to end in one vector. If the joint statement fails
 * for a reason that may concern one row only, OneByOne() repeats the rows singly to find it.
 */
#include "host/tables/appends.h"

#include "host/db/held_rows.h"

namespace tavlo {
namespace {

// A statement that fails for one of these would fail again for each row.
bool FailsForEveryRow(const Status& s) {
  return s.IsBusy() || s.IsLocked() || s.IsIOError() || s.IsConnectionLost();
}

// Puts a row of RowValues() back into the buffer.
void PutBack(const RowMapping& mapping, const std::vector<Value>& row) {
  // Load() reads from a result set, so the row is wrapped in one of a single row and stepped onto.
  HeldRows held(InsertedColumns(mapping.desc()));
  held.AddRow(row);
  held.Next();
  RowMapping::ColumnMap map;
  mapping.MapColumns(held, &map);
  std::string unfit;
  mapping.Load(held, map, &unfit);
}

}  // namespace

void Appends::InsertText(const TableDesc& desc) {
  // Built once and then reused, so one object must serve one table.
  if (!insert_sql_.empty()) return;
  std::string columns;
  std::string marks;
  for (size_t i = 0; i < desc.field_count; ++i) {
    // Skipped in both lists: with fields A, B, C and B assigned, the text is "(A, C) VALUES (?,
    // ?)".
    if (desc.fields[i].assigned) continue;
    if (!columns.empty()) {
      columns += ", ";
      marks += ", ";
    }
    columns += desc.fields[i].column;
    marks += "?";
  }
  insert_sql_ =
      std::string("INSERT INTO ") + desc.name + " (" + columns + ") VALUES (" + marks + ")";
}

Status Appends::Append(Engine& engine, const RowMapping& mapping) {
  InsertText(mapping.desc());
  mapping.RowValues(&params_, 0);
  return engine.Exec(insert_sql_, params_, nullptr);
}

Status Appends::Add(Engine& engine, const RowMapping& mapping) {
  InsertText(mapping.desc());
  mapping.RowValues(&kept_, kept_.size());
  ++kept_rows_;
  if (kept_rows_ < keep_rows_) return Status::Ok();
  return Send(engine, mapping, true);
}

Status Appends::Send(Engine& engine, const RowMapping& mapping, bool put_back) {
  if (kept_rows_ == 0) return Status::Ok();
  std::vector<std::string> columns = InsertedColumns(mapping.desc());
  size_t rows = kept_rows_;
  // Emptied before the statement runs, so nothing stays kept whatever its outcome.
  kept_rows_ = 0;
  std::vector<Value> values = std::move(kept_);
  kept_.clear();
  Status s = engine.AppendRows(mapping.desc().name, columns, values, rows);
  if (s.ok()) {
    values.clear();
    if (kept_.empty() && kept_.capacity() < values.capacity()) {
      kept_.swap(values);  // its room serves the next rows
    }
    return s;
  }
  if (rows == 1 || FailsForEveryRow(s)) return s;
  return OneByOne(engine, mapping, values, rows, put_back);
}

Status Appends::OneByOne(Engine& engine, const RowMapping& mapping,
                         const std::vector<Value>& values, size_t rows, bool put_back) {
  // Six values for two rows make a width of 3; the second row is values 3 to 5.
  size_t width = values.size() / rows;
  std::vector<Value> row;
  for (size_t k = 0; k < rows; ++k) {
    row.assign(values.begin() + k * width, values.begin() + (k + 1) * width);
    Status s = engine.Exec(insert_sql_, row, nullptr);
    if (!s.ok()) {
      if (put_back) PutBack(mapping, row);
      return s;
    }
  }
  return Status::Ok();
}

}  // namespace tavlo
