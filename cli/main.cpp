#include "convert.h"

#include <clocale>
#include <iostream>

int main(int argc, char** argv)
{
    std::setlocale(LC_TIME, "");  // the lists' date-time line follows the user's locale
    return kelvo::ConvertMain(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
