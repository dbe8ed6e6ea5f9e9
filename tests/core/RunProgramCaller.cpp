// Starts the program named by its argument with RunProgram and ends at once.

#include "core/Program.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    RunProgram(argv[1]);
    return 0;
}
