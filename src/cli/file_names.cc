/*
 * Splits the data file argument into directory, name part and extension, joins the pieces twice,
 * uncut and cut to eight plus three, and lets the is_file callback decide between the two pairs of
 * names.
 */
#include "cli/file_names.h"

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
  Text cut_argument(argument);  // cut to 255 characters
  TextView whole = cut_argument.View();
  const size_t separator = whole.find_last_of("/\\");
  const size_t start = separator == TextView::npos ? 0 : separator + 1;
  const TextView directory = whole.substr(0, start);

  Text component(whole.substr(start));
  UpperCase(component);
  Text base_name, extension;
  int dot = Pos(component, '.');
  if (dot == 0) {
    base_name.Assign(component);
  } else {
    // Pos counts from 1 and gives 0 for no dot, so for NET.DAT dot is 4: the name part is the
    // first 3 characters, and the extension, taken from 4 on, keeps its dot.
    base_name.Assign(Copy(component, 1, dot - 1));
    extension.Assign(Copy(component, dot, kMaxTextLength));
  }
  FileNames uncut = Join(directory, base_name, extension);

  if (dot == 0) {
    base_name.Assign(Copy(component, 1, 8));
  } else {
    extension.Assign(Copy(component, dot, 4));
    // For .DAT dot is 1, which leaves the name part empty.
    base_name.Assign(Copy(component, 1, std::min(dot - 1, 8)));
  }
  FileNames cut = Join(directory, base_name, extension);
  if (!(uncut.input_name == cut.input_name) && is_file(uncut.input_name)) return uncut;
  return cut;
}

}  // namespace zorcheck
