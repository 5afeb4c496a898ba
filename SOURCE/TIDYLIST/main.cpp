/*
 * Passes the command line and the host's services to RunTidylist, whose result is the exit status.
 */
#include "run_driver.h"

int main(int argc, char** argv) { return tidylist::RunTidylist(argc, argv, platform::HostServices()); }
