/*
 * Passes the command line to kirbet_main and returns its exit code.
 */
#include "tools/kirbet.h"

int main(int argc, char** argv) { return kirbet_main(argc, argv); }
