// File naming: the data file and error file names, formed from the first command-line
// argument in the eight-plus-three style. The argument is not a path: its first "." starts
// the extension wherever it stands.
//   (none)            -> ZORBELT.DAT  ZORBELT.ERR
//   longfilename.text -> LONGFILE.TEX LONGFILE.ERR
#ifndef ZORCHECK_DRIVER_FILE_NAMES_H_
#define ZORCHECK_DRIVER_FILE_NAMES_H_

#include "common/run_state.h"
#include "common/short_text.h"

namespace zorcheck {

struct FileNames {
  FileName InputName;
  FileName ErrorName;
};

// argument: the first argument as the platform hands it over, when there is one.
FileNames MakeFileNames(bool has_argument, TextView argument);

}  // namespace zorcheck

#endif  // ZORCHECK_DRIVER_FILE_NAMES_H_
