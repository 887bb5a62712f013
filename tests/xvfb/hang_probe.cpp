// What a real-window test starts (Xvfb, openbox, the program under test), then a hang: it says
// "ready" once the window is up and waits to be killed, as a test that times out is.
//   hang_probe PROGRAM
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "x_server.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hang_probe PROGRAM\n");
        return 2;
    }
    // A shell starts a background command with interrupts ignored; a test run by hand has them.
    signal(SIGINT, SIG_DFL);
    xvfb::XServer server(true);
    xvfb::Child app = xvfb::Child::spawn({argv[1]}, server.display_name(), xvfb::Output::Discard);
    if (!server.wait_for_window("Lumora - Sample")) {
        std::fprintf(stderr, "hang_probe: no window\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();
}
