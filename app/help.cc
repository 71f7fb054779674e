/*
 * Builds the help texts as strings: synopses, the general usage and the page of one command. Line
 * breaking ends in WrapWords, fed either with prose that Wrap splits at spaces or with synopsis
 * words that must stay whole. Where a lead opens a paragraph, the text is first wrapped with an
 * indent of the lead's size, and the lead then replaces that indent on the first line.
 */
#include "app/help.h"

#include <algorithm>

#include "app/tr.h"

namespace tavlo::app {
namespace {

std::string Written(const OptionHelp& o) {
  return o.value.empty() ? o.name : o.name + " " + o.value;
}

std::vector<OptionHelp> OptionsOf(const Command& c) {
  return c.options != nullptr ? c.options() : std::vector<OptionHelp>();
}

// `text` wrapped after `lead` on its first line and under it on the others.
std::string Hanging(const std::string& lead, const std::string& text) {
  // With the lead "  2  " the wrap indents by 5 and substr drops those 5 spaces. An empty text
  // wraps to nothing, where substr would throw, so it is handled apart.
  std::string wrapped = Wrap(text, lead.size());
  return wrapped.empty() ? lead + "\n" : lead + wrapped.substr(lead.size());
}

// The words of the synopsis after "tavlo NAME"; an option and its value stay
// one word.
std::vector<std::string> SynopsisWords(const Command& c) {
  std::vector<std::string> words;
  for (const OptionHelp& o : OptionsOf(c)) {
    words.push_back(o.required ? Written(o) : "[" + Written(o) + "]");
  }
  if (*c.operands != '\0') words.push_back(c.operands);
  return words;
}

// The columns `s` takes on a terminal: its UTF-8 characters, not its bytes.
size_t Columns(const std::string& s) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "ñ" is two bytes but one
  // column.
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// `words` broken into lines as Wrap() does.
std::string WrapWords(const std::vector<std::string>& words, size_t indent, size_t width) {
  std::string out, line;
  for (const std::string& word : words) {
    if (word.empty()) continue;
    // A break needs a line already begun, so a word wider than the whole width gets a line of its
    // own, unsplit. At width 80 and indent 6, a line of 60 columns still takes a word of 13 (6 +
    // 60 + 1 + 13 = 80), not one of 14.
    if (!line.empty() && indent + Columns(line) + 1 + Columns(word) > width) {
      out += std::string(indent, ' ') + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out += std::string(indent, ' ') + line + "\n";
  return out;
}

}  // namespace

std::string Synopsis(const Command& c) {
  std::string s = std::string("tavlo ") + c.name;
  for (const std::string& word : SynopsisWords(c)) s += " " + word;
  return s;
}

std::string WrappedSynopsis(const Command& c, const std::string& lead, size_t width) {
  std::string head = lead + "tavlo " + c.name;
  std::vector<std::string> words = SynopsisWords(c);
  if (words.empty()) return head + "\n";
  std::string wrapped = WrapWords(words, head.size() + 1, width);
  return head + " " + wrapped.substr(head.size() + 1);
}

std::string Wrap(const std::string& text, size_t indent, size_t width) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    // Two spaces in a row yield an empty word, which WrapWords drops.
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return WrapWords(words, indent, width);
}

std::string UsageText() {
  std::string s = Tr("usage:\n");
  for (const Command& c : Commands()) s += WrappedSynopsis(c, "  ");
  s += "  tavlo --version\n\n";
  s += Tr("DB is an SQLite file or a postgresql:// URL.\n\n");
  size_t longest = 0;
  for (const Command& c : Commands()) longest = std::max(longest, std::string(c.name).size());
  for (const Command& c : Commands()) {
    std::string name = c.name;
    // Were the longest name 6 letters, a name of 4 would get 4 spaces, so the summaries start in
    // one column.
    s += "  " + name + std::string(longest - name.size() + 2, ' ') + Tr(c.summary) + "\n";
  }
  s += Tr("\n'tavlo help COMMAND' or 'tavlo COMMAND --help' shows every option of a command.\n\n");
  s += Tr("exit status:\n");
  for (const ExitMeaning& e : ExitStatuses()) {
    s += Hanging("  " + std::to_string(e.status) + "  ", Tr(e.meaning));
  }
  return s;
}

std::string CommandHelp(const Command& c) {
  std::string s = WrappedSynopsis(c, Tr("usage: ")) + "\n";
  s += Wrap(Tr(c.description), 0);
  std::vector<OptionHelp> options = OptionsOf(c);
  s += Tr("\noptions:\n");
  for (const OptionHelp& o : options) {
    s += "  " + Written(o) + "\n";
    std::string meaning = o.meaning;
    // Joined before wrapping, so that these notes flow on in the same paragraph.
    if (o.required) meaning += Tr(" Required.");
    if (!o.fallback.empty()) meaning += Format(Tr(" Default: %s."), o.fallback);
    s += Wrap(meaning, 6);
  }
  s += "  --help\n" + Wrap(Tr("Show this help."), 6);
  return s;
}

}  // namespace tavlo::app
