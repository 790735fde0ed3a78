#pragma once
// What the file tasks share: safe output names (the guard that keeps an output from replacing one of
// the task's own inputs, and the codec's yields handed on to the host, are task/TaskInputs.h's).
#include "task/TaskInputs.h"

#include <string>
#include <string_view>

namespace folidex {

// The name made fit to be one file name inside a target folder: path separators, control bytes and
// the characters a file name cannot hold on either system (\ / : * ? " < > |) become "_"; an empty
// name becomes "_" and a name made only of dots ("." and "..") has every dot replaced by "_"; a name
// of the form of our temporaries (isTemporaryName) gets a "_" in front. Other bytes (the text's code
// page) stay as they are.
std::string safeFileName(std::string_view name);

} // namespace folidex
