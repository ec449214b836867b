// Prints how many threads ran a parallel region of two: 2 where a second
// thread runs.  Some emulators hang at a guest's second thread, and
// scripts/test-emulated runs this under a short timeout before it runs the
// tests of several runtime threads there.

#include <omp.h>

#include <cstdio>

int main() {
  int threads_that_ran = 0;
  omp_set_dynamic(0);
#pragma omp parallel num_threads(2) default(none) shared(threads_that_ran)
  {
#pragma omp atomic update
    ++threads_that_ran;
  }
  std::printf("%d\n", threads_that_ran);
  return threads_that_ran == 2 ? 0 : 1;
}
