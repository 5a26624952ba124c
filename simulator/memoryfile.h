// SPDX-FileCopyrightText: 2026 The ORX-TK developers
// SPDX-License-Identifier: BSD-3-Clause

// The simulated cards' non-volatile memory, kept in one file so that the user
// information written by one run of the program is there for the next: a text header,
// length-prefixed bytes (any text survives unchanged) and a checksum over all before it.
//   ORX simulated card memory 2\n
//   card <index> <length>\n<length bytes>\n     (once per card with text)
//   end <fnv1a-32 of every byte above, 8 lower-case hex digits>\n
// What the path may name and how the file is replaced: simulator/README.md, "The memory file".
#ifndef ORX_SIM_MEMORYFILE_H
#define ORX_SIM_MEMORYFILE_H

#include <string>
#include <vector>

namespace orxsim {

// Bytes of user information a card keeps: the program's 500-byte buffer minus its NUL.
constexpr std::size_t UserInformationCapacity = 499;

enum class MemoryFile {
    Loaded,  // the texts come from the file
    Missing, // nothing there yet; the first write creates it
    Empty,   // a file of no bytes: nothing to lose, the first write replaces it
    Damaged, // a card memory file that does not read back whole; renamed out of the way
    Unusable // not a card memory file (a device, a pipe, a folder, someone's other file):
             // left alone, and the card keeps its memory only while the process runs
};

// Fills `texts` (one per card index, `cards` entries) from `path`, or leaves every text
// empty and says why in `problem` (anything but Loaded). A damaged file is kept for
// inspection under a new name, given in `problem`, rather than overwritten later.
MemoryFile LoadMemoryFile(const std::string &path, std::size_t cards, std::vector<std::string> &texts,
                          std::string &problem);

// Replaces the file `path` names atomically: the new content goes to a temporary file
// in the same folder, is flushed to disk, given the old file's mode and owner and
// renamed over it, so a crash leaves either the old or the new memory. Temporary files
// that killed writers left behind are removed. Refuses anything but a regular file, and
// a file the caller may not write.
bool SaveMemoryFile(const std::string &path, const std::vector<std::string> &texts, std::string &problem);

// Stores `text` as card `card`'s memory in the file `path` names while holding a lock
// on it that other writers of the same file wait for: the file is read again under
// the lock, so texts other processes wrote there meanwhile are kept, and `texts` (one
// per card) becomes what the file now holds. `texts` as it was
// stands in for a missing, empty or damaged file (`notice` then says so, for a damaged
// one). False, with `problem`, when the text did not land, `texts` unchanged.
bool UpdateMemoryFile(const std::string &path, std::size_t card, const std::string &text,
                      std::vector<std::string> &texts, std::string &notice, std::string &problem);

} // namespace orxsim

#endif
