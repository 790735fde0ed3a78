#pragma once
// How many processors this process may run on: those its affinity allows (taskset, cgroup cpusets),
// not all the machine has, so that work split over threads never asks for more than it gets.

namespace folidex {

// At least 1.
unsigned usableProcessors();

} // namespace folidex
