#include "common/short_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace zorcheck {
namespace {

TEST(ShortText, PosFindsFirstOccurrenceFromOne) {
  EXPECT_EQ(Pos("a,b,c", ','), 2);
  EXPECT_EQ(Pos(",", ','), 1);
  EXPECT_EQ(Pos("abc", ','), 0);
  EXPECT_EQ(Pos("", ','), 0);
  EXPECT_EQ(Pos(TextView("a\0,", 3), ','), 3);
  const char line[] = "an empty text points nowhere, or anywhere";
  EXPECT_EQ(Pos(TextView(), ',', line + sizeof line), 0);
}

// Every length around the 16-character blocks, the sought character anywhere or nowhere, in
// a buffer of exactly that size (so that a read past its end shows under the sanitizers).
TEST(ShortText, PosAgreesWithAPlainSearchAtEveryLength) {
  for (size_t n = 0; n <= 50; ++n) {
    for (size_t at = 0; at <= n; ++at) {
      std::unique_ptr<char[]> text(new char[n == 0 ? 1 : n]);
      for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + i % 26);
      if (at < n) text[at] = ',';
      if (at + 20 < n) text[at + 20] = ',';  // a later one must not win
      int expected = at < n ? static_cast<int>(at) + 1 : 0;
      EXPECT_EQ(Pos(TextView(text.get(), n), ','), expected) << n << " " << at;
      // The same text as the front of a longer one that may be read on.
      for (size_t front = 0; front <= n; ++front) {
        int in_front = at < front ? static_cast<int>(at) + 1 : 0;
        EXPECT_EQ(Pos(TextView(text.get(), front), ',', text.get() + n), in_front)
            << n << " " << at << " " << front;
      }
    }
  }
}

TEST(ShortText, CopyEdges) {
  struct Case {
    TextView s;
    int i, k;
    TextView expected;
  } cases[] = {
      {"abcdef", 2, 3, "bcd"}, {"abcdef", 4, 10, "def"}, {"abcdef", 6, 1, "f"},
      {"abcdef", 7, 1, ""},    {"abcdef", 9, 2, ""},     {"abcdef", 1, 0, ""},
      {"abcdef", 1, -2, ""},   {"abcdef", 0, 2, ""},     {"", 1, 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Copy(c.s, c.i, c.k), c.expected) << c.s << " " << c.i << " " << c.k;
  }
}

TEST(ShortText, DropFrontEdges) {
  const TextView s = "abcdef";
  struct Case {
    int k;
    TextView expected;
  } cases[] = {{-1, "abcdef"}, {0, "abcdef"}, {1, "bcdef"}, {5, "f"}, {6, ""}, {7, ""}};
  for (const Case& c : cases) {
    const TextView rest = DropFront(s, c.k);
    EXPECT_EQ(rest, c.expected) << c.k;
    EXPECT_EQ(rest.data() + rest.size(), s.data() + s.size()) << c.k;  // it ends where s ends
  }
}

TEST(ShortText, StoringAndJoiningKeepTheFirstCharacters) {
  ShortText<9> call("ABCDEFGHIJK");
  EXPECT_EQ(call.View(), "ABCDEFGHI");

  ShortText<255> line(std::string(200, 'x'));
  line.Append(std::string(100, 'y'));
  EXPECT_EQ(line.Length(), 255);
  EXPECT_EQ(line.View(), std::string(200, 'x') + std::string(55, 'y'));

  ShortText<255> longer(std::string(300, 'z'));
  EXPECT_EQ(longer.Length(), 255);
}

// A shorter text stored over a longer one clears the room it leaves; a text made empty, in
// memory that held other bytes, has its room cleared too.
template <int N>
void ExpectEqualTextsEqualByteForByte() {
  ShortText<N> a(std::string(N, 'X'));
  a.Assign("A");
  ShortText<N> b("A");
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << N;
  alignas(ShortText<N>) unsigned char storage[sizeof(ShortText<N>)];
  std::memset(storage, 0xA5, sizeof storage);
  auto* blank = new (storage) ShortText<N>;
  ShortText<N> empty("");
  EXPECT_EQ(0, std::memcmp(blank, &empty, sizeof empty)) << N;
}

TEST(ShortText, EqualShortTextsAreEqualByteForByte) {
  ExpectEqualTextsEqualByteForByte<1>();
  ExpectEqualTextsEqualByteForByte<9>();
  ExpectEqualTextsEqualByteForByte<16>();
}

TEST(ShortText, ComparesUnsignedCodesPrefixFirst) {
  EXPECT_LT(TextView("AB"), TextView("AB-1"));
  EXPECT_LT(TextView("AB-1"), TextView("AB1"));
  EXPECT_LT(TextView(""), TextView(" "));
  EXPECT_LT(TextView("Z"), TextView("\x80"));  // above 127 sorts after the letters
  EXPECT_LT(TextView("A\x7f"), TextView("A\xff"));
}

TEST(ShortText, TrimSpacesRemovesOnlyBlanks) {
  struct Case {
    TextView in, out;
  } cases[] = {
      {"  ab c  ", "ab c"},
      {"\tab\t", "\tab\t"},
      {"    ", ""},
      {"", ""},
      {TextView(" \0 ", 3), TextView("\0", 1)},
      {TextView("    ", 2), ""},  // blanks that lie on past the text are not its own
  };
  for (const Case& c : cases) {
    TextView v = c.in;
    TrimSpaces(v);
    EXPECT_EQ(v, c.out);
  }
}

TEST(ShortText, UpperCaseChangesOnlyAToZ) {
  ShortText<255> s("az AZ 09-{}`@\xe4\xff");
  UpperCase(s);
  EXPECT_EQ(s.View(), "AZ AZ 09-{}`@\xe4\xff");

  // A full text: what follows it stays.
  struct {
    ShortText<6> text{"abcdef"};
    char after = 'x';
  } full;
  static_assert(sizeof full == 8, "after follows the text's last character");
  UpperCase(full.text);
  EXPECT_EQ(full.text.View(), "ABCDEF");
  EXPECT_EQ(full.after, 'x');
}

}  // namespace
}  // namespace zorcheck
