// zorgen: writes a realistic station data file of N records to standard output, the same for
// the same seed.
//
//   zorgen N [--seed S] [--sorted] [--faults SHARE]
//
// Callsigns are unique, 4 to 9 characters (DB0ABC, OE1XYZ-2); each station links to 0 to 6
// partners (about 3 on average), mostly answered with the same mark. A small share of links is
// one-way, has a mismatched mark or names a partner without a record; a few lines are comment
// lines. Records come in random order, or in callsign order with --sorted. --faults makes that
// share of the records malformed (1 makes every line malformed). Lines end in CR LF.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A small, fast generator with a fixed sequence for a seed.
struct Random {
  explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 11) % n); }
  bool Chance(double p) { return (Next() >> 11) * (1.0 / 9007199254740992.0) < p; }
  uint64_t state;
};

const char* const kPrefixes[] = {"DB0", "DB1", "DL0", "DM0", "DO1", "OE1", "OE2", "OE3",
                                 "OE5", "OE7", "HB9", "HB3", "F5",  "F6",  "G4",  "G7",
                                 "PA3", "PI1", "ON4", "OK1", "OM3", "SP5", "I3",  "IR3",
                                 "S5",  "9A1", "HA5", "LA2", "SM5", "OH2", "OZ1", "EA4"};
constexpr uint32_t kPrefixCount = sizeof(kPrefixes) / sizeof(kPrefixes[0]);

const char* const kWords[] = {
    "hilltop", "site",    "tower",      "summit", "relay",    "digipeater", "mailbox",  "gateway",
    "club",    "station", "university", "roof",   "mast",     "valley",     "north",    "south",
    "east",    "west",    "9k6",        "1k2",    "user",     "access",     "backbone", "link",
    "fire",    "brigade", "water",      "works",  "hospital", "school",     "radio",    "hut"};
constexpr uint32_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// The callsign of station i: a prefix, then 3 or 4 letters, then an SSID when needed; one
// text per i and no two alike.
std::string CallOf(uint64_t i) {
  std::string call = kPrefixes[i % kPrefixCount];
  uint64_t r = i / kPrefixCount;
  int letters = 3;
  for (uint64_t tier = 26 * 26 * 26; r >= tier && letters < 5; tier *= 26) {
    r -= tier;
    ++letters;
  }
  // Distinct i give distinct letters already; every 16th station is a second port, where
  // the callsign has room for it.
  int ssid = i % 16 == 15 && letters < 5 ? static_cast<int>(1 + i / 16 % 9) : 0;
  char text[5];
  for (int k = letters - 1; k >= 0; --k) {
    text[k] = static_cast<char>('A' + r % 26);
    r /= 26;
  }
  call.append(text, letters);
  if (ssid > 0) {
    call += '-';
    call += static_cast<char>('0' + ssid % 10);
  }
  return call;
}

struct Station {
  uint32_t partners[6];
  char marks[6];
  uint8_t count = 0;
};

const char kMarks[] = {' ', ' ', ' ', ' ', '!', '#', '$', '%', '&', '@'};

class Writer {
 public:
  ~Writer() { Flush(); }
  void Put(const std::string& s) { Put(s.data(), s.size()); }
  void Put(const char* s) { Put(s, std::strlen(s)); }
  void Put(const char* s, size_t n) {
    if (used_ + n > sizeof buffer_) Flush();
    std::memcpy(buffer_ + used_, s, n);
    used_ += n;
  }
  void Flush() {
    if (used_ > 0 && std::fwrite(buffer_, 1, used_, stdout) != used_) std::exit(1);
    used_ = 0;
  }

 private:
  char buffer_[1 << 20];
  size_t used_ = 0;
};

void Usage() {
  std::fprintf(stderr, "usage: zorgen N [--seed S] [--sorted] [--faults SHARE]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) Usage();
  const uint64_t n = std::strtoull(argv[1], nullptr, 10);
  uint64_t seed = 1;
  bool sorted = false;
  double faults = 0;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--sorted")) {
      sorted = true;
    } else if (!std::strcmp(argv[i], "--faults") && i + 1 < argc) {
      faults = std::strtod(argv[++i], nullptr);
    } else {
      Usage();
    }
  }
  if (n == 0 || n > 100000000) Usage();
  Random random(seed);

  // Links between nearby and far stations, each written at both ends with the same mark.
  std::vector<Station> stations(n);
  for (uint64_t i = 0; i < n; ++i) {
    uint32_t wanted = random.Below(4);
    for (uint32_t k = 0; k < wanted; ++k) {
      uint64_t j = random.Chance(0.5) ? (i + 1 + random.Below(50)) % n : random.Below(n);
      Station& a = stations[i];
      Station& b = stations[j];
      if (j == i || a.count == 6 || b.count == 6) continue;
      if (std::find(a.partners, a.partners + a.count, j) != a.partners + a.count) continue;
      char mark = kMarks[random.Below(sizeof kMarks)];
      a.partners[a.count] = static_cast<uint32_t>(j);
      a.marks[a.count++] = mark;
      // Mostly answered; now and then one-way or answered with another mark.
      if (random.Chance(0.01)) continue;
      b.partners[b.count] = static_cast<uint32_t>(i);
      b.marks[b.count++] = random.Chance(0.005) ? '@' : mark;
    }
  }

  std::vector<uint32_t> order(n);
  for (uint64_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  if (sorted) {
    std::vector<std::string> calls(n);
    for (uint64_t i = 0; i < n; ++i) calls[i] = CallOf(i);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return calls[a] < calls[b]; });
  } else {
    for (uint64_t i = n - 1; i > 0; --i) std::swap(order[i], order[random.Below(i + 1)]);
  }

  Writer out;
  char field[64];
  for (uint64_t k = 0; k < n; ++k) {
    const uint32_t i = order[k];
    if (faults == 0 && random.Chance(0.001)) out.Put("# edited by the regional map script\r\n");
    const Station& s = stations[i];
    std::string line = CallOf(i);
    line += ',';
    const char* square = "ABCDEFGHIJKLMNOPQR";
    snprintf(field, sizeof field, "%c%c%u%u%c%c,", square[random.Below(18)],
             square[random.Below(18)], random.Below(10), random.Below(10), 'a' + random.Below(24),
             'a' + random.Below(24));
    line += field;
    line += static_cast<char>('1' + random.Below(4));
    line += ',';
    if (random.Chance(0.15)) {
      line += " ,";
    } else {
      static const int bands[] = {144, 145, 430, 438, 439};
      snprintf(field, sizeof field, "%d.%03u,", bands[random.Below(5)], random.Below(40) * 25);
      line += field;
    }
    if (!random.Chance(0.2)) line += std::to_string(5 + random.Below(95));
    line += ",(";
    for (int l = 0; l < s.count; ++l) {
      if (l > 0) line += ',';
      line += CallOf(s.partners[l]);
      if (s.marks[l] != ' ') line += s.marks[l];
    }
    if (random.Chance(0.003)) line += std::string(s.count > 0 ? "," : "") + CallOf(n + i);
    line += "),";
    size_t comment_length = 10 + random.Below(61);
    std::string comment;
    while (comment.size() < comment_length) {
      comment += kWords[random.Below(kWordCount)];
      comment += random.Chance(0.2) ? ", " : " ";
    }
    comment.resize(comment_length);
    while (!comment.empty() && comment.back() == ' ') comment.pop_back();
    line += comment;

    if (faults > 0 && random.Chance(faults)) {
      switch (random.Below(5)) {
        case 0:
          line.insert(line.find(',') + 1, std::string("LONGLOX"));
          break;
        case 1:
          line[line.find(',') - 1] = '/';
          break;
        case 2:
          line[line.find(",(") + 1] = '[';
          break;
        case 3:
          line.erase(line.find("),"), 1);
          break;
        default:
          line += std::string(80, 'x');
          break;
      }
    }
    out.Put(line);
    out.Put("\r\n");
  }
  return 0;
}
