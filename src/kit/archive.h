// The resource archive reader: every element of the game is read by name
// from one archive file.
//
// Layout (little-endian): u16 element count N, then N directory entries of
// 25 bytes (u32 length, u32 reserved, u32 offset, 13-byte upper-case 8.3
// name, NUL-terminated), then the element data anywhere after.
//
// At most one archive is open and at most one element is current, with a
// read position inside it; opening an element replaces the current one.
#pragma once

#include <cstdint>

// Opens the archive (closing one already open) and returns its element
// count, or -1 when the file can't be opened or the count can't be read.
int STARTRESOURCE(const char* file_name);

// Makes the named element current at its first byte and returns its length,
// or -1 (no element current then). Names are folded to upper case. Without
// an archive, opens the plain file of that name instead.
long OPENELEMENT(const char* name);

// Copies min(count, bytes left) bytes from the current element.
unsigned ELEMENTREAD(void* buffer, uint16_t count);

// Reads one line (up to and including its line feed) or max bytes, whichever
// comes first; buffer must hold max + 1 bytes. NULL when nothing was read.
char* ELEMENTGETS(char* buffer, uint8_t max);

// Closes the archive (and any plain file opened in its place).
void close_resource();

// Whole-element loaders. They return a new[]-allocated block holding the
// element, or nullptr when it is missing, empty or 64K or longer. The caller
// owns the block and frees it with release_block.
uint8_t* load_element(const char* name, long* length_out = nullptr);
void release_block(uint8_t* block);
