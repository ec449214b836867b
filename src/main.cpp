/*
 * Passes the command line to run_quorvane() and returns its result.
 */
#include "command_line.hpp"

int main(int argc, char** argv) { return quorvane::run_quorvane(argc, argv); }
