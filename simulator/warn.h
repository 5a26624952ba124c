// The simulated card's only channel to the user besides its entry points.
#ifndef ORX_SIM_WARN_H
#define ORX_SIM_WARN_H

#include <string>

namespace orxsim {

// Writes "ORX simulator: <line>" and a newline to standard error in one call, so
// that lines from several threads do not interleave.
void Warn(const std::string &line);

} // namespace orxsim

#endif
