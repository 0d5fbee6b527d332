// The command line and file naming over arbitrary bytes. The input is split at NUL bytes
// into arguments (a command line holds no NUL); the first byte's low bit tells whether an
// uncut name exists as a file.
//   - Parsing: the data file is the first argument that is not an option, after "--" at the
//     latest; every argument before it is an option, the file of --map or --geojson (after
//     "=", or the next argument unless that begins with "-"; never empty) or the text of
//     --title, --tiles or --attribution; an unknown option is one of them. The arguments
//     after the data file that begin with "-" are named on standard error, in order.
//   - Naming: the directory part of the argument (cut to 255) is kept as written in both
//     names; the last component is upper-cased, in the uncut form only where that file
//     exists and otherwise cut to 8 characters of name and "." and 3 more; the error name is
//     the same name part + ".ERR"; at most 255 characters each.
//   - A whole run without files ends with a defined message and status.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cli/file_names.h"
#include "cli/options.h"
#include "driver/run_check.h"
#include "fuzz_support.h"
#include "platform/fake_platform.h"

namespace zorcheck {
namespace {

bool IsKnownOption(TextView a) {
  return a == "--help" || a == "-h" || a == "--version" || a == "--strict" || a == "--report" ||
         a == "--lint" || a == "--force" || a == "--map" || a == "--geojson";
}

// A thread count as --threads takes it: 1 to kMaxThreads in decimal digits, leading zeros
// allowed, else 0.
int ThreadCountOf(TextView text) {
  if (text.empty() || text.find_first_not_of("0123456789") != TextView::npos) return 0;
  text.remove_prefix(std::min(text.find_first_not_of('0'), text.size()));
  if (text.size() > 4) return 0;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= kMaxThreads ? n : 0;
}

void CheckParse(std::span<const TextView> arguments, const CommandLine& line) {
  size_t i = 0;
  bool ended = false;
  int threads = 0;
  const char* map_file = nullptr;  // the file of the last --map, --geojson
  const char* geojson_file = nullptr;
  TextView texts[3];  // of the last --title, --tiles, --attribution
  const TextView text_options[3] = {"--title", "--tiles", "--attribution"};
  for (; i < arguments.size(); ++i) {
    TextView a = arguments[i];
    if (a == "--") {
      ended = true;
      ++i;
      break;
    }
    if (a.size() < 2 || a[0] != '-') break;
    if (a == "--threads" || a.starts_with("--threads=")) {
      const bool separate = a == "--threads";
      const TextView count = separate ? (i + 1 < arguments.size() ? arguments[i + 1] : TextView())
                                      : a.substr(a.find('=') + 1);
      threads = ThreadCountOf(count);
      if (threads == 0) {
        if (line.request != Request::kBadValue || line.bad_option != a) {
          Fail("bad thread count not named", a);
        }
        return;
      }
      if (separate) ++i;
      continue;
    }
    if (a.starts_with("--map=") || a.starts_with("--geojson=")) {
      const TextView option = a.substr(0, a.find('='));
      const TextView file = a.substr(option.size() + 1);
      if (file.empty()) {
        if (line.request != Request::kMissingFile || line.bad_option != option) {
          Fail("option with an empty file not named", a);
        }
        return;
      }
      (option == "--map" ? map_file : geojson_file) = file.data();
      continue;
    }
    const TextView name = a.substr(0, a.find('='));
    if (const auto* option = std::find(text_options, text_options + 3, name);
        option != text_options + 3) {  // the text follows the "=", or is the next argument
      TextView& text = texts[option - text_options];
      if (name.size() < a.size()) {
        text = a.substr(name.size() + 1);
      } else if (i + 1 < arguments.size()) {
        text = arguments[++i];
      } else {
        if (line.request != Request::kMissingValue || line.bad_option != a) {
          Fail("option without its value not named", a);
        }
        return;
      }
      continue;
    }
    if (!IsKnownOption(a)) {
      if (line.request != Request::kUnknownOption || line.bad_option != a) {
        Fail("unknown option not named", a);
      }
      return;
    }
    if (a == "--help" || a == "-h") {
      if (line.request != Request::kHelp) Fail("help not asked", a);
      return;
    }
    if (a == "--version") {
      if (line.request != Request::kVersion) Fail("version not asked", a);
      return;
    }
    if (a == "--map" || a == "--geojson") {  // the next argument is its file
      if (i + 1 == arguments.size() || arguments[i + 1].empty() || arguments[i + 1][0] == '-') {
        if (line.request != Request::kMissingFile || line.bad_option != a) {
          Fail("option without its file not named", a);
        }
        return;
      }
      (a == "--map" ? map_file : geojson_file) = arguments[++i].data();
    }
  }
  if (line.request != Request::kRun) Fail("not a run", "");
  if (line.options.threads != threads) Fail("thread count", "");
  if (line.options.map != (map_file != nullptr) ||
      (map_file != nullptr && line.options.map_file.data() != map_file)) {
    Fail("not the file of the last --map", line.options.map_file);
  }
  if (line.options.geojson != (geojson_file != nullptr) ||
      (geojson_file != nullptr && line.options.geojson_file.data() != geojson_file)) {
    Fail("not the file of the last --geojson", line.options.geojson_file);
  }
  if (line.options.title.data() != texts[0].data() || line.options.title != texts[0] ||
      line.options.tiles.data() != texts[1].data() || line.options.tiles != texts[1] ||
      line.options.attribution.data() != texts[2].data() || line.options.attribution != texts[2]) {
    Fail("not the text of the last --title, --tiles or --attribution", "");
  }
  if (line.has_data_file != (i < arguments.size())) Fail("data file found or lost", "");
  if (line.has_data_file && line.data_file.data() != arguments[i].data()) {
    Fail(ended ? "not the argument after --" : "not the first non-option", line.data_file);
  }
  std::vector<TextView> ignored;
  for (size_t k = i + 1; k < arguments.size(); ++k) {
    if (!arguments[k].empty() && arguments[k][0] == '-') ignored.push_back(arguments[k]);
  }
  if (line.ignored_options != ignored) Fail("options after the data file", "");
}

void CheckNames(TextView argument, bool uncut_exists) {
  const ShortText<kMaxTextLength> cut_argument(argument);
  const TextView a = cut_argument.View();
  const size_t separator = a.find_last_of("/\\");
  const TextView directory = a.substr(0, separator == TextView::npos ? 0 : separator + 1);
  const TextView component = a.substr(directory.size());
  int asked = 0;
  FileNames names = MakeFileNames(true, argument, [&](TextView) {
    ++asked;
    return uncut_exists;
  });
  TextView input = names.input_name, error = names.error_name;
  if (asked > 1) Fail("asked more than once", a);
  if (!StartsWith(input, directory) || !StartsWith(error, directory)) Fail("directory part", a);
  input.remove_prefix(directory.size());
  error.remove_prefix(directory.size());
  std::string upper(component);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const std::string base = upper.substr(0, upper.find('.'));
  const bool fits = directory.size() + upper.size() <= kMaxTextLength &&
                    directory.size() + base.size() + 4 <= kMaxTextLength;
  if (asked == 1 && uncut_exists) {
    if (fits && (input != upper || error != base + ".ERR")) Fail("uncut names", a);
    return;
  }
  if (!EndsWith(error, ".ERR") && directory.size() + 12 <= kMaxTextLength) {
    Fail("error name", error);
  }
  if (directory.size() + 12 > kMaxTextLength) return;  // cut at 255
  TextView name_part = error.substr(0, error.size() - 4);
  if (name_part.size() > 8) Fail("name longer than 8", name_part);
  if (name_part.find('.') != TextView::npos) Fail("point in the name", name_part);
  if (!StartsWith(input, name_part)) Fail("names differ in their name part", input);
  TextView extension = input.substr(name_part.size());
  if (extension.size() > 4 || (!extension.empty() && extension[0] != '.')) {
    Fail("extension", input);
  }
  if (!StartsWith(upper, name_part) || upper.find(extension) == std::string::npos) {
    Fail("names not from the argument", input);
  }
  if (asked == 1 && (input == upper && error == base + ".ERR")) Fail("asked needlessly", a);
}

}  // namespace
}  // namespace zorcheck

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorcheck;
  if (size == 0) return 0;
  const bool uncut_exists = (data[0] & 1) != 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<TextView> arguments;
  for (size_t start = 0; start <= bytes.size();) {
    size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    arguments.push_back(TextView(bytes).substr(start, end - start));
    start = end + 1;
  }

  const CommandLine line = ParseCommandLine(arguments);
  CheckParse(arguments, line);
  if (line.has_data_file) CheckNames(line.data_file, uncut_exists);

  auto platform = std::make_unique<FakePlatform>();
  const int status = RunCommandLine(arguments, *platform);
  const std::string screen = platform->ScreenText();
  switch (line.request) {
    case Request::kHelp:
      if (status != 0 || screen != UsageText()) Fail("help", screen);
      break;
    case Request::kVersion:
      if (status != 0 || screen != VersionText()) Fail("version", screen);
      break;
    case Request::kUnknownOption:
      if (status != kStatusUsage || !StartsWith(screen, "Unknown option ")) {
        Fail("unknown option", screen);
      }
      break;
    case Request::kBadValue:
      if (status != kStatusUsage || !StartsWith(screen, "Bad value for option ")) {
        Fail("bad option value", screen);
      }
      break;
    case Request::kMissingFile:
      if (status != kStatusUsage || !StartsWith(screen, "Option ")) {
        Fail("option without its file", screen);
      }
      break;
    case Request::kMissingValue:
      if (status != kStatusUsage || !StartsWith(screen, "Option ") ||
          !EndsWith(screen, " needs a value (try zorcheck --help)\r\n")) {
        Fail("option without its value", screen);
      }
      break;
    case Request::kRun: {
      if (status != 2 || !StartsWith(screen, "File ") || !EndsWith(screen, " not found\r\n")) {
        Fail("missing data file", screen);
      }
      std::string named;
      for (TextView a : line.ignored_options) {
        named.append("zorcheck: ")
            .append(a)
            .append(" after the data file is ignored (options come first)\n");
      }
      if (platform->DiagnosticText() != named) Fail("standard error", platform->DiagnosticText());
      break;
    }
  }
  if (!platform->files.empty() || platform->error_file_creations != 0) Fail("file made", bytes);
  return 0;
}
