// Writing a file so that it is never left half written: the new file is
// made whole beside the old one, put on the disk, and renamed over it. A
// crash, a full disk or a power cut leaves the old file or the new one.
// It allows and refuses what a write over the old file would: a file the
// player may not write is left alone, and a writable file in a folder the
// player may not write in (a score file shared on a machine) is written
// where it is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Writes n bytes as the start of the file at path, created when missing. With
// keep_tail, what the old file holds after its first n bytes follows them.
// A link is followed: the file it names is replaced. False with errno set
// when the old file can't be read or written, or the new one can't be
// written or put in its place; the old file then stays as it was (but for
// a failure half way through a write in place).
bool replace_file(const char* path, const uint8_t* bytes, size_t n, bool keep_tail);

// For tests: writes fail as on a full disk once this many more bytes have
// gone out; -1 lets them all through.
void fail_file_writes_after(long bytes);

}  // namespace platform
