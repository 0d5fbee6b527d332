/*
 * Runs the text functions over tables of byte strings and compares the results byte for byte.
 * Validation is asked both with and without leave for a cut-off end, conversion runs under both
 * encodings, and HTML and JSON escaping share their inputs. The last test has no expected strings
 * of its own: it measures AppendJsonData against AppendUtf8 followed by AppendJsonString, which
 * the tests before it pin down, so a failure there is best read after theirs.
 */
#include "netmap/text.h"

#include <gtest/gtest.h>

namespace zorcheck {
namespace {

TEST(IsValidUtf8, Table) {
  struct Case {
    const char* text;
    // The two differ only for a sequence that is correct as far as it goes and stops at the end of
    // the text. A bad byte before the end fails both ways.
    bool valid, valid_when_cut;
  };
  const Case cases[] = {
      {"", true, true},
      {"plain ASCII, 9k6", true, true},
      {"Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x93\xA1", true, true},  // 2, 3 and 4 bytes
      {"\xE2\x80\x80 \xF0\x90\x80\x80", true, true},                // the lowest continuation bytes
      {"\xC3", false, true},                                        // a sequence cut by the end
      {"ab\xE2\x82", false, true},
      {"\xF0\x9F\x93", false, true},
      {"\xC2\x80 \xDF\xBF \xE0\xA0\x80", true, true},  // U+0080, U+07FF, U+0800
      {"\xC3 ", false, false},                         // cut inside the text
      {"\xE2\x82 ", false, false},
      {"\xF0\x9F\x93 ", false, false},
      {"\x80", false, false},  // a continuation byte without a lead
      {"\x81", false, false},  // code page 437: u with diaeresis
      {"M\x81nchen", false, false},
      {"\xC0\x80", false, false},  // overlong
      {"\xE0\x80\xAF", false, false},
      {"\xF0\x80\x80\xAF", false, false},
      {"\xED\xA0\x80", false, false},      // a surrogate
      {"\xF4\x90\x80\x80", false, false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", false, false},
      {"\xF4\x8F\xBF\xBF", true, true},  // U+10FFFF
      {"\xEF\xBB\xBF", true, true},      // a byte order mark is a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidUtf8(c.text, false), c.valid);
    EXPECT_EQ(IsValidUtf8(c.text, true), c.valid_when_cut);
  }
  // Long texts are read 8 characters at a time: a stray byte anywhere is found.
  for (size_t length : {7u, 8u, 9u, 16u, 70u, 255u}) {
    for (size_t at = 0; at < length; ++at) {
      std::string text(length, 'a');
      // 0x81 is a continuation byte without a lead, so it is invalid at every position.
      text[at] = '\x81';
      EXPECT_FALSE(IsValidUtf8(text, false)) << length << " " << at;
      // The same string with the stray byte replaced must pass, which shows that the byte alone
      // caused the failure.
      text[at] = 'z';
      EXPECT_TRUE(IsValidUtf8(text, false)) << length << " " << at;
    }
  }
}

TEST(AppendUtf8, CodePage437AndUtf8) {
  struct Case {
    const char* text;
    TextEncoding encoding;
    const char* expected;
  };
  // A literal is split after \xE1 because the e that follows would be read as another hex digit.
  // The bytes C3 BC appear under both encodings: as code page 437 they are two box-drawing
  // characters, U+251C and U+255D, as UTF-8 one letter.
  const Case cases[] = {
      {"plain", TextEncoding::kCodePage437, "plain"},
      {"M\x81nchen", TextEncoding::kCodePage437, "M\xC3\xBCnchen"},
      {"Stra\xE1"
       "e",
       TextEncoding::kCodePage437,
       "Stra\xC3\x9F"
       "e"},
      {"\x80\x9E\xB0\xC5\xE0\xFB\xFE\xFF", TextEncoding::kCodePage437,
       // C cedilla, peseta, light shade, box cross, alpha, square root, black square, no-break
       "\xC3\x87\xE2\x82\xA7\xE2\x96\x91\xE2\x94\xBC\xCE\xB1\xE2\x88\x9A\xE2\x96\xA0\xC2\xA0"},
      {"Z\xC3\xBCrich", TextEncoding::kCodePage437, "Z\xE2\x94\x9C\xE2\x95\x9Drich"},
      {"Z\xC3\xBCrich", TextEncoding::kUtf8, "Z\xC3\xBCrich"},
      {"cut \xE2\x82", TextEncoding::kUtf8, "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\x01\t\x7F", TextEncoding::kCodePage437, "\x01\t\x7F"},  // control bytes stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Text already in out must still be there afterwards: the function appends and does not
    // assign.
    std::string out = "x";
    AppendUtf8(out, c.text, c.encoding);
    EXPECT_EQ(out, std::string("x") + c.expected);
  }
}

TEST(Escaping, HtmlAndJson) {
  struct Case {
    // std::string and not const char*, since one row holds a NUL byte and gives its length, 7,
    // explicitly.
    std::string text, html, json;
  };
  // HTML and JSON part ways on some characters: the backslash is escaped only in JSON, the
  // apostrophe only in HTML, and 0x7F becomes U+2421 in HTML but stays as it is in JSON.
  const Case cases[] = {
      {"", "", "\"\""},
      {"plain 144.800", "plain 144.800", "\"plain 144.800\""},
      {"<b>&amp;</b>", "&lt;b&gt;&amp;amp;&lt;/b&gt;",
       "\"\\u003cb\\u003e\\u0026amp;\\u003c/b\\u003e\""},
      {"say \"hi\" it's", "say &quot;hi&quot; it&#39;s", "\"say \\\"hi\\\" it's\""},
      // Each character to escape also as the first.
      {"\"q\"", "&quot;q&quot;", "\"\\\"q\\\"\""},
      {"&<>", "&amp;&lt;&gt;", "\"\\u0026\\u003c\\u003e\""},
      {"\\x", "\\x", "\"\\\\x\""},
      {">&<", "&gt;&amp;&lt;", "\"\\u003e\\u0026\\u003c\""},
      {"C:\\DOS\\", "C:\\DOS\\", "\"C:\\\\DOS\\\\\""},
      {"</script>", "&lt;/script&gt;", "\"\\u003c/script\\u003e\""},
      {"a\tb\nc\rd", "a\tb\nc\rd", "\"a\\tb\\nc\\rd\""},
      {std::string("\x00\x01\x08\x0C\x1B\x1F\x7F", 7),
       "\xE2\x90\x80\xE2\x90\x81\xE2\x90\x88\xE2\x90\x8C\xE2\x90\x9B\xE2\x90\x9F\xE2\x90\xA1",
       "\"\\u0000\\u0001\\b\\f\\u001b\\u001f\x7F\""},
      {"\xC3\xBC \xE2\x82\xAC", "\xC3\xBC \xE2\x82\xAC", "\"\xC3\xBC \xE2\x82\xAC\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string html, json;
    AppendHtml(html, c.text);
    AppendJsonString(json, c.text);
    EXPECT_EQ(html, c.html);
    EXPECT_EQ(json, c.json);
  }
}

// The one-pass form writes what the plain one does: UTF-8 first, then the JSON string.
TEST(AppendJsonData, AsConvertedThenEscaped) {
  // Some texts stay on the one-pass path, others leave it at the first character or further in,
  // after part of the text has been copied. The row with a NUL gives its length, 6, so that the
  // string does not end there.
  const std::string texts[] = {"",
                               "DB0ABC",
                               "plain 144.800 with 70 characters of comment, give or take a few",
                               "<b>&amp;</b>",
                               "say \"hi\"",
                               "C:\\DOS\\",
                               std::string("a\x00\x1F\x7F z", 6),
                               "\x81\xE9t\xE9",
                               "\xC3\xBC \xE2\x82\xAC",
                               "cut \xE2\x82",
                               "<\x81>",
                               "\x80",
                               "\xFF\x80"};
  for (const std::string& text : texts) {
    // Each text runs under both encodings, even where it is not valid UTF-8: "\xFF\x80" gives two
    // U+FFFD under kUtf8 and two code page characters otherwise.
    for (TextEncoding encoding : {TextEncoding::kCodePage437, TextEncoding::kUtf8}) {
      SCOPED_TRACE(text);
      // The x stands for earlier output, which AppendJsonData must keep when it gives up its first
      // attempt and shrinks the string back.
      std::string utf8, plain = "x", fast = "x";
      AppendUtf8(utf8, text, encoding);
      AppendJsonString(plain, utf8);
      AppendJsonData(fast, text, encoding);
      EXPECT_EQ(fast, plain);
    }
  }
}

}  // namespace
}  // namespace zorcheck
