#include "warn.h"

#include <cstdio>

namespace orxsim {

void Warn(const std::string &line)
{
    const std::string text = "ORX simulator: " + line + "\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace orxsim
