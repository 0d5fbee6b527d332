/*
 * Checks whether text is UTF-8, converts data file text to UTF-8 and escapes it for HTML or JSON.
 * Validation and conversion share one decoder of sequences, and both try a quick test for pure
 * ASCII first. AppendHtml and AppendJsonString expect text that is already UTF-8, so AppendUtf8
 * has to run before them; AppendJsonData does both steps in one call. The appending functions add
 * to the end of out and keep what it held before.
 */
#include "netmap/text.h"

#include <cstdint>
#include <cstring>
#include <iterator>

namespace zorcheck {
namespace {

// Code page 437, bytes 128 to 255.
constexpr uint16_t kCodePage437High[] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
static_assert(std::size(kCodePage437High) == 128);

// Has no four-byte form, so c must be at most 0xFFFF; the table's values, U+FFFD and the Control
// Pictures all are. 0x20A7 takes the last branch and becomes E2 82 A7.
void AppendCodePoint(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the valid UTF-8 sequence at text[i], 0 if there is none; with cut_at_end, a
// valid beginning cut off by the end of text counts as one, its length what remains.
size_t SequenceLength(TextView text, size_t i, bool cut_at_end) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  // C0 and C1 are left out because they could only begin overlong forms; like a stray continuation
  // byte, they end in the return of 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  for (size_t k = 1; k < length; ++k) {
    // The k bytes before the end have passed the check by now. For "ab\xE2\x82" at i = 2 this
    // returns 2 with cut_at_end, and 0 without.
    if (i + k == text.size()) return cut_at_end ? k : 0;
    const unsigned char c = byte(i + k);
    if (k == 1 ? c < low || c > high : c < 0x80 || c > 0xBF) return 0;
  }
  return length;
}

// Most texts are ASCII: one pass over 8 characters at a time, without a branch per
// character, tells.
bool IsAscii(TextView text) {
  uint64_t all = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    // memcpy reads the word at any alignment, which a cast pointer could not do portably.
    std::memcpy(&word, text.data() + i, 8);
    all |= word;
  }
  // The last 0 to 7 characters go into the lowest byte of all, where the mask below tests their
  // top bit too.
  for (; i < text.size(); ++i) all |= static_cast<unsigned char>(text[i]);
  return (all & 0x8080808080808080ull) == 0;
}

// Whether c is written as it is inside a JSON string.
bool IsPlainJson(char c) {
  // The cast keeps bytes from 0x80 up from comparing as negative where char is signed. They count
  // as plain here, so a caller with unconverted text must test for them itself.
  return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\' && c != '<' && c != '>' &&
         c != '&';
}

}  // namespace

bool IsValidUtf8(TextView text, bool cut_at_end) {
  if (IsAscii(text)) return true;
  for (size_t i = 0; i < text.size();) {
    const size_t length = SequenceLength(text, i, cut_at_end);
    if (length == 0) return false;
    // A cut sequence has the length of what remains, so this step lands exactly on text.size() and
    // ends the loop.
    i += length;
  }
  return true;
}

void AppendUtf8(std::string& out, TextView text, TextEncoding encoding) {
  if (IsAscii(text)) {
    out.append(text);
    return;
  }
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (encoding == TextEncoding::kCodePage437) {
      // Byte 0x81 reads entry 1, 0x00FC, and is written as C3 BC.
      AppendCodePoint(out, kCodePage437High[c - 0x80]);
      // In the code page each byte is a character of its own, whatever follows it.
      ++i;
    } else if (const size_t length = SequenceLength(text, i, false); length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      // Only one byte is skipped, so decoding resumes at the very next one: a valid character
      // after a broken sequence survives, and "\xE2\x82" at the end gives two U+FFFD.
      AppendCodePoint(out, 0xFFFD);
      ++i;
    }
  }
}

void AppendHtml(std::string& out, TextView utf8) {
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\t':
      case '\n':
      case '\r':
        out += c;
        break;
      default:
        // The test c >= 0 matters where char is signed: the bytes of multi-byte characters are
        // negative there and would otherwise pass as control characters. 0x1B becomes U+241B.
        if ((c >= 0 && c < 0x20) || c == 0x7F) {
          AppendCodePoint(out, c == 0x7F ? 0x2421 : 0x2400 + c);
        } else {
          out += c;
        }
    }
  }
}

void AppendJsonString(std::string& out, TextView utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // The leading run without escapes is copied in one append; the loop below starts at the first
  // character that needs one.
  size_t plain = 0;
  while (plain < utf8.size() && IsPlainJson(utf8[plain])) ++plain;
  out.append(utf8.substr(0, plain));
  for (char c : utf8.substr(plain)) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if ((c >= 0 && c < 0x20) || c == '<' || c == '>' || c == '&') {
          out += "\\u00";
          // c is between 0 and 0x3E here, so both indexes stay inside kHex: '<' is 0x3C and gives
          // 3 and c.
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void AppendJsonData(std::string& out, TextView text, TextEncoding encoding) {
  const size_t at = out.size();
  // Room for the plain case, one byte per character and two quotes. As out does not grow again in
  // the loop, p stays valid; text must not be a view of out, which may move here.
  out.resize(at + text.size() + 2);
  char* p = &out[at];
  *p++ = '"';
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80 || !IsPlainJson(c)) {
      // Characters to convert or escape: the plain form.
      out.resize(at);
      // Starts again from the beginning of text, since the characters already copied were dropped
      // with the resize.
      std::string utf8;
      AppendUtf8(utf8, text, encoding);
      AppendJsonString(out, utf8);
      return;
    }
    *p++ = c;
  }
  *p = '"';
}

}  // namespace zorcheck
