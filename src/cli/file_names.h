// File naming: the data file and error file names, formed from the first command-line
// argument in the eight-plus-three style of DOS names, on a path.
//
// The directory part of the argument, everything through its last "/" or "\", is kept as
// written; the error file lies in the same directory. The last component is upper-cased (a-z
// only) and its first "." starts the extension. Where a file of that uncut name exists, it is
// the data file, and the error file is its name part + ".ERR". Otherwise the name part is cut
// to 8 characters and the extension to "." and 3 more:
//   (none)                      -> ZORBELT.DAT  ZORBELT.ERR
//   ./maps/alps.dat             -> ./maps/ALPS.DAT  ./maps/ALPS.ERR
//   relaymap-2026.dat, existing -> RELAYMAP-2026.DAT  RELAYMAP-2026.ERR
//   relaymap-2026.dat, missing  -> RELAYMAP.DAT  RELAYMAP.ERR
#ifndef ZORCHECK_CLI_FILE_NAMES_H_
#define ZORCHECK_CLI_FILE_NAMES_H_

#include <functional>

#include "common/run_state.h"
#include "common/short_text.h"

namespace zorcheck {

struct FileNames {
  FileName input_name;
  FileName error_name;
};

// argument: the first argument as the platform hands it over, when there is one.
// is_file tells whether a name (as formed) is an existing file that is not a directory; it
// is asked only about an uncut name that differs from the 8.3 one.
FileNames MakeFileNames(bool has_argument, TextView argument,
                        const std::function<bool(TextView name)>& is_file);

}  // namespace zorcheck

#endif  // ZORCHECK_CLI_FILE_NAMES_H_
