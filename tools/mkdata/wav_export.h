// Writes the game's digitised effects as WAV files, to listen to them.
#pragma once

#include <string>

// Every registered element whose name ends in ".voc", decoded from the bytes
// it builds, as DIR/<name without .voc>.wav (8-bit mono PCM). Throws
// std::runtime_error for an effect it can't read or a file it can't write.
void export_voc_wavs(const std::string& dir);
