#include "driver/file_names.h"

namespace zorcheck {

FileNames MakeFileNames(bool has_argument, TextView argument) {
  ShortText<kMaxTextLength> BaseName, Extension;
  if (!has_argument) {
    BaseName.Assign("ZORBELT");
    Extension.Assign(".DAT");
  } else {
    ShortText<kMaxTextLength> A(argument);  // cut to 255 characters
    int P = Pos(A, '.');
    if (P == 0) {
      BaseName.Assign(Copy(A, 1, 8));
    } else {
      Extension.Assign(Copy(A, P, 4));
      if (P > 9) P = 9;
      BaseName.Assign(Copy(A, 1, P - 1));
    }
    UpperCase(BaseName);
    UpperCase(Extension);
  }
  FileNames names;
  names.InputName.Assign(BaseName);
  names.InputName.Append(Extension);
  names.ErrorName.Assign(BaseName);
  names.ErrorName.Append(".ERR");
  return names;
}

}  // namespace zorcheck
