/*
 * Hands the command line to AddEntries, whose result becomes the exit status.
 */
#include "add_entries.h"

int main(int argc, char** argv) { return listadd::AddEntries(argc, argv, platform::HostServices()); }
