// A harmless stand-in for the programs the launcher starts (sibling programs, dialogs, browsers).
// It records what it was started with into "probe-<pid>.rec" in $RUNEVA_PROBE_DIR (else the
// working directory): NUL-separated fields pid=, arg= per argument, cwd=, token=.
// $RUNEVA_PROBE_GATE names a file to wait for first (at most 20 s); $RUNEVA_PROBE_EXIT is the
// exit code.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (const char* gate = std::getenv("RUNEVA_PROBE_GATE"))
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(gate) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    const char* dirValue = std::getenv("RUNEVA_PROBE_DIR");
    const fs::path dir = dirValue != nullptr ? fs::path(dirValue) : fs::current_path();
    const std::string name = "probe-" + std::to_string(getpid());

    std::string record = "pid=" + std::to_string(getpid());
    record += '\0';
    for (int i = 0; i < argc; ++i)
    {
        record += "arg=";
        record += argv[i];
        record += '\0';
    }
    record += "cwd=" + fs::current_path().string();
    record += '\0';
    const char* token = std::getenv("RUNEVA_PROBE_TOKEN");
    record += "token=";
    record += token != nullptr ? token : "";
    record += '\0';

    {
        std::ofstream out(dir / (name + ".tmp"), std::ios::binary);
        out << record;
        if (!out)
            return 100;
    }
    fs::rename(dir / (name + ".tmp"), dir / (name + ".rec"));

    const char* code = std::getenv("RUNEVA_PROBE_EXIT");
    return code != nullptr ? std::atoi(code) : 0;
}
