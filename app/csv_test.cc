// The CSV reader on the cases that files from spreadsheets and databases
// bring, the writer's quoting read back by the reader, and the number and
// date forms of both separators.
#include "app/csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tavlo::app::csv {
namespace {

// A record written as its fields, a quoted one in brackets: {"a", "[]"}.
std::vector<std::string> Show(const Record& r) {
  std::vector<std::string> out;
  // The brackets keep the quoted flag visible, so an unquoted empty field shows as "" and a quoted
  // one as "[]". A text that itself began and ended with brackets would be ambiguous, so keep
  // brackets out of the inputs.
  for (const Field& f : r) out.push_back(f.quoted ? "[" + f.text + "]" : f.text);
  return out;
}

// One input and all that reading it must give. `records` and `lines` run in parallel, and a record
// that fails to parse adds to neither, so in the error cases both stop at the last good record.
struct ReadCase {
  const char* name;
  std::string text;
  std::vector<std::vector<std::string>> records;
  std::vector<int> lines;  // where each record begins
  std::string error;       // the status message after the last record
};

TEST(CsvReader, ReadsTheCasesOfRfc4180AndSpreadsheets) {
  const ReadCase cases[] = {
      {"plain", "A,B\n1,2\n", {{"A", "B"}, {"1", "2"}}, {1, 2}, ""},
      {"no final line end", "A,B\n1,2", {{"A", "B"}, {"1", "2"}}, {1, 2}, ""},
      {"quoted separator", "A,B\n\"x,y\",2\n", {{"A", "B"}, {"[x,y]", "2"}}, {1, 2}, ""},
      {"doubled quotes", "A\n\"say \"\"hi\"\"\"\n", {{"A"}, {"[say \"hi\"]"}}, {1, 2}, ""},
      {"line break in quotes",
       "A,B\n\"one\ntwo\",2\n3,4\n",
       {{"A", "B"}, {"[one\ntwo]", "2"}, {"3", "4"}},
       {1, 2, 4},
       ""},
      {"CRLF", "A,B\r\n1,2\r\n3,4\r\n", {{"A", "B"}, {"1", "2"}, {"3", "4"}}, {1, 2, 3}, ""},
      {"lone CR", "A,B\r1,2\r3,4\r", {{"A", "B"}, {"1", "2"}, {"3", "4"}}, {1, 2, 3}, ""},
      // The header alone tells the separator, whatever the rows after it hold.
      {"lone CR, semicolons in the rows",
       "A,B\r\"x;y;z\",2\r\"a\rb\",4\r5,6",
       {{"A", "B"}, {"[x;y;z]", "2"}, {"[a\rb]", "4"}, {"5", "6"}},
       {1, 2, 3, 5},
       ""},
      {"CRLF inside quotes kept", "A\r\n\"a\r\nb\"\r\n", {{"A"}, {"[a\r\nb]"}}, {1, 2}, ""},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "A,B\n1,2\n",
       {{"A", "B"}, {"1", "2"}},
       {1, 2},
       ""},
      {"empty: unquoted and quoted",
       "A,B,C\n,\"\",\n",
       {{"A", "B", "C"}, {"", "[]", ""}},
       {1, 2},
       ""},
      {"short row kept short", "A,B,C\n1,2\n", {{"A", "B", "C"}, {"1", "2"}}, {1, 2}, ""},
      {"empty lines skipped", "A\n\n1\n\r\n2\n", {{"A"}, {"1"}, {"2"}}, {1, 3, 5}, ""},
      {"semicolons", "A;B\n1,5;\"x;y\"\n", {{"A", "B"}, {"1,5", "[x;y]"}}, {1, 2}, ""},
      {"blanks kept", "A,B\n , x \n", {{"A", "B"}, {" ", " x "}}, {1, 2}, ""},
      {"quote inside an unquoted field", "A\nab\"c\n", {{"A"}, {"ab\"c"}}, {1, 2}, ""},
      {"unclosed quote",
       "A\n1\n\"open\n",
       {{"A"}, {"1"}},
       {1, 2},
       "line 3: a quoted field is not closed"},
      {"text after the closing quote",
       "A,B\n\"a\"b,2\n",
       {{"A", "B"}},
       {1},
       "line 2: a quoted field goes on after its closing quote"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reader reader(c.text);
    Record r;
    std::vector<std::vector<std::string>> got;
    std::vector<int> lines;
    // The loop ends the same way at the end of the text and on an error; only the status message
    // checked below tells the two apart.
    while (reader.Next(&r)) {
      got.push_back(Show(r));
      lines.push_back(reader.line());
    }
    // These are EXPECTs, so a mismatch in one case does not keep the later ones from running.
    EXPECT_EQ(got, c.records);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(reader.status().message(), c.error);
  }
}

TEST(CsvReader, ReadsAFileAcrossItsBufferBoundaries) {
  // Records longer than the reader's buffer and a header looked at whole.
  std::string big(200000, 'x');
  std::string text = "A;B\n\"" + big + "\";1\n2;3\n";
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  // Besides going back to the first byte, C requires a repositioning between writing to a stream
  // and reading from it.
  std::rewind(f);
  Reader reader(f);
  Record r;
  ASSERT_TRUE(reader.Next(&r));
  // The separator is known only once the first Next() has read the header.
  EXPECT_EQ(reader.separator(), ';');
  ASSERT_TRUE(reader.Next(&r));
  EXPECT_EQ(r[0].text, big);
  ASSERT_TRUE(reader.Next(&r));
  // No brackets are expected here, so this also checks that the quoted flag of the record before
  // does not linger in the reused `r`.
  EXPECT_EQ(Show(r), (std::vector<std::string>{"2", "3"}));
  EXPECT_FALSE(reader.Next(&r));
  EXPECT_TRUE(reader.status().ok()) << reader.status().message();
  std::fclose(f);
}

TEST(CsvReader, ReadsAFileOfLoneCrLineEndsAsOneOfLf) {
  // Many buffers of records: the reader walks them as it walks LF lines.
  std::string lf = "EMPLEADO;SALARIO\n";
  for (int i = 0; i < 100000; ++i) lf += "E" + std::to_string(i) + ";1.234,5\n";
  std::string cr = lf;
  // No field holds a line break, so swapping every LF for a CR changes the line ends and nothing
  // else.
  std::replace(cr.begin(), cr.end(), '\n', '\r');
  // Reads a text through a temporary file. The checks inside are EXPECTs because a gtest ASSERT
  // returns without a value, which a lambda returning records cannot do.
  auto read = [](const std::string& text) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    Reader reader(f);
    std::vector<std::vector<std::string>> records;
    Record r;
    int last_line = 0;
    while (reader.Next(&r)) {
      records.push_back(Show(r));
      last_line = reader.line();
    }
    EXPECT_TRUE(reader.status().ok()) << reader.status().message();
    EXPECT_EQ(reader.separator(), ';');
    EXPECT_EQ(last_line, 100001);
    std::fclose(f);
    return records;
  };
  std::vector<std::vector<std::string>> from_lf = read(lf);
  // Without this count, two readings cut short in the same way would compare equal below.
  ASSERT_EQ(from_lf.size(), 100001u);
  EXPECT_EQ(read(cr), from_lf);
}

TEST(CsvWriter, QuotesWhatTheReaderWouldMisreadAndReadsBackTheSame) {
  const std::string texts[] = {"plain", "", "a,b", "a;b", "say \"hi\"", "two\nlines", "cr\r", " "};
  std::string line;
  for (const std::string& t : texts) {
    // Even an empty text is written as two quotes, so `line` is empty only before the first field.
    if (!line.empty()) line.push_back(',');
    AppendField(&line, t);
  }
  EXPECT_EQ(line, "plain,\"\",\"a,b\",\"a;b\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\r\", ");
  line.push_back('\n');
  // The reader only views `line`, so the final line break has to be added before this and the
  // string left alone afterwards.
  Reader reader(line);
  Record r;
  // The row is read as a header: its only semicolon is inside quotes, so the seven commas between
  // fields decide the separator.
  ASSERT_TRUE(reader.Next(&r));
  // Guards the indexing of `texts` and `r` below.
  ASSERT_EQ(r.size(), std::size(texts));
  for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].text, texts[i]);
  EXPECT_TRUE(r[1].quoted);
}

TEST(CsvValues, NumbersOfEachSeparator) {
  struct Case {
    const char* text;
    char separator;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"1234567.89", ',', true, 1234567.89},
      {"-80000", ',', true, -80000},
      {"0.6667", ',', true, 0.6667},
      {"+5", ',', true, 5},
      {"1e3", ',', true, 1000},
      {"1,5", ',', false, 0},
      {"1.234.567", ',', false, 0},
      {"12a", ',', false, 0},
      {"nan", ',', false, 0},
      {"inf", ',', false, 0},
      {"-", ',', false, 0},
      {"1.234.567,89", ';', true, 1234567.89},
      {"1234567,89", ';', true, 1234567.89},
      {"-1.200.000", ';', true, -1200000},
      {"0,6667", ';', true, 0.6667},
      {"1.5", ';', false, 0},
      {"1.23.456", ';', false, 0},
      {"123.456", ';', true, 123456},
      {"-12.345.678,5", ';', true, -12345678.5},
      {"2400000.500", ';', false, 0},
      {"1234.567", ';', false, 0},
      {"1234.567,89", ';', false, 0},
      {"1.2345.678", ';', false, 0},
      {".123", ';', false, 0},
      {"1,", ';', false, 0},
      {"1,2,3", ';', false, 0},
      {"1e3", ';', false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " with " + c.separator);
    // No valid case expects -1, so a call that returned true without storing a number would fail.
    double v = -1;
    EXPECT_EQ(ParseNumber(c.text, c.separator, &v), c.ok);
    // For refused texts `value` is a filler and `v` goes unchecked.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
}

TEST(CsvValues, DatesInEitherForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"2026-07-01", "2026-07-01"},
      {"01/07/2026", "2026-07-01"},
      {"1/7/2026", "2026-07-01"},
      {"29/02/2024", "2024-02-29"},
      {"31/02/2020", nullptr},
      {"2026-13-01", nullptr},
      {"2026-7-1", nullptr},
      {"07/01/26", nullptr},
      {"0000-01-01", nullptr},
      {"2026/07/01", nullptr},
      {"", nullptr},
      {"2026-07-01x", nullptr},
  };
  // A null `iso` marks a text that must be refused. "01/07/2026" gives 2026-07-01 because the day
  // comes first.
  for (const auto& [text, iso] : cases) {
    SCOPED_TRACE(text);
    std::string out;
    EXPECT_EQ(ParseDate(text, &out), iso != nullptr);
    // Comparing a std::string with a null pointer is undefined, so refused dates stop at the check
    // above.
    if (iso != nullptr) {
      EXPECT_EQ(out, iso);
    }
  }
}

TEST(CsvValues, Utf8) {
  EXPECT_TRUE(IsUtf8("Muñoz Ángela"));
  // F1 announces a four-byte sequence, but the "o" after it is no continuation byte.
  EXPECT_FALSE(IsUtf8("Mu\xF1oz"));      // Latin-1
  EXPECT_FALSE(IsUtf8("\xC3"));          // cut in the middle
  // The two bytes would decode to 2F, a slash, which must be written as one byte.
  EXPECT_FALSE(IsUtf8("\xC0\xAF"));      // overlong
  // The three bytes would decode to U+D800, the first of the range kept for UTF-16 pairs.
  EXPECT_FALSE(IsUtf8("\xED\xA0\x80"));  // a surrogate
}

}  // namespace
}  // namespace tavlo::app::csv
