#pragma once
// What the document engine's benches share: reading a file whole, and a system interface that
// keeps time and drops log messages.

#include "RmlUi/Core/SystemInterface.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace rmlbench
{

using Clock = std::chrono::steady_clock;

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class QuietSystem : public Rml::SystemInterface
{
public:
    double GetElapsedTime() override { return std::chrono::duration<double>(Clock::now() - start).count(); }
    bool LogMessage(Rml::Log::Type, const Rml::String&) override { return true; }
    Clock::time_point start = Clock::now();
};

} // namespace rmlbench
