// The page's test build of Sample: the same program, whose page's address can also make one of
// its property calls fail, for the browser suites' error reports.
#include "forms/web/faults.h"
#include "forms/web/start.h"
#include "project.h"

int main() { forms::web::start(sample::project(), forms::web::inject_address_fault); }
