// Builds resource archives (and damaged files) for tests.
//
//   std::string dir = make_temp_dir();
//   write_archive(dir + "/data.mbx", {{"CURSOR.L", "abc"}, {"T_EXIT.TXT", "bye\n"}});
//   ... STARTRESOURCE((dir + "/data.mbx").c_str()) ...
//   std::filesystem::remove_all(dir);
//
// Names are stored exactly as given: the reader's lookups fold to upper case,
// so give names in upper case unless a test wants one that can't be found.
// Every helper throws std::runtime_error when it can't do its job.
#pragma once

#include <string>
#include <vector>

#include "kit/archive_builder.h"

// name: at most 13 bytes; 13 leaves no room for the NUL.
using test_element = archive_entry;

// The archive's bytes: the count, one 25-byte entry per element (reserved
// bytes 0, name NUL-padded), then the data of each element in order, right
// after the directory. Edit the result to damage it, then use write_raw.
std::string archive_bytes(const std::vector<test_element>& elements);

// Writes archive_bytes(elements) to path.
void write_archive(const std::string& path, const std::vector<test_element>& elements);

// Writes bytes to path as they are and returns path.
std::string write_raw(const std::string& path, const std::string& bytes);

// A fresh empty directory under /tmp; the caller removes it.
std::string make_temp_dir();

// Every element of an archive file, in directory order.
std::vector<test_element> read_archive_elements(const std::string& path);

// base with each of extra put in: replacing the element of the same name,
// or added at the end.
std::vector<test_element> with_elements(std::vector<test_element> base,
                                        const std::vector<test_element>& extra);
