/*
 * Turns the run's report lines into spreadsheet rows and JSON objects. Both take their figures
 * from FiguresOf(), which gives an empty string for a figure the line lacks: a row shows that as
 * an empty cell, JSON as null. Field separator, decimal mark and date order all hang on the one
 * `spanish` flag, so the header and rows of a file need the same value. StageReportLines() joins
 * them in a staged temporary file, and on a failed write spoils it and records the reason in the
 * run.
 */
#include "app/run_csv.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/json_summary.h"
#include "app/tr.h"
#include "host/base/csv_field.h"
#include "tavlo/calendar.h"
#include "tavlo/exact_sum.h"
#include "tavlo/pictures.h"
#include "tavlo/staging.h"

namespace tavlo::app {
namespace {

// The characters that make a spreadsheet read a cell as a formula (or, for
// the tab and the carriage return, hide one behind them).
bool LooksLikeFormula(std::string_view text) {
  // The emptiness test comes first because front() of an empty view is undefined.
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

// `text` in double quotes, a quote inside doubled, after an apostrophe when
// it would read as a formula.
std::string Quoted(std::string_view text) {
  std::string out;
  // The apostrophe is added before quoting, so it lands inside the quotes: -Ana becomes "'-Ana".
  AppendCsvField(&out, LooksLikeFormula(text) ? "'" + std::string(text) : std::string(text),
                 kCsvSpecials, true);
  return out;
}

// A number's text with the convention's decimal mark.
std::string Marked(std::string text, bool spanish) {
  if (spanish) {
    for (char& c : text) {
      // Changes every point, so the text must hold no other than the decimal one.
      if (c == '.') c = ',';
    }
  }
  return text;
}

// The shortest digits of `value`; empty when it is not a finite number.
std::string Plain(Real value, bool spanish) {
  return std::isfinite(value) ? Marked(PlainReal(value), spanish) : "";
}

// `value` rounded once to the cent.
std::string Cents(Real value, bool spanish) {
  if (!std::isfinite(value)) return "";
  ExactSum sum;
  sum.Add(value);
  return Marked(sum.Fixed(2), spanish);
}

std::string Date(Long day, bool spanish) {
  // Day numbers from zero down stand for no date.
  if (day <= 0) return "";
  if (!spanish) return IsoDate(day);
  CivilDate d = Civil(day);
  // DD/MM/YYYY takes 11 bytes with its terminator; snprintf cuts a longer text instead of
  // overrunning.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.day, d.month, d.year);
  return buf;
}

// The row's figures, in column order after the texts of the employee: the
// same texts for the file and (with the decimal point) for JSON.
struct LineFigures {
  std::string hire_date;
  std::string days_paid;
  std::string hours;
  std::string value;
  std::string shown_value;
  std::string element_days;
  std::string element_payment;
  std::string element_non_salary;
};

// Fills the figures in stages: the hire date for every line, the main figures once the line is
// computed, the hours and bonus element if it also has a novelty. What a stage doesn't reach stays
// empty.
LineFigures FiguresOf(const ReportLine& line, bool spanish) {
  LineFigures f;
  f.hire_date = Date(line.hire_date, spanish);
  if (!line.computed) return f;
  f.days_paid = Plain(line.days_paid, spanish);
  f.value = Plain(line.value, spanish);
  f.shown_value = Plain(line.shown_value, spanish);
  if (!line.novelty) return f;
  f.hours = Plain(line.novelty_hours, spanish);
  f.element_days = f.days_paid;
  f.element_payment = Cents(line.novelty_value, spanish);
  f.element_non_salary = Cents(0, spanish);
  return f;
}

// The text goes into the JSON unquoted, so it must have been made with a decimal point.
std::string JsonNumber(const std::string& text) { return text.empty() ? "null" : text; }

}  // namespace

bool SpanishConvention(bool decimal_comma) {
  if (decimal_comma) return true;
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    // An empty variable counts as unset, but the first one with a value decides alone: LC_ALL=C
    // gives false even with LANG=es_CO.
    if (v == nullptr || *v == '\0') continue;
    std::string_view name = v;
    // es and es_CO.UTF-8 match, est does not. The size test guards name[2].
    return name.starts_with("es") &&
           (name.size() == 2 || std::string_view("_.@").find(name[2]) != std::string_view::npos);
  }
  return false;
}

std::string ReportLinesHeader(bool spanish) {
  // The order must match the fields joined in ReportLineRow(); nothing checks that they agree.
  const char* names[] = {Tr("Employee"),
                         Tr("Name"),
                         Tr("Hire date"),
                         Tr("Days paid"),
                         Tr("Hours"),
                         Tr("Exact value"),
                         Tr("Value in pesos"),
                         Tr("Cost centre"),
                         Tr("Observation"),
                         Tr("Bonus element: days"),
                         Tr("Bonus element: payment"),
                         Tr("Bonus element: non-salary payment")};
  const char separator = spanish ? ';' : ',';
  std::string out;
  for (const char* name : names) {
    if (!out.empty()) out += separator;
    out += Quoted(name);
  }
  return out + "\n";
}

std::string ReportLineRow(const ReportLine& line, bool spanish) {
  const LineFigures f = FiguresOf(line, spanish);
  // Figures are unquoted, so with a comma as separator 1000,5 would split into two cells.
  const std::string s(1, spanish ? ';' : ',');
  return Quoted(line.employee) + s + Quoted(line.name) + s + f.hire_date + s + f.days_paid + s +
         f.hours + s + f.value + s + f.shown_value + s + Quoted(line.cost_centre) + s +
         Quoted(line.observation) + s + f.element_days + s + f.element_payment + s +
         f.element_non_salary + "\n";
}

std::string ReportLinesJson(const std::vector<ReportLine>& lines) {
  std::string out = "[";
  for (const ReportLine& line : lines) {
    const LineFigures f = FiguresOf(line, /*spanish=*/false);
    // The array starts as "[", so a longer text means an object is already there.
    if (out.size() > 1) out += ", ";
    out += "{\"employee\": " + JsonString(line.employee) + ", \"name\": " + JsonString(line.name) +
           ", \"hire_date\": " + (f.hire_date.empty() ? "null" : JsonString(f.hire_date)) +
           ", \"days_paid\": " + JsonNumber(f.days_paid) + ", \"hours\": " + JsonNumber(f.hours) +
           ", \"value\": " + JsonNumber(f.value) +
           ", \"report_value\": " + JsonNumber(f.shown_value) +
           ", \"cost_centre\": " + JsonString(line.cost_centre) +
           ", \"observation\": " + JsonString(line.observation) + ", \"bonus_element\": ";
    // A novelty on a line not computed still gives an object, with its three figures null.
    if (line.novelty) {
      out += "{\"days\": " + JsonNumber(f.element_days) +
             ", \"payment\": " + JsonNumber(f.element_payment) +
             ", \"non_salary_payment\": " + JsonNumber(f.element_non_salary) + "}";
    } else {
      out += "null";
    }
    out += "}";
  }
  return out + "]";
}

void StageReportLines(RunState& run, const std::string& file, bool spanish) {
  std::string temp;
  Status made = StageOutput(run, file, &temp);
  // Records a message unless the run already holds the same text.
  auto fail = [&](const std::string& what) {
    for (const std::string& f : run.failures) {
      if (f == what) return;
    }
    run.failures.push_back(what);
  };
  if (!made.ok()) {
    fail(made.message());
    return;
  }
  std::FILE* out = std::fopen(temp.c_str(), "w");
  if (out == nullptr) {
    SpoilOutput(run, temp);
    fail(file + ": cannot write: " + std::strerror(errno));
    return;
  }
  bool ok = std::fputs(ReportLinesHeader(spanish).c_str(), out) >= 0;
  // Stops at the first failed write.
  for (size_t i = 0; ok && i < run.lines.size(); ++i) {
    ok = std::fputs(ReportLineRow(run.lines[i], spanish).c_str(), out) >= 0;
  }
  // Saved before fclose(), which may change errno.
  int error = ok ? 0 : errno;
  // Buffered text may reach the disk only here, so a full disk can first show at the close. An
  // earlier error is kept.
  if (std::fclose(out) != 0 && error == 0) error = errno;
  // A failed write that left errno at zero must still count as a failure.
  if (!ok && error == 0) error = EIO;
  if (error != 0) {
    SpoilOutput(run, temp);
    fail(file + ": cannot write: " + std::strerror(error));
  }
}

}  // namespace tavlo::app
