// The verbs of the reg tool. Each returns the process exit code and has said
// what happened (or what went wrong) on the way.
#pragma once

#include "tools/reg/reg_args.h"

namespace regtool {

int Query(const Command& c);
int Add(const Command& c);
int Delete(const Command& c);
int Export(const Command& c);
int Import(const Command& c);
int Usage(Verb verb);

}  // namespace regtool
