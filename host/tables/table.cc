#include "tavlo/table.h"

#include "host/tables/appends.h"
#include "host/tables/key_fetch.h"
#include "host/tables/row_mapping.h"
#include "host/tables/row_stream.h"

namespace tavlo {
namespace {

Status NoEngine() { return Status::Error(Status::Code::kInvalidUse, "no database attached"); }

}  // namespace

Table::Table(const TableDesc& desc, void* record)
    : desc_(desc),
      record_(record),
      mapping_(std::make_unique<RowMapping>(desc, record)),
      stream_(std::make_unique<RowStream>()),
      fetch_(std::make_unique<KeyFetch>()),
      appends_(std::make_unique<Appends>()) {}

Table::~Table() = default;

void Table::Attach(Engine* engine, std::string* fault) {
  stream_->Reset();
  appends_->Drop();
  appends_->Keep(1);
  CacheFetches(false);
  engine_ = engine;
  fault_ = fault;
}

void Table::Load(const ResultSet& rows) { Load(rows, fault_); }

void Table::Load(const ResultSet& rows, std::string* unfit) {
  mapping_->MapColumns(rows, &load_map_);
  mapping_->Load(rows, load_map_, unfit);
}

std::vector<Value::Kind> Table::HeldKinds(const ResultSet& rows) const {
  RowMapping::ColumnMap map;
  mapping_->MapColumns(rows, &map);
  return mapping_->HeldKinds(map);
}

bool Table::Send(std::string_view sql) {
  SendKeptRows(false);
  fetch_->Drop();
  ClearError();
  stream_->Restart();
  if (engine_ == nullptr) {
    SetError(NoEngine());
    return false;
  }
  std::unique_ptr<ResultSet> rows;
  if (source_ == nullptr || !source_->Answer(*this, sql, &rows)) {
    Status s = engine_->Query(sql, {}, &rows);
    if (!s.ok()) {
      SetError(s);
      return false;
    }
  }
  stream_->Start(std::move(rows), *mapping_);
  return true;
}

void Table::AnswerSends(std::unique_ptr<RowSource> source) { source_ = std::move(source); }

bool Table::Next() {
  ClearError();
  Status end;
  if (stream_->Next(*mapping_, fault_, &end)) return true;
  if (!end.ok()) SetError(end);
  return false;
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

bool Table::Fetch() {
  SendKeptRows(false);
  ClearError();
  if (engine_ == nullptr) {
    SetError(NoEngine());
    return false;
  }
  bool found = false;
  Status s = fetch_->Fetch(*engine_, *mapping_, fault_, &found);
  if (!s.ok()) SetError(s);
  return found;
}

void Table::CacheFetches(bool on) { fetch_->Cache(on); }

void Table::Clear() { ClearRecord(desc_, record_); }

bool Table::Append() {
  SendKeptRows(false);
  fetch_->Drop();
  ClearError();
  if (engine_ == nullptr) {
    SetError(NoEngine());
    return false;
  }
  Status s = appends_->Append(*engine_, *mapping_);
  if (!s.ok()) SetError(s);
  return s.ok();
}

bool Table::AppendKept() {
  if (!appends_->keeping() || engine_ == nullptr) return Append();
  fetch_->Drop();
  ClearError();
  Status s = appends_->Add(*engine_, *mapping_);
  if (!s.ok()) SetError(s);
  return s.ok();
}

void Table::KeepAppends(size_t rows) {
  if (rows <= 1) SendKeptRows(false);
  appends_->Keep(rows);
}

bool Table::SendKept() { return SendKeptRows(true); }

bool Table::SendKeptRows(bool put_back) {
  if (!appends_->has_kept()) return true;
  ClearError();
  Status s = appends_->Send(*engine_, *mapping_, put_back);
  if (!s.ok()) SetError(s);
  return s.ok();
}

Long Table::Records() {
  SendKeptRows(false);
  ClearError();
  if (engine_ == nullptr) {
    SetError(NoEngine());
    return -1;
  }
  std::unique_ptr<ResultSet> rows;
  Status s = engine_->Query(std::string("SELECT COUNT(*) FROM ") + desc_.name, {}, &rows);
  if (!s.ok()) {
    SetError(s);
    return -1;
  }
  if (!rows->Next()) {
    SetError(rows->status().ok() ? Status::Error("no count") : rows->status());
    return -1;
  }
  return static_cast<Long>(rows->Integer(0));
}

void Table::Open() { open_ = true; }

void Table::Close() {
  stream_->Reset();
  appends_->Drop();
  open_ = false;
}

}  // namespace tavlo
