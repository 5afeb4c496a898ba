/*
 * Passes the command line and the host's services to RemoveBackups, whose result becomes the exit
 * status.
 */
#include "remove_backups.h"

int main(int argc, char** argv) { return clearsav::RemoveBackups(argc, argv, platform::HostServices()); }
