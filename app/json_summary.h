// The summary of `tavlo run --json`: one JSON object with the run's key, its
// novelties and totals, the files written, what a --replace changed, the
// notes on the employee selection and the totals per cost centre.
//
//   {"run": {"concept": "PRIM", "type": "QUIN", "class": "01", "year": "2026",
//            "month": "12", "period": "24", "prd": "2", "run_number": "1"},
//    "dry_run": false, "novelties": 2, "total_value": 2390817.40,
//    "total_hours": 2872.00, "files": ["prima.syt"], "replaced": null,
//    "warnings": [], "not_written": [],
//    "centres": [{"centre": "ADM", "novelties": 2, "value": 2390817.40,
//                 "hours": 2872.00}], "lines": [...]}
//
// Texts are escaped for JSON (UTF-8 passes as it is, control characters as
// \u00XX, each byte that is not part of a valid UTF-8 sequence as \ufffd,
// the replacement character, so that the object is always valid UTF-8);
// amounts are numbers with two decimals, each total the exact sum of its
// values rounded once. "lines" holds the report's lines (run_csv.h).
//
// Thread safety: pure functions.
// Failure contract: none; an amount that is not finite is written as null.
#ifndef TAVLO_APP_JSON_SUMMARY_H_
#define TAVLO_APP_JSON_SUMMARY_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/replace_report.h"
#include "app/totals.h"
#include "tavlo/exact_sum.h"
#include "tavlo/report_lines.h"

namespace tavlo::app {

// What a finished run (or a dry run) reports.
struct RunSummary {
  std::string concept_code;
  std::string type;
  std::string class_nom;
  std::string year;
  std::string month;
  std::string period;  // the code of CPR the run was given
  std::string prd;     // the period of the month, NVN's PRD
  std::string run_number;
  bool dry_run = false;
  int64_t novelties = 0;
  ExactSum total_value;
  ExactSum total_hours;
  int64_t lines_without_novelty = 0;      // report lines whose value got no novelty
  ExactSum value_without_novelty;         // their total, part of the report's total
  std::vector<std::string> files;         // written, or for a dry run those it would write
  bool replacing = false;                 // the run replaced recorded novelties
  int64_t replaced = 0;                   // the novelties deleted
  const Replaced* replacement = nullptr;  // with `replacing`: what it changed
  std::vector<std::string> warnings;      // the notes on the selection
  std::vector<std::string> not_written;   // the outputs that failed
  CentreTotals centres;                   // the novelties per cost centre (COD_1)
  // The report's lines; null: none.
  const std::vector<ReportLine>* lines = nullptr;
};

// `text` as a JSON string, quotes included; valid UTF-8 whatever `text` holds.
std::string JsonString(std::string_view text);

// An amount as JSON: two decimals, or null when it is not finite.
std::string JsonAmount(const ExactSum& v);

// The object, on one line, ending in a newline.
std::string JsonSummary(const RunSummary& s);

}  // namespace tavlo::app

#endif  // TAVLO_APP_JSON_SUMMARY_H_
