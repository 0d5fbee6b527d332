// README.md and the manual page name the options and the exit statuses of the tables that the
// parser and --help are made from: no more, no fewer.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/options.h"

namespace zorcheck {
namespace {

using Names = std::set<std::string>;

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream file(path);
  EXPECT_TRUE(file.good()) << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The lines after the line `heading` up to the next line that begins with `next`.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& heading,
                                 const std::string& next) {
  std::vector<std::string> section;
  bool in = false;
  for (const std::string& line : lines) {
    if (in && line.starts_with(next)) break;
    if (in) section.push_back(line);
    if (line == heading) in = true;
  }
  EXPECT_TRUE(in) << heading;
  return section;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// An option's name: the word up to its "=" or its value.
std::string OptionName(const std::string& word) {
  return word.substr(0, word.find('='));
}

// A roff line as text: \- is -, font changes and quotes go, the macro stays its first word.
std::string RoffText(std::string line) {
  std::string text;
  for (size_t k = 0; k < line.size(); ++k) {
    if (line[k] == '\\' && k + 1 < line.size() && line[k + 1] == '-') {
      text.push_back('-');
      ++k;
    } else if (line[k] == '\\' && k + 2 < line.size() && line[k + 1] == 'f') {
      text.push_back(' ');
      k += 2;
    } else {
      text.push_back(line[k] == '"' ? ' ' : line[k]);
    }
  }
  return text;
}

// The words of the tags (the lines after .TP) of a manual page section; only the tags whose
// first word after the macro begins with `first` (any tag for an empty `first`).
std::vector<std::string> TagWords(const std::vector<std::string>& section,
                                  const std::string& first) {
  std::vector<std::string> words;
  for (size_t k = 0; k + 1 < section.size(); ++k) {
    if (section[k] != ".TP") continue;
    std::vector<std::string> tag = Words(RoffText(section[k + 1]));
    if (tag.size() < 2 || !tag[1].starts_with(first)) continue;
    words.insert(words.end(), tag.begin() + 1, tag.end());
  }
  return words;
}

Names OptionsOf(const std::vector<std::string>& words) {
  Names names;
  for (const std::string& word : words) {
    if (word.starts_with('-')) names.insert(OptionName(word));
  }
  return names;
}

Names StatusesOf(const std::vector<std::string>& words) {
  Names statuses;
  for (std::string word : words) {
    while (!word.empty() && (word.back() == ',' || word.back() == '.')) word.pop_back();
    if (word == "NNN" || (!word.empty() && word.find_first_not_of("0123456789") == word.npos)) {
      statuses.insert(word);
    }
  }
  return statuses;
}

// The first cells of a Markdown table's rows, without its header row.
std::vector<std::string> FirstCells(const std::vector<std::string>& section) {
  std::vector<std::string> cells;
  bool header = true;
  for (const std::string& line : section) {
    if (!line.starts_with("| ")) continue;  // the rule under the header is "|---"
    if (!header) cells.push_back(line.substr(2, line.find(" |", 1) - 2));
    header = false;
  }
  return cells;
}

// The texts in backquotes.
std::vector<std::string> Quoted(const std::string& text) {
  std::vector<std::string> quoted;
  for (size_t begin = text.find('`'); begin != text.npos; begin = text.find('`', begin)) {
    const size_t end = text.find('`', begin + 1);
    if (end == text.npos) break;
    quoted.push_back(text.substr(begin + 1, end - begin - 1));
    begin = end + 1;
  }
  return quoted;
}

Names TableOptions() {
  Names names;
  for (const OptionSpec& option : OptionTable()) {
    names.emplace(option.name);
    if (!option.alias.empty()) names.emplace(option.alias);
  }
  return names;
}

Names TableStatuses() {
  Names statuses;
  for (const ExitStatusSpec& status : ExitStatusTable()) statuses.emplace(status.status);
  return statuses;
}

std::string Shown(const Names& names) {
  std::string shown;
  for (const std::string& name : names) shown.append(" ").append(name);
  return shown;
}

const std::string kReadme = ZORCHECK_SOURCE_DIR "/README.md";
const std::string kManPage = ZORCHECK_SOURCE_DIR "/doc/zorcheck.1";

TEST(Docs, ReadmeNamesTheOptionsAndStatuses) {
  const std::vector<std::string> readme = ReadLines(kReadme);
  Names options;
  for (const std::string& cell : FirstCells(Section(readme, "## Options", "## "))) {
    for (const std::string& quoted : Quoted(cell)) options.insert(OptionName(Words(quoted)[0]));
  }
  EXPECT_EQ(Shown(options), Shown(TableOptions())) << "the options table of README.md";
  Names statuses;
  for (const std::string& cell : FirstCells(Section(readme, "## Exit status", "## "))) {
    statuses.insert(cell);
  }
  EXPECT_EQ(Shown(statuses), Shown(TableStatuses())) << "the exit status table of README.md";
}

TEST(Docs, ManPageNamesTheOptionsAndStatuses) {
  const std::vector<std::string> page = ReadLines(kManPage);
  std::vector<std::string> synopsis;
  for (const std::string& line : Section(page, ".SH SYNOPSIS", ".SH ")) {
    const std::vector<std::string> words = Words(RoffText(line));
    synopsis.insert(synopsis.end(), words.begin(), words.end());
  }
  EXPECT_EQ(Shown(OptionsOf(synopsis)), Shown(TableOptions())) << "SYNOPSIS of the manual page";
  EXPECT_EQ(Shown(OptionsOf(TagWords(Section(page, ".SH OPTIONS", ".SH "), "-"))),
            Shown(TableOptions()))
      << "OPTIONS of the manual page";
  EXPECT_EQ(Shown(StatusesOf(TagWords(Section(page, ".SH \"EXIT STATUS\"", ".SH "), ""))),
            Shown(TableStatuses()))
      << "EXIT STATUS of the manual page";
}

}  // namespace
}  // namespace zorcheck
