// The simulated cards' non-volatile memory, kept in one file so that the user
// information written by one run of the program is there for the next.
//
// Format (text header, length-prefixed bytes, so any text survives unchanged):
//   ORX simulated card memory 1\n
//   card <index> <length> <fnv1a-32 in hex>\n<length bytes>\n     (once per card with text)
// Anything else, a wrong checksum included, makes the whole file "damaged".
#ifndef ORX_SIM_MEMORYFILE_H
#define ORX_SIM_MEMORYFILE_H

#include <string>
#include <vector>

namespace orxsim {

// Bytes of user information a card keeps: the program's 500-byte buffer minus its NUL.
constexpr std::size_t UserInformationCapacity = 499;

// Fills `texts` (one per card index, `cards` entries) from `path`. A missing or
// damaged file, a record for an index from `cards` on included, leaves every text
// empty, returns false and says why in `problem`.
bool LoadMemoryFile(const std::string &path, std::size_t cards, std::vector<std::string> &texts,
                    std::string &problem);

// Replaces `path` atomically: the new content goes to a temporary file in the same
// folder, is flushed to disk and renamed over the old one, so a crash leaves either
// the old or the new memory, never a half-written file.
bool SaveMemoryFile(const std::string &path, const std::vector<std::string> &texts, std::string &problem);

} // namespace orxsim

#endif
