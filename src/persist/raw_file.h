// The two small files the game keeps are read and written as raw bytes,
// over the start of the file (what follows stays), with the system's words
// for a failure on the error stream after "Error:". A write makes the whole
// new file beside the old one and renames it over: a failed write leaves
// the old file as it was.
#pragma once

#include <cstddef>
#include <cstdint>

// Up to n bytes from the start of the file; the count read, or -1 when it
// can't be opened (reported).
long read_file_start(const char* path, uint8_t* out, size_t n);
// n bytes over the start of the file, created when missing; false when it
// can't be read, written or replaced (reported; the old file stays).
bool write_file_start(const char* path, const uint8_t* bytes, size_t n);
// "Error: " and the system's text for the last failure.
void report_file_error();
