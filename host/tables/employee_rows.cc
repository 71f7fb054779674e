#include "host/tables/employee_rows.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "host/db/sql_literals.h"
#include "host/db/watched_engine.h"
#include "tavlo/ascii.h"

namespace tavlo {
namespace {

// The codes trimmed, each once, in their order.
std::vector<std::string> Distinct(std::vector<std::string> codes) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (std::string& code : codes) {
    code.resize(TrimRight(code).size());
    if (seen.insert(code).second) out.push_back(std::move(code));
  }
  return out;
}

}  // namespace

std::vector<std::string> CodesOfBlock(const Table& emp) {
  return Distinct(emp.TextsOfBlock("EMPLEADO"));
}

std::vector<std::string> CodesOfNextBlock(Table& emp) {
  return Distinct(emp.TextsOfNextBlock("EMPLEADO"));
}

bool EmployeeRows::Answer(Table& table, std::string_view sql, std::unique_ptr<ResultSet>* rows) {
  if (!requested_) return false;
  requested_ = false;
  std::string code = std::move(request_);
  request_.clear();
  Status failure;
  const HeldRows* held = RowsOf(table, code, &failure);
  if (!failure.ok()) NoteFailure(sql, failure);
  if (held == nullptr) return rule_.nullable && failure.ok() && OwnRows(sql, code, rows);
  *rows = std::make_unique<HeldRows>(*held);
  return true;
}

bool RequestedRows::Answer(Table& table, std::string_view sql, std::unique_ptr<ResultSet>* rows) {
  (void)table;
  if (!requested_) return false;
  requested_ = false;
  if (watched_ == nullptr || watched_->watched() == nullptr) return false;
  return watched_->QueryAs(sql, sql_, params_, rows).ok();
}

bool EmployeeRows::OwnRows(std::string_view sql, const std::string& code,
                           std::unique_ptr<ResultSet>* rows) {
  if (watched_ == nullptr || watched_->watched() == nullptr) return false;
  std::string own = "SELECT * FROM " + std::string(rule_.table) + " WHERE EMPLEADO = ? ORDER BY " +
                    std::string(rule_.order) + " NULLS FIRST";
  return watched_->QueryAs(sql, own, {Value::TextValue(code)}, rows).ok();
}

const HeldRows* EmployeeRows::RowsOf(Table& table, const std::string& code, Status* failure) {
  // Only the current EMP row's own statement, its code as EMP holds it.
  if (code.empty() || code != h_.EMP.EMPLEADO.View() || code != h_.EMP.EMPLEADO.Trimmed()) {
    return nullptr;
  }
  Held* held = nullptr;
  if (attachment_ == h_.attachment() && emp_block_ == h_.emp.read_ahead_block()) {
    held = Find(code);
  }
  if (held == nullptr) {
    if (!ReadBlock(table, code, failure)) return nullptr;
    held = Find(code);
  }
  return held == nullptr || held->tied ? nullptr : &held->rows;
}

EmployeeRows::Held* EmployeeRows::Find(std::string_view code) {
  for (size_t at : {last_, last_ + 1}) {
    if (at < held_ && block_[at].code == code) {
      last_ = at;
      return &block_[at];
    }
  }
  auto it = std::lower_bound(by_code_.begin(), by_code_.end(), code,
                             [](const auto& entry, std::string_view c) { return entry.first < c; });
  if (it == by_code_.end() || it->first != code) return nullptr;
  last_ = it->second;
  return &block_[it->second];
}

void EmployeeRows::NoteFailure(std::string_view sql, const Status& status) {
  if (watched_ != nullptr) watched_->Note(sql, status);
}

std::string EmployeeRows::BlockStatement(const std::vector<std::string>& codes,
                                         std::vector<Value>* params) const {
  params->clear();
  for (const std::string& c : codes) params->push_back(Value::TextValue(c));
  // NULLS FIRST after each key: SQLite's own order, and PostgreSQL's index.
  std::string sql = "SELECT * FROM " + std::string(rule_.table) + " WHERE EMPLEADO IN (" +
                    ParameterMarks(codes.size()) + ") ORDER BY EMPLEADO NULLS FIRST, " +
                    std::string(rule_.order) + " NULLS FIRST";
  if (!rule_.then.empty()) sql += ", " + std::string(rule_.then) + " NULLS FIRST";
  return sql;
}

bool EmployeeRows::ReadBlock(Table& table, const std::string& code, Status* failure) {
  attachment_ = 0;
  held_ = 0;
  by_code_.clear();
  last_ = 0;
  // The whole block, whichever of its employees asks first, so that the
  // statement sent ahead for it is the one asked for.
  if (watched_ == nullptr || watched_->watched() == nullptr) return false;
  if (rule_.few_ask && watched_->watched()->Kind() == "sqlite") return false;
  std::vector<std::string> codes = CodesOfBlock(h_.emp);
  // A block of one is the employee's own statement.
  if (codes.size() < 2 || std::find(codes.begin(), codes.end(), code) == codes.end()) {
    return false;
  }
  std::vector<Value> params;
  std::string sql = BlockStatement(codes, &params);
  std::unique_ptr<ResultSet> rows;
  if (Status s = watched_->watched()->Query(sql, params, &rows); !s.ok()) {
    *failure = s;
    return false;
  }
  // The next block's statement, as it will be asked for at that block's
  // first employee, goes ahead while this block's employees are computed.
  std::vector<std::string> next = CodesOfNextBlock(h_.emp);
  if (next.size() > 1) {
    std::vector<Value> ahead;
    std::string ahead_sql = BlockStatement(next, &ahead);
    watched_->watched()->Prefetch(ahead_sql, ahead);
  }
  // Rows tie when they tie on the order the procedure asks for.
  std::string_view own_order = rule_.order;
  std::vector<std::string> names;
  int employee = -1, order = -1;
  for (int i = 0; i < rows->ColumnCount(); ++i) {
    names.push_back(rows->ColumnName(i));
    std::string name = AsciiUpper(names.back());
    if (name == "EMPLEADO") employee = i;
    if (name == own_order) order = i;
  }
  if (employee < 0 || order < 0) return false;
  if (block_.size() < codes.size()) block_.resize(codes.size());
  for (size_t i = 0; i < codes.size(); ++i) {
    Held& held = block_[i];
    held.code = std::move(codes[i]);
    held.tied = false;
    // A fresh one: rows kept from earlier blocks would hold the storage of
    // the longest history met so far.
    held.rows = HeldRows(names);
    by_code_.emplace_back(held.code, i);
  }
  held_ = codes.size();
  std::sort(by_code_.begin(), by_code_.end());
  // An employee read ahead twice has one entry: the first.
  auto twice = std::unique(by_code_.begin(), by_code_.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; });
  for (auto it = twice; it != by_code_.end(); ++it) block_[it->second].code.clear();
  by_code_.erase(twice, by_code_.end());
  std::vector<Value::Kind> kinds = table.HeldKinds(*rows);
  Held* into = nullptr;
  std::string current;
  // The order value of the employee's last row: its kind and text.
  Value::Kind last_kind = Value::Kind::kNull;
  std::string last;
  bool any = false;
  Found row;
  while ((row = rows->Next())) {
    bool first = !any || rows->TextView(employee) != current;
    any = true;
    if (first) {
      current.assign(rows->TextView(employee));
      into = Find(current);
    }
    if (into == nullptr) continue;
    Value::Kind kind = rows->StoredKind(order);
    std::string_view value = kind == Value::Kind::kNull ? "" : rows->TextView(order);
    if (!first && kind == last_kind && value == last) into->tied = true;
    last_kind = kind;
    last.assign(value);
    into->rows.AddRow(*rows, kinds);
  }
  if (!row.status.ok()) {
    *failure = row.status;
    held_ = 0;
    by_code_.clear();
    return false;
  }
  last_ = 0;
  attachment_ = h_.attachment();
  emp_block_ = h_.emp.read_ahead_block();
  return true;
}

}  // namespace tavlo
