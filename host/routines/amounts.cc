#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/db/cells.h"
#include "host/db/sql_literals.h"
#include "host/routines/employee_blocks.h"
#include "host/routines/grouping_cache.h"
#include "tavlo/calendar.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"

namespace tavlo {
namespace {

const std::vector<int> kNoGroupings;

// The day numbers of the few dates an employee's amounts have: each concept
// comes with the same dates in the same order, so the date sought is mostly
// the one after the last found.
class DateDays {
 public:
  std::optional<Long> Of(std::string_view date) {
    for (size_t k = 0; k < seen_.size(); ++k) {
      size_t i = (next_ + k) % seen_.size();
      if (seen_[i].first != date) continue;
      next_ = i + 1;
      return seen_[i].second;
    }
    if (seen_.size() >= kKept) return ParseIsoDate(date);
    seen_.emplace_back(std::string(date), ParseIsoDate(date));
    next_ = seen_.size();
    return seen_.back().second;
  }

 private:
  static constexpr size_t kKept = 64;
  std::vector<std::pair<std::string, std::optional<Long>>> seen_;
  size_t next_ = 0;
};

// The statement of the amounts of `codes` dated `from` or later (every one
// when `from` is 0), and its parameters. On PostgreSQL a date is a date,
// compared as one (a date kept as text fails rather than compares as text).
// On SQLite a date is a text: one of the form YYYY-MM-DD sorts as its date
// does, whatever follows it, but one of another form (a database made
// without the schema's checks) may sort anywhere, so it is read whatever it
// says and stops the run as unfit.
std::string AmountsOf(const Engine& engine, const std::vector<std::string>& codes, Long from,
                      std::vector<Value>* params) {
  params->clear();
  for (const std::string& code : codes) params->push_back(Value::TextValue(code));
  std::string sql = "SELECT EMPLEADO, CONCEPTO, FECHA, VALOR, HORAS FROM ACU WHERE EMPLEADO IN (" +
                    ParameterMarks(codes.size()) + ") AND FECHA IS NOT NULL";
  std::string bound = from > 1 ? IsoDate(from) : std::string();
  if (!bound.empty()) {
    sql += engine.Kind() == "sqlite" ? " AND (FECHA >= ? OR FECHA NOT GLOB '\?\?\?\?-\?\?-*')"
                                     : " AND FECHA >= CAST(? AS DATE)";
    params->push_back(Value::TextValue(bound));
  }
  // NULL first, as SQLite places it (PostgreSQL is told so), for every key:
  // the order of ACU's index.
  return sql +
         " ORDER BY EMPLEADO NULLS FIRST, CONCEPTO NULLS FIRST, FECHA NULLS FIRST,"
         " VALOR NULLS FIRST, HORAS NULLS FIRST";
}

// Reads the amounts of `codes` dated cache.earliest or later in every
// grouping into the cache's block, and sends the statement of the `next`
// block ahead (when not empty); false on an engine error (nothing is then
// held).
bool ReadAmounts(Host& h, GroupingCache& cache, const std::vector<std::string>& codes,
                 const std::vector<std::string>& next) {
  cache.block.clear();
  cache.held = nullptr;
  cache.from = cache.earliest;
  for (const std::string& code : codes) cache.block[code];
  std::vector<Value> params;
  std::string sql = AmountsOf(*h.engine(), codes, cache.from, &params);
  std::unique_ptr<ResultSet> rows;
  Status s = h.engine()->Query(sql, params, &rows);
  if (!s.ok()) {
    cache.block.clear();
    return false;
  }
  if (!next.empty()) {
    sql = AmountsOf(*h.engine(), next, cache.from, &params);
    h.engine()->Prefetch(sql, params);
  }
  EmployeeAmounts* into = nullptr;
  std::string employee;
  const std::vector<int>* groups = nullptr;
  std::string concept_code;
  DateDays days;
  Found row;
  while ((row = rows->Next())) {
    if (into == nullptr || rows->TextView(0) != employee) {
      employee.assign(rows->TextView(0));
      auto it = cache.block.find(employee);
      into = it == cache.block.end() ? nullptr : &it->second;
      groups = nullptr;
    }
    if (into == nullptr) continue;
    std::string_view code = rows->TextView(1);
    if (groups == nullptr || code != concept_code) {
      concept_code.assign(code);
      auto it = cache.concept_groupings.find(concept_code);
      groups = it == cache.concept_groupings.end() ? &kNoGroupings : &it->second;
    }
    if (groups->empty()) continue;
    std::optional<Long> day = days.Of(rows->TextView(2).substr(0, 10));
    if (!day) {
      if (into->unfit.empty()) {
        into->unfit = "ACU.FECHA of EMPLEADO '" + employee + "' is '" +
                      std::string(rows->TextView(2)) + "', not a date";
      }
      continue;
    }
    double value, hours;
    Unfit unfit_value = RealCell(*rows, 3, rows->StoredKind(3), &value);
    Unfit unfit_hours = RealCell(*rows, 4, rows->StoredKind(4), &hours);
    if ((unfit_value != Unfit::kFits || unfit_hours != Unfit::kFits) && into->unfit.empty()) {
      int col = unfit_value != Unfit::kFits ? 3 : 4;
      into->unfit = std::string("ACU.") + (col == 3 ? "VALOR" : "HORAS") + " of EMPLEADO '" +
                    employee + "', CONCEPTO '" + concept_code + "', FECHA '" +
                    std::string(rows->TextView(2)) + "' is '" +
                    QuotedText(ShownCell(*rows, col, rows->StoredKind(col)), 40) + "'" +
                    UnfitWords(col == 3 ? unfit_value : unfit_hours);
    }
    for (int g : *groups) into->amounts.push_back(GroupedAmount{g, *day, value, hours});
    if (h.explanation != nullptr) into->concepts.resize(into->amounts.size(), concept_code);
  }
  if (!row.status.ok()) {
    cache.block.clear();
    return false;
  }
  return true;
}

// Makes the employee's amounts from `start` on the held ones, reading them
// with those of the employees after it when they are not in the block, or
// not from so early; false on an engine error (nothing is then held).
bool HoldEmployee(Host& h, GroupingCache& cache, std::string_view employee, Long start) {
  if (cache.earliest == 0 || start < cache.earliest) cache.earliest = start;
  const bool early = start < cache.from;
  if (!early && cache.held != nullptr && cache.held_employee == employee) return true;
  cache.held = nullptr;
  std::string code(employee);
  auto it = early ? cache.block.end() : cache.block.find(code);
  if (it == cache.block.end()) {
    std::vector<std::string> codes = EmployeesOfCurrentBlock(h, employee);
    std::vector<std::string> next;
    if (codes.size() > 1) next = EmployeesOfNextBlock(h);
    if (!ReadAmounts(h, cache, codes, next)) return false;
    it = cache.block.find(code);
  }
  if (!it->second.unfit.empty())
    h.run.fault.Note(Status::Error(Status::Code::kData, it->second.unfit));
  cache.held = &it->second;
  cache.held_employee = std::move(code);
  return true;
}

// Notes in `noted` (when not null) the amount just added to its sum.
void NoteRow(ExplainedSum* noted, std::string_view concept_code, Long day, double value,
             double hours) {
  if (noted == nullptr) return;
  noted->rows.push_back(ExplainedRow{std::string(TrimRight(concept_code)), day, value, hours});
}

Real CachedSum(Host& h, GroupingCache& cache, std::string_view employee, int group, Long start,
               Long end, Byte kind, ExplainedSum* noted) {
  if (!HoldEmployee(h, cache, employee, start)) return 0;
  Real sum = 0;
  const std::vector<GroupedAmount>& amounts = cache.held->amounts;
  for (size_t i = 0; i < amounts.size(); ++i) {
    const GroupedAmount& a = amounts[i];
    if (a.day < start || a.day > end || a.grouping != group) continue;
    sum += kind == 1 ? a.hours : a.value;
    if (noted != nullptr) {
      const std::vector<std::string>& concepts = cache.held->concepts;
      NoteRow(noted, i < concepts.size() ? std::string_view(concepts[i]) : std::string_view(),
              a.day, a.value, a.hours);
    }
  }
  return sum;
}

Real SumAmounts(Host& h, std::string_view employee, const std::string& group, Long start, Long end,
                Byte kind, ExplainedSum* noted) {
  if (h.engine() == nullptr || group.empty()) return 0;
  if (end < start) return 0;
  GroupingCache& cache = GroupingCacheOf(h);
  if (cache.attachment == h.attachment()) {
    auto id = cache.grouping_ids.find(group);
    if (id == cache.grouping_ids.end()) return 0;
    return CachedSum(h, cache, TrimRight(employee), id->second, start, end, kind, noted);
  }

  // Summed here, not by the engine, so that each amount is checked as the
  // cached sums check it.
  const char* sql =
      kind == 1 ? "SELECT ACU.HORAS, ACU.CONCEPTO, ACU.FECHA, ACU.VALOR FROM AGR JOIN ACU ON "
                  "ACU.CONCEPTO = AGR.CONCEPTO "
                  "WHERE AGR.AGRUPACION = ? AND ACU.EMPLEADO = ? AND ACU.FECHA >= ? AND "
                  "ACU.FECHA <= ?"
                : "SELECT ACU.VALOR, ACU.CONCEPTO, ACU.FECHA, ACU.HORAS FROM AGR JOIN ACU ON "
                  "ACU.CONCEPTO = AGR.CONCEPTO "
                  "WHERE AGR.AGRUPACION = ? AND ACU.EMPLEADO = ? AND ACU.FECHA >= ? AND "
                  "ACU.FECHA <= ?";
  std::string code(TrimRight(employee));
  std::unique_ptr<ResultSet> rows;
  Status s = h.engine()->Query(sql,
                               {Value::TextValue(group), Value::TextValue(code),
                                Value::TextValue(IsoDate(start)), Value::TextValue(IsoDate(end))},
                               &rows);
  if (!s.ok()) return 0;
  Real sum = 0;
  while (rows->Next()) {
    double amount;
    Value::Kind stored = rows->StoredKind(0);
    Unfit unfit = RealCell(*rows, 0, stored, &amount);
    if (unfit != Unfit::kFits && h.run.fault.ok()) {
      h.run.fault.Note(
          Status::Error(Status::Code::kData,
                        std::string("ACU.") + (kind == 1 ? "HORAS" : "VALOR") + " of EMPLEADO '" +
                            code + "', CONCEPTO '" + std::string(rows->TextView(1)) + "', FECHA '" +
                            std::string(rows->TextView(2)) + "' is '" +
                            QuotedText(ShownCell(*rows, 0, stored), 40) + "'" + UnfitWords(unfit)));
    }
    sum += amount;
    if (noted != nullptr) {
      double other = 0;
      RealCell(*rows, 3, rows->StoredKind(3), &other);
      std::optional<Long> day = ParseIsoDate(rows->TextView(2).substr(0, 10));
      NoteRow(noted, rows->TextView(1), day.value_or(0), kind == 1 ? other : amount,
              kind == 1 ? amount : other);
    }
  }
  return sum;
}

}  // namespace

Real O_SALPRO(std::string_view code_a, std::string_view code_b, std::string_view employee,
              std::string_view grouping, Long start, Long end, Byte kind, Byte flag1, Byte flag2,
              Byte flag3) {
  (void)code_a;
  (void)code_b;
  (void)flag1;
  (void)flag2;
  (void)flag3;
  Host& h = ThisHost();
  std::string group(TrimRight(grouping));
  if (start < 1) start = 1;
  ExplainedSum* noted = nullptr;
  if (ExplainedEmployee* x = Explained(h)) {
    x->sums.emplace_back();
    noted = &x->sums.back();
    noted->grouping = group;
    noted->from = start;
    noted->to = end;
    noted->kind = kind;
  }
  Real sum = SumAmounts(h, employee, group, start, end, kind, noted);
  if (noted != nullptr) noted->sum = sum;
  return sum;
}

}  // namespace tavlo
