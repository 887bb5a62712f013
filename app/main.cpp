// Sample's entry: hands the program to the forms runtime, which runs it to the end.
#include "forms/fltk/start.h"
#include "project.h"

int main() { forms::fltk::start(sample::project()); }
