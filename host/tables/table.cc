/*
 * Ties one record buffer to an engine by handing each job to a helper: the mapping moves values
 * between rows and the record, the stream walks the rows of the last Send(), and the others fetch
 * by key and append. Next(), Fetch() and Load() all write into that same buffer. Send(), Fetch(),
 * Append() and Records() first send the rows kept for appending, so that their own statement comes
 * after them.
 */
#include "tavlo/table.h"

#include "host/tables/appends.h"
#include "host/tables/key_fetch.h"
#include "host/tables/row_mapping.h"
#include "host/tables/row_stream.h"

namespace tavlo {
namespace {

Status NoEngine() { return Status::Error(Status::Code::kInvalidUse, "no database attached"); }

}  // namespace

// `record` is held by pointer and not owned, so it must outlive the table.
Table::Table(const TableDesc& desc, void* record)
    : desc_(desc),
      record_(record),
      mapping_(std::make_unique<RowMapping>(desc, record)),
      stream_(std::make_unique<RowStream>()),
      fetch_(std::make_unique<KeyFetch>()),
      appends_(std::make_unique<Appends>()) {}

Table::~Table() = default;

void Table::Attach(Engine* engine, FirstFailure* fault) {
  // Rows, kept appends and cached fetches belong to the engine before, so they go before engine_
  // changes. Kept rows are dropped unsent: call SendKept() first to store them.
  stream_->Reset();
  appends_->Drop();
  appends_->Keep(1);
  CacheFetches(false);
  engine_ = engine;
  fault_ = fault;
}

void Table::Load(const ResultSet& rows) {
  mapping_->MapColumns(rows, &load_map_);
  mapping_->Load(rows, load_map_, fault_);
}

void Table::Load(const ResultSet& rows, std::string* unfit) {
  mapping_->MapColumns(rows, &load_map_);
  mapping_->Load(rows, load_map_, unfit);
}

std::vector<Value::Kind> Table::HeldKinds(const ResultSet& rows) const {
  RowMapping::ColumnMap map;
  mapping_->MapColumns(rows, &map);
  return mapping_->HeldKinds(map);
}

Status Table::Send(std::string_view sql) {
  SendKeptRows(false);
  fetch_->Drop();
  // Emptied before the steps that can return an error, so that after a failed Send() Next() finds
  // no row, not one of an older statement.
  stream_->Restart();
  if (engine_ == nullptr) return NoEngine();
  std::unique_ptr<ResultSet> rows;
  if (source_ == nullptr || !source_->Answer(*this, sql, &rows)) {
    Status s = engine_->Query(sql, {}, &rows);
    if (!s.ok()) return s;
  }
  stream_->Start(std::move(rows), *mapping_);
  return Status::Ok();
}

void Table::AnswerSends(std::unique_ptr<RowSource> source) { source_ = std::move(source); }

Found Table::Next() {
  Found row;
  row.found = stream_->Next(*mapping_, fault_, &row.status);
  return row;
}

void Table::ReadAhead(size_t rows) { stream_->ReadAhead(rows); }

std::vector<std::string> Table::TextsAhead(std::string_view column) const {
  return stream_->TextsAhead(*mapping_, column);
}

std::vector<std::string> Table::TextsOfBlock(std::string_view column) const {
  return stream_->TextsOfBlock(*mapping_, column);
}

std::vector<std::string> Table::TextsOfNextBlock(std::string_view column) {
  return stream_->TextsOfNextBlock(*mapping_, column);
}

uint64_t Table::read_ahead_block() const { return stream_->block(); }

Found Table::Fetch() {
  SendKeptRows(false);
  Found row;
  row.status =
      engine_ == nullptr ? NoEngine() : fetch_->Fetch(*engine_, *mapping_, fault_, &row.found);
  return row;
}

void Table::CacheFetches(bool on) { fetch_->Cache(on); }

void Table::Clear() { ClearRecord(desc_, record_); }

Status Table::Append() {
  SendKeptRows(false);
  fetch_->Drop();
  if (engine_ == nullptr) return NoEngine();
  return appends_->Append(*engine_, *mapping_);
}

Status Table::AppendKept() {
  // Append() covers both cases: it sends the row at once, or returns the error for no engine.
  if (!appends_->keeping() || engine_ == nullptr) return Append();
  fetch_->Drop();
  return appends_->Add(*engine_, *mapping_);
}

void Table::KeepAppends(size_t rows) {
  if (rows <= 1) SendKeptRows(false);
  appends_->Keep(rows);
}

Status Table::SendKept() { return SendKeptRows(true); }

Status Table::SendKeptRows(bool put_back) {
  // Rows are kept only while an engine is attached, and Attach() drops them before it changes
  // engine_, so past this check engine_ is not null.
  if (!appends_->has_kept()) return Status::Ok();
  return appends_->Send(*engine_, *mapping_, put_back);
}

Counted Table::Records() {
  SendKeptRows(false);
  Counted count;
  if (engine_ == nullptr) {
    count.status = NoEngine();
    return count;
  }
  std::unique_ptr<ResultSet> rows;
  count.status = engine_->Query(std::string("SELECT COUNT(*) FROM ") + desc_.name, {}, &rows);
  if (!count.status.ok()) return count;
  if (Found row = rows->Next(); !row) {
    // A count gives one row even for an empty table, so an end without an error is made a failure
    // here.
    count.status = row.status.ok() ? Status::Error("no count") : row.status;
    return count;
  }
  count.rows = static_cast<Long>(rows->Integer(0));
  return count;
}

void Table::Open() { open_ = true; }

// Kept rows are dropped, not sent; the engine stays attached.
void Table::Close() {
  stream_->Reset();
  appends_->Drop();
  open_ = false;
}

}  // namespace tavlo
