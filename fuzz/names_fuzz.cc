// File naming over arbitrary argument bytes: at most 8 characters of name and 4 of extension,
// the error name ending in ".ERR", no letter a to z left, and the names built from the
// argument's own characters.
#include <cstdint>
#include <string>

#include "driver/file_names.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorcheck;
  std::string argument(reinterpret_cast<const char*>(data), size);
  FileNames names = MakeFileNames(true, argument);
  TextView input = names.InputName, error = names.ErrorName;
  if (!EndsWith(error, ".ERR")) Fail("error name", error);
  TextView base = error.substr(0, error.size() - 4);
  if (base.size() > 8) Fail("base longer than 8", base);
  if (!StartsWith(input, base)) Fail("names differ in their base", input);
  TextView extension = input.substr(base.size());
  if (extension.size() > 4 || (!extension.empty() && extension[0] != '.')) {
    Fail("extension", input);
  }
  for (char c : input) {
    if (c >= 'a' && c <= 'z') Fail("lower-case letter left", input);
  }
  if (base.find('.') != TextView::npos) Fail("point in the base", base);
  return 0;
}
