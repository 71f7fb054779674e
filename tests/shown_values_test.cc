// Values that the report and the text file must show as they are, through the
// real binary on a small demo company: a number too wide for its picture, and
// a surname that holds a comma, double quotes and a line break.
#include <gtest/gtest.h>

#include <map>

#include "tests/run_outputs.h"

namespace tavlo::testing {
namespace {

struct CsvRecord {
  std::vector<std::string> fields;
  std::string raw;  // the record's text with its line end
};

// The records of `text` as RFC 4180 reads them: fields split by commas, a
// field in double quotes may hold commas, line breaks and doubled quotes.
// A malformed text fails the test.
std::vector<CsvRecord> ReadCsv(const std::string& text) {
  std::vector<CsvRecord> records;
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    CsvRecord r;
    for (bool more = true; more;) {
      std::string field;
      if (i < text.size() && text[i] == '"') {
        for (++i;; ++i) {
          if (i >= text.size()) {
            ADD_FAILURE() << "a quoted field without its end at " << start;
            return records;
          }
          if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
              field.push_back('"');
              ++i;
            } else {
              ++i;
              break;
            }
          } else {
            field.push_back(text[i]);
          }
        }
      } else {
        for (; i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r'; ++i) {
          if (text[i] == '"') ADD_FAILURE() << "a quote inside an unquoted field at " << i;
          field.push_back(text[i]);
        }
      }
      r.fields.push_back(field);
      if (i < text.size() && text[i] == ',') {
        ++i;
      } else {
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] != '\n') ADD_FAILURE() << "a stray character at " << i;
        ++i;
        more = false;
      }
    }
    r.raw = text.substr(start, i - start);
    records.push_back(r);
  }
  return records;
}

// The records of the text file by employee code.
std::map<std::string, CsvRecord> ByCode(const std::string& path) {
  std::map<std::string, CsvRecord> out;
  for (CsvRecord& r : ReadCsv(ReadFile(path))) {
    // 13 comma-terminated values: the comma after the last leaves an empty field.
    EXPECT_EQ(r.fields.size(), 14u) << r.raw;
    EXPECT_EQ(r.fields.back(), "") << r.raw;
    std::string code = r.fields[0];
    EXPECT_TRUE(out.emplace(code, std::move(r)).second) << "twice: " << code;
  }
  return out;
}

bool AllZeros(const std::string& s) { return s.find_first_not_of("0.") == std::string::npos; }

// The words of a text, split at blanks.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
    size_t end = line.find(' ', at);
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

class ShownValuesTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (db_.db().empty()) return;  // skipped: no PostgreSQL server
    CommandResult r = RunTavlo({"init", "--db", db_.db(), "--demo", "12", "--seed", "5"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // The clean run, and an employee of it with a fixed salary: a daily
    // salary and a value, no average.
    ASSERT_EQ(Run("Archivo", base_).exit_code, 0);
    clean_ = ByCode(base_ + ".syt");
    for (const auto& [code, r] : clean_) {
      if (!AllZeros(r.fields[3]) && AllZeros(r.fields[6]) && !AllZeros(r.fields[7])) {
        code_ = code;
        break;
      }
    }
    ASSERT_FALSE(code_.empty()) << "no employee with a fixed salary";
  }

  CommandResult Run(const std::string& destination, const std::string& base,
                    std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {
        "run",     "--db", db_.db(),        "--concept", "PRIM",     "--period", "24",
        "--class", "01",   "--destination", destination, "--output", base,       "--replace"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunTavlo(args);
  }

  void Sql(const std::string& sql, const std::vector<Value>& params) {
    std::unique_ptr<Engine> db = db_.Open();
    ASSERT_NE(db, nullptr);
    Status st = db->Exec(sql, params, nullptr);
    ASSERT_TRUE(st.ok()) << sql << ": " << st.message();
  }

  // The other employees' lines are those of the clean run, byte for byte.
  void ExpectOthersAsClean(const std::map<std::string, CsvRecord>& now) {
    ASSERT_EQ(now.size(), clean_.size());
    for (const auto& [code, r] : clean_) {
      if (code == code_) continue;
      ASSERT_EQ(now.count(code), 1u) << code;
      EXPECT_EQ(now.at(code).raw, r.raw) << code;
    }
  }

  TestDatabase db_{GetParam()};
  std::string base_ = db_.File("prima");
  std::map<std::string, CsvRecord> clean_;
  std::string code_;
};

// A salary of 9e15 gives a daily salary of 3e14 and a value of 9e15, both
// too wide for the report's "n10.2" and "n11" and for the text file's
// "n015.2" and "n-015": each shows as '#' characters in its own width, never
// as zeros, and the general total that holds it as well.
TEST_P(ShownValuesTest, ANumberTooWideShowsAsHashesInTheTextFileAndOnThePages) {
  Sql("UPDATE HSL SET SALARIO = 9e15 WHERE EMPLEADO = ?", {Value::TextValue(code_)});
  const std::string daily(10, '#'), value(11, '#'), wide(15, '#');

  CommandResult archivo = Run("Archivo", base_);
  ASSERT_EQ(archivo.exit_code, 0) << archivo.err;
  std::map<std::string, CsvRecord> now = ByCode(base_ + ".syt");
  ExpectOthersAsClean(now);
  ASSERT_EQ(now.count(code_), 1u);
  const std::vector<std::string>& f = now[code_].fields;
  EXPECT_EQ(f[3], wide) << now[code_].raw;
  EXPECT_EQ(f[7], wide) << now[code_].raw;
  for (size_t i : {0, 1, 2, 4, 5, 8, 9, 10, 11}) EXPECT_EQ(f[i], clean_[code_].fields[i]) << i;

  std::string meta = db_.File("meta");
  ASSERT_EQ(Run("MetaFile", meta).exit_code, 0);
  std::string svg = db_.File("page.svg");
  ASSERT_EQ(Shell("wmf2svg -o " + Quote(svg) + " " + Quote(meta + "001.wmf")).exit_code, 0);
  std::string page = ReadFile(svg);
  ASSERT_NE(page.find(">" + code_ + "</text>"), std::string::npos) << "one page holds them all";
  EXPECT_NE(page.find(">" + daily + "</text>"), std::string::npos);
  EXPECT_NE(page.find(">" + value + "</text>"), std::string::npos);
  EXPECT_NE(page.find(">" + wide + "</text>"), std::string::npos) << "the total";

  std::string pdf = db_.File("prima.pdf");
  CommandResult disco = Run("Disco", pdf, {"--print"});
  ASSERT_EQ(disco.exit_code, 0) << disco.err;
  ShellResult text = Shell("pdftotext -layout " + Quote(pdf) + " -");
  ASSERT_EQ(text.exit_code, 0);
  bool line_seen = false, total_seen = false;
  for (const std::string& line : SplitLines(text.out)) {
    std::vector<std::string> words = Words(line);
    if (!words.empty() && words[0] == code_) {
      line_seen = true;
      EXPECT_EQ(std::count(words.begin(), words.end(), daily), 1) << line;
      EXPECT_EQ(std::count(words.begin(), words.end(), value), 1) << line;
    }
    if (line.find("Total General") != std::string::npos) {
      total_seen = true;
      EXPECT_EQ(words.back(), wide) << line;
    }
  }
  EXPECT_TRUE(line_seen) << text.out;
  EXPECT_TRUE(total_seen) << text.out;
}

// A surname with a comma, double quotes and a line break is one value of its
// employee's line, quoted; every other line stays as it was.
TEST_P(ShownValuesTest, ANameWithACommaQuotesAndALineBreakReadsBackAsOneValue) {
  const std::string surname = "Acosta, \"Jr.\"\nPeña";
  Sql("UPDATE EMP SET APELLIDO = ?, NOMBRE = 'Ana' WHERE EMPLEADO = ?",
      {Value::TextValue(surname), Value::TextValue(code_)});

  CommandResult archivo = Run("Archivo", base_);
  ASSERT_EQ(archivo.exit_code, 0) << archivo.err;
  std::map<std::string, CsvRecord> now = ByCode(base_ + ".syt");
  ExpectOthersAsClean(now);
  ASSERT_EQ(now.count(code_), 1u);
  std::vector<std::string> want = clean_[code_].fields;
  want[1] = surname + " Ana";
  EXPECT_EQ(now[code_].fields, want) << now[code_].raw;
}

INSTANTIATE_TEST_SUITE_P(Engines, ShownValuesTest, ::testing::ValuesIn(TestEngines()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace tavlo::testing
