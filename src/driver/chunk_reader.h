// Chunk reading: the data file cut into chunks of whole lines, for checking them side by
// side. Reading a chunk's bytes line by line gives exactly the lines that reading the whole
// file gives at that place, and each chunk knows how many lines it holds.
//
// Line ends are CR LF, a lone CR and a lone LF; a chunk never ends between the CR and the LF
// of one line end. The first byte 26 (Ctrl-Z) ends the input: the chunk that holds it ends
// there, and nothing after it is read. A line delivers at most 255 characters and the rest,
// through its line end, is skipped: so of a longer line a chunk keeps only its first 256
// characters (one more than a line delivers: the chunk's reader still finds the line cut) and
// its last bytes, at most one read's worth, with its line end. A last line without a line end
// is still a line.
#ifndef ZORCHECK_DRIVER_CHUNK_READER_H_
#define ZORCHECK_DRIVER_CHUNK_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/short_text.h"
#include "platform/input_source.h"

namespace zorcheck {

// The length of the longest front of bytes made of whole lines whose line ends are certain:
// up to the last LF, or the last CR that is not the last byte (a LF may follow it yet); all
// of bytes at the end of the input.
size_t WholeLinesLength(TextView bytes, bool at_end);

// The number of lines in a chunk of whole lines: its line ends, a CR LF counting once, and
// a last line without a line end when the chunk ends the input.
int64_t CountLines(TextView chunk, bool at_end);
// The same, one byte at a time: the plain form that CountLines is tested against.
int64_t CountLinesPlainly(TextView chunk, bool at_end);

struct Chunk {
  // Whole lines, a longer one cut to its first 256 characters and its last bytes (at most one
  // read's worth) with its line end; the room is kept from one use of the chunk to the next.
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
  size_t room = 0;
  int64_t lines = 0;
  bool last = false;  // nothing follows: the end of the file, a Ctrl-Z or a failed read
  // The run-time error number of the failed read that ended the input, 0 if none. The chunk
  // then holds the lines whose line ends were read, as reading line by line would have read
  // them before the failure: a CR at the end, which a LF might follow, ends none.
  int read_error = 0;

  TextView View() const { return TextView(bytes.get(), size); }
  // Room for at least wanted bytes, the first size kept.
  void Reserve(size_t wanted);
};

class ChunkReader {
 public:
  // source is borrowed; read_size, at least 1, is the size of each read.
  ChunkReader(ChunkSource& source, size_t read_size);

  // Fills chunk with the next lines, from at least one read; false once a chunk marked last
  // was handed out.
  bool Next(Chunk& chunk);

 private:
  ChunkSource& source_;
  size_t read_size_;
  std::vector<char> carry_;  // the front of a line the last chunk could not end
  bool ended_ = false;
};

}  // namespace zorcheck

#endif  // ZORCHECK_DRIVER_CHUNK_READER_H_
