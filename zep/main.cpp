/*
 * Exits with zep_main()'s code: 1 if start-up fails, else 0.
 */
#include "zep/shell.h"

int main() { return zep_main(); }
