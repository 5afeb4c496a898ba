/*
 * Runs the checker on the host's services and returns its exit status.
 */
#include "check_lists.h"

int main(int argc, char** argv) { return listchk::CheckLists(argc, argv, platform::HostServices()); }
