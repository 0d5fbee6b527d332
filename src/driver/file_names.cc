/*
 * Turns the first command-line argument into the name of the data file and that of the error file
 * beside it. The part after the last slash or backslash is put in capitals, split at its first dot
 * and joined twice, once whole and once cut to eight plus three.
 */
#include "driver/file_names.h"

#include <algorithm>

namespace zorcheck {
namespace {

using Text = ShortText<kMaxTextLength>;

FileNames Join(TextView directory, TextView base_name, TextView extension) {
  FileNames names;
  names.input_name.Assign(directory);
  names.input_name.Append(base_name);
  names.input_name.Append(extension);
  names.error_name.Assign(directory);
  names.error_name.Append(base_name);
  names.error_name.Append(".ERR");
  return names;
}

}  // namespace

FileNames MakeFileNames(bool has_argument, TextView argument,
                        const std::function<bool(TextView name)>& is_file) {
  if (!has_argument) return Join("", "ZORBELT", ".DAT");
  Text A(argument);  // cut to 255 characters
  TextView whole = A.View();
  const size_t separator = whole.find_last_of("/\\");
  const size_t start = separator == TextView::npos ? 0 : separator + 1;
  const TextView directory = whole.substr(0, start);

  Text component(whole.substr(start));
  UpperCase(component);
  Text BaseName, Extension;
  // Positions count from 1 and the extension keeps its dot: in LONGFILENAME.TEXT P is 13, so the
  // cut parts are LONGFILE and .TEX.
  int P = Pos(component, '.');
  if (P == 0) {
    BaseName.Assign(component);
  } else {
    BaseName.Assign(Copy(component, 1, P - 1));
    Extension.Assign(Copy(component, P, kMaxTextLength));
  }
  FileNames uncut = Join(directory, BaseName, Extension);

  if (P == 0) {
    BaseName.Assign(Copy(component, 1, 8));
  } else {
    Extension.Assign(Copy(component, P, 4));
    BaseName.Assign(Copy(component, 1, std::min(P - 1, 8)));
  }
  FileNames cut = Join(directory, BaseName, Extension);
  // is_file is asked only when cutting changed the input name; the short form is the fallback.
  if (!(uncut.input_name == cut.input_name) && is_file(uncut.input_name)) return uncut;
  return cut;
}

}  // namespace zorcheck
