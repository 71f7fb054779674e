/*
 * Hands the command line to Main and exits with its result.
 */
#include "app/commands.h"

int main(int argc, char** argv) { return tavlo::app::Main(argc, argv); }
