/* The plain loop a user would write and compare quorvane with: one OpenMP
 * region, thread t drawing its share of the samples from its own rand_r
 * stream seeded t * 123456789, one atomic add per thread, the same three
 * lines.  It prints what quorvane prints for the same positive arguments.
 *
 *   plain_loop <num_samples> [threads]
 */
#include <omp.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    puts("usage: plain_loop <num_samples> [threads]");
    return 2;
  }
  const int npoints = (int)strtol(argv[1], NULL, 10);
  const int team = argc > 2 ? (int)strtol(argv[2], NULL, 10) : 1;
  if (team < 1) {
    puts("usage: plain_loop <num_samples> [threads]");
    return 2;
  }
  int hits = 0;
#pragma omp parallel num_threads(team)
  {
    const int thread = omp_get_thread_num();
    const int threads = omp_get_num_threads();
    unsigned int state = (unsigned int)thread * 123456789U;
    const int samples = npoints / threads + (thread < npoints % threads ? 1 : 0);
    int local_hits = 0;
    for (int i = 0; i < samples; ++i) {
      const double x = (double)rand_r(&state) / RAND_MAX;
      const double y = (double)rand_r(&state) / RAND_MAX;
      if (x * x + y * y <= 1.0) {
        ++local_hits;
      }
    }
#pragma omp atomic
    hits += local_hits;
  }
  printf("npoints: %8d\n", npoints);
  printf("hits:    %8d\n", hits);
  printf("pi_est:  %f\n", (double)hits / (double)npoints * 4.0);
  return 0;
}
