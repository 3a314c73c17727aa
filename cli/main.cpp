#include "convert.h"
#include "signals.h"

#include <clocale>
#include <cstdio>
#include <iostream>

int main(int argc, char** argv)
{
    kelvo::InstallSignalHandling();  // no temporary file outlives a signal; SIGXFSZ is a write error
    std::setlocale(LC_TIME, "");  // the lists' date-time line follows the user's locale
    int status = kelvo::ConvertMain(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
    // A script reads the written lists' paths from stdout: losing them is a failure.
    std::cout.flush();
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("kelvo-convert: write error");
        if (status == 0) status = 1;
    }
    return status;
}
