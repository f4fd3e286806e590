#include <iostream>

#include "frontend/meshtool.h"

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    return meshprobe::runMeshtool(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}
