#pragma once

// The rows of tests/known_answers.tsv: hits for a sample count and a team,
// written by a loop that shares no code with the program.

#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace quorvane {

struct known_answer {
  std::int32_t npoints;
  std::int32_t team;
  std::int32_t hits;
};

// For the listing of a failed or skipped row.
inline std::ostream& operator<<(std::ostream& out, const known_answer& row) {
  return out << row.npoints << " samples on " << row.team << " threads, hits " << row.hits;
}

inline std::vector<known_answer> load_known_answers() {
  std::ifstream table(QUORVANE_KNOWN_ANSWERS);
  std::vector<known_answer> rows;
  std::string line;
  while (std::getline(table, line)) {
    if (line.empty() || line.front() == '#') {
      continue;
    }
    std::istringstream fields(line);
    known_answer row{};
    fields >> row.npoints >> row.team >> row.hits;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace quorvane
