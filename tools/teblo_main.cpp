/*
 * Passes the command line to ebcdic_tool_main, direction fixed to to_ebcdic.
 */
#include "tools/ebcdic_ascii.h"

int main(int argc, char** argv) { return ebcdic_tool_main(argc, argv, EbcdicDirection::to_ebcdic); }
