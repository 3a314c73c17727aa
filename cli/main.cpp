#include "convert.h"

#include <cstdio>

int main(int argc, char** argv)
{
    int status = kelvo::ConvertMain(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
    // A script reads the written lists' paths from stdout: losing them is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::perror("kelvo-convert: write error");
        if (status == 0) status = 1;
    }
    return status;
}
