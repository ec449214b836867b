#pragma once

// The rows of tests/known_answers.tsv: hits for a sample count and a team,
// written by a loop that shares no code with the program
// (tests/make_known_answers.cpp, which reads the table with this too).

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

// The hits of a row that gives none: a row of a table still to be computed.
inline constexpr std::int32_t no_hits = -1;

// The rows of the table at `path`, one "npoints team hits" a line (tabs or
// blanks between), the hits left out where they are still to be computed;
// blank lines and lines from a '#' on are none.
inline std::vector<known_answer> read_known_answers(const char* path) {
  std::ifstream table(path);
  std::vector<known_answer> rows;
  std::string line;
  while (std::getline(table, line)) {
    if (line.empty() || line.front() == '#') {
      continue;
    }
    std::istringstream fields(line);
    known_answer row{0, 0, no_hits};
    if (fields >> row.npoints >> row.team) {
      fields >> row.hits;
      rows.push_back(row);
    }
  }
  return rows;
}

}  // namespace quorvane
