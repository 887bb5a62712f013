// Sample's entry in a web page: hands the program to the forms runtime and returns; the page's
// event loop runs it from then on.
#include "forms/web/start.h"
#include "project.h"

int main() { forms::web::start(sample::project()); }
