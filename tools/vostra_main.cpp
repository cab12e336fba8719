/*
 * Passes the command line to koi7_tool_main, direction fixed to from_koi7.
 */
#include "tools/koi7.h"

int main(int argc, char** argv) { return koi7_tool_main(argc, argv, Koi7Direction::from_koi7); }
