// The least a C++ program with an OpenMP region costs as a process: the
// loader bringing in libstdc++ (the vector's allocation needs it, as any C++
// program's would) and libgomp, and the runtime starting its team once.
// quorvane's start-up is measured against this.
//
//   one_region [threads]

#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  const long asked = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1;
  const int team = static_cast<int>(std::clamp(asked, 1L, 1L << 20));
  std::vector<int> arrived(static_cast<std::size_t>(team), 0);
#pragma omp parallel num_threads(team) default(none) shared(arrived)
  arrived[static_cast<std::size_t>(omp_get_thread_num())] = 1;
  return arrived.front() == 1 ? EXIT_SUCCESS : EXIT_FAILURE;
}
