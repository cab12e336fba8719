// ganvik: the controller and drive test.
//   ganvik            the main menu
//   ganvik no         the main menu without probing the controller first
//   ganvik KEYWORD    one test unattended: mtreg, mt, mtcom, mtdata, mttime, all
#include "ganvik/ganvik.h"

int main(int argc, char** argv) { return ganvik::program_main(argc, argv); }
