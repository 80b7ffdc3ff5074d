// Serves the test note service (FakeNoteService) on 127.0.0.1 until stdin closes or the process
// is ended, after printing its port on a line of its own. `--refuse` makes its authorisation page
// refuse the sign-in.
#include "support/FakeNoteService.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    vltest::FakeNoteService service;
    if (!service.isRunning())
        return 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--refuse") == 0)
            service.setRefuseAuthorization(true);
    }
    std::printf("%d\n", service.port());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) { }
    return 0;
}
