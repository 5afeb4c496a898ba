#include "console.h"
#include "run_driver.h"

int main(int argc, char** argv) { dos::Exit(tidylist::RunTidylist(argc, argv)); }
