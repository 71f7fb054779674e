/*
 * Answers which value a concept's variable has for the current employee, from the CVR table.
 * O_CARGARCVR reads the CVR rows of one concept into the Host's cache, and VARCPTGEN looks there
 * when the cache belongs to the concept and attachment it is asked for, or else runs its own
 * query. Both paths prefer the employee's own value to the general one, which is the row with a
 * blank employee, and both pass what they return through Presented().
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "host/routines/variable_cache.h"
#include "tavlo/ascii.h"
#include "tavlo/calendar.h"
#include "tavlo/host.h"
#include "tavlo/routines.h"

namespace tavlo {
namespace {

// A value written as a date comes back as its day number.
std::string Presented(std::string_view value) {
  // Trailing blanks are dropped only for the date test: a value that is not a date comes back with
  // its blanks.
  std::optional<Long> day = ParseIsoDate(TrimRight(value));
  if (day) return std::to_string(*day);
  return std::string(value);
}

std::string_view CurrentEmployee() { return ThisHost().EMP.EMPLEADO.Trimmed(); }

// The upper-case form of a variable name, in `room` when it fits.
std::string_view UpperName(std::string_view name, char (&room)[64], std::string* longer) {
  // The result points into `room` or `*longer`, so both must outlive it. "Tope  " gives "TOPE",
  // four characters of `room`.
  name = TrimRight(name);
  // A name of exactly 64 characters still fits, as no terminator is written.
  if (name.size() > sizeof room) {
    *longer = AsciiUpper(name);
    return *longer;
  }
  for (size_t i = 0; i < name.size(); ++i) room[i] = AsciiUpper(name[i]);
  return std::string_view(room, name.size());
}

}  // namespace

void O_CARGARCVR(std::string_view what) {
  (void)what;
  Host& h = ThisHost();
  VariableCache& cache = VariableCacheOf(h);
  // Emptied before the first early return, so that a load that fails does not leave the previous
  // concept's values behind.
  cache = VariableCache();
  if (h.engine() == nullptr) return;
  std::string code(h.GLO.TAB_C[0].CODIGO.Trimmed());
  std::unique_ptr<ResultSet> rows;
  Status s = h.engine()->Query("SELECT VARIABLE, EMPLEADO, VALOR FROM CVR WHERE CONCEPTO = ?",
                               {Value::TextValue(code)}, &rows);
  if (!s.ok()) return;
  TextKeyMap<size_t> index;  // the upper-case variable name: its index in `variables`
  Found row;
  while ((row = rows->Next())) {
    // Found as VARCPTGEN is asked: in any case, trailing blanks ignored.
    auto [at, added] =
        index.try_emplace(AsciiUpper(TrimRight(rows->TextView(0))), cache.variables.size());
    // Grows only for a new name, which keeps each index handed out above equal to a position in
    // `variables`.
    if (added) cache.variables.emplace_back();
    const size_t variable = at->second;
    std::string employee(TrimRight(rows->TextView(1)));
    std::string value = Presented(rows->TextView(2));
    if (employee.empty()) {
      cache.variables[variable].has_general = true;
      cache.variables[variable].general = std::move(value);
      continue;
    }
    // `by_employee` gives a position in `own`, where each employee has a short list of (variable
    // index, value) pairs.
    auto [entry, fresh] = cache.by_employee.try_emplace(std::move(employee), cache.own.size());
    if (fresh) cache.own.emplace_back();
    OwnValues& own = cache.own[entry->second];
    auto same = std::find_if(own.begin(), own.end(),
                             [variable](const auto& v) { return v.first == variable; });
    if (same == own.end()) {
      own.emplace_back(variable, std::move(value));
    } else {
      same->second = std::move(value);  // the last row read wins
    }
  }
  // The loop ends alike at the last row and at an error; a partly read concept must not pass for a
  // whole one.
  if (!row.status.ok()) {
    cache = VariableCache();
    return;
  }
  // VARCPTGEN searches this list by halves, so it must be sorted by name.
  cache.names.assign(index.begin(), index.end());
  std::sort(cache.names.begin(), cache.names.end());
  // The concept and attachment are noted last, once all rows are in, since they are what VARCPTGEN
  // matches before it uses the cache.
  cache.concept_code = code;
  cache.attachment = h.attachment();
}

std::string VARCPTGEN(std::string_view name, std::string_view type1, std::string_view type2,
                      std::string_view concept_code, Byte flag) {
  (void)type1;
  (void)type2;
  (void)flag;
  Host& h = ThisHost();
  if (h.engine() == nullptr) return "";
  const std::string_view code = TrimRight(concept_code);
  const std::string_view employee = CurrentEmployee();
  char room[64];
  std::string longer;
  const std::string_view upper = UpperName(name, room, &longer);

  VariableCache& cache = VariableCacheOf(h);
  if (cache.attachment == h.attachment() && cache.concept_code == code) {
    auto it = std::lower_bound(cache.names.begin(), cache.names.end(), upper,
                               [](const auto& entry, std::string_view name) {
                                 return std::string_view(entry.first) < name;
                               });
    // The cache holds every variable of the concept, so a name not in it needs no query.
    if (it == cache.names.end() || it->first != upper) return "";
    const size_t variable = it->second;
    if (!employee.empty()) {
      // Calls in a row for one employee skip the map; kNone also remembers that the employee has
      // no values of their own.
      if (!cache.has_last || cache.last_employee != employee) {
        auto own = cache.by_employee.find(employee);
        cache.last_employee.assign(employee);
        cache.last_own = own == cache.by_employee.end() ? VariableCache::kNone : own->second;
        cache.has_last = true;
      }
      if (cache.last_own != VariableCache::kNone) {
        for (const auto& [index, value] : cache.own[cache.last_own]) {
          if (index == variable) return value;
        }
      }
    }
    const ConceptVariable& v = cache.variables[variable];
    return v.has_general ? v.general : "";
  }

  std::unique_ptr<ResultSet> rows;
  Status s = h.engine()->Query(
      "SELECT EMPLEADO, VALOR FROM CVR WHERE CONCEPTO = ? AND UPPER(rtrim(VARIABLE)) = ? AND "
      "(rtrim(EMPLEADO) = '' OR rtrim(EMPLEADO) = ?)",
      {Value::TextValue(std::string(code)), Value::TextValue(std::string(upper)),
       Value::TextValue(std::string(employee))},
      &rows);
  if (!s.ok()) return "";
  std::optional<std::string> general;
  // The general value is only set aside, because the employee's own row may still follow; an own
  // row ends the search at once.
  while (rows->Next()) {
    if (TrimRight(rows->TextView(0)).empty()) {
      general = rows->Text(1);
    } else if (!employee.empty()) {
      return Presented(rows->TextView(1));
    }
  }
  return general ? Presented(*general) : "";
}

}  // namespace tavlo
