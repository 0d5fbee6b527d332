// The texts of the data file as the map, the GeoJSON and the network report write them.
//
// The data file is DOS text: its bytes above 127 are code page 437 characters. A file that is
// valid UTF-8 as a whole was written by a newer editor and is taken as UTF-8. Either way the
// outputs are UTF-8, escaped exactly for where they go.
#ifndef ZORCHECK_NETMAP_TEXT_H_
#define ZORCHECK_NETMAP_TEXT_H_

#include <string>

#include "common/short_text.h"

namespace zorcheck {

enum class TextEncoding { kCodePage437, kUtf8 };

// True if text is valid UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
// With cut_at_end, a sequence begun but cut off by the end of text also counts as valid: the
// line reader cuts long lines at a fixed length, which may fall inside a character.
bool IsValidUtf8(TextView text, bool cut_at_end);

// Whether the whole data file is valid UTF-8, told line by line as the lines are read.
class TextCheck {
 public:
  // line: as read, before it is trimmed; cut: the line reader cut it at its length.
  void Add(TextView line, bool cut) { utf8_ = utf8_ && IsValidUtf8(line, cut); }
  // Adds the lines another check was told, as read in parts.
  void Add(const TextCheck& part) { utf8_ = utf8_ && part.utf8_; }
  TextEncoding Encoding() const { return utf8_ ? TextEncoding::kUtf8 : TextEncoding::kCodePage437; }

 private:
  bool utf8_ = true;
};

// Appends text converted to UTF-8: each byte above 127 as its code page 437 character, or,
// for kUtf8, the text as it is, with U+FFFD for a sequence that is not valid (a character cut
// off where a field was cut to its length).
void AppendUtf8(std::string& out, TextView text, TextEncoding encoding);

// Appends UTF-8 text as HTML character data or an attribute value: &, <, >, " and ' as
// references; the control characters HTML cannot carry (all below 32 but tab, line feed and
// carriage return, and 127) as their Control Pictures symbols, U+2400 on.
void AppendHtml(std::string& out, TextView utf8);

// Appends UTF-8 text as a JSON string with its quotes: " and \ escaped, control characters as
// \n, \r, \t, \b, \f or \u00XX, and <, > and & as \u003c, \u003e and \u0026, so that the
// string may also stand inside an HTML script element.
void AppendJsonString(std::string& out, TextView utf8);

// Appends text of the data file as a JSON string: its UTF-8 form (AppendUtf8) written as
// AppendJsonString writes it. Most fields are plain ASCII, which takes one pass.
void AppendJsonData(std::string& out, TextView text, TextEncoding encoding);

}  // namespace zorcheck

#endif  // ZORCHECK_NETMAP_TEXT_H_
