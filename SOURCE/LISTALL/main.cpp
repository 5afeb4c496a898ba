/*
 * Passes the command line and the host's services to ListAll.
 */
#include "list_all.h"

int main(int argc, char** argv) { return listall::ListAll(argc, argv, platform::HostServices()); }
