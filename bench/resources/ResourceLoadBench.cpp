// What the launcher's start-up costs in resources: the sprite atlas (JSON and its 1024 x 2048
// image) and the 19 images the style sheets name, loaded synchronously through the resource
// manager into textures on the no-op renderer. The peer is the floor: the same files read from
// disk and decoded with stb_image directly (and the JSON parsed). Both figures come from the same
// run; the ratio is printed at the end, with the heap each road holds with every image decoded.

#include "resources/ResourceManager.h"
#include "resources/embedded/EmbeddedFilesystem.h"

#include <benchmark/benchmark.h>
#include <bgfx/bgfx.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stb_image.h>
#include <string>
#include <vector>

namespace
{

const char* const kImages[] = {
    "/assets/img/bg_top.tga",
    "/assets/img/big_button-1.tga",
    "/assets/img/big_button-2.tga",
    "/assets/img/big_button.tga",
    "/assets/img/big_button_disabled.tga",
    "/assets/img/min-1.tga",
    "/assets/img/min-2.tga",
    "/assets/img/min.tga",
    "/assets/img/progress_empty.tga",
    "/assets/img/progress_full_blue.tga",
    "/assets/img/progress_full_gold.tga",
    "/assets/img/settings-1.tga",
    "/assets/img/settings-2.tga",
    "/assets/img/settings.tga",
    "/assets/img/slide_dark.tga",
    "/assets/img/slide_light.tga",
    "/assets/img/x-1.tga",
    "/assets/img/x-2.tga",
    "/assets/img/x.tga",
};

const char* const kAtlasJson = "sprite_atlas/atlas-0.json";
const char* const kAtlasImage = "sprite_atlas/atlas-0.tga";

std::filesystem::path g_diskCopy;

// Heap in use in KiB: every arena's allocated chunks and the blocks mapped on their own. Unlike
// the resident set it leaves out pages the heap kept from blocks freed earlier, so a road's
// figure does not depend on what ran before it.
long HeapKib()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long>((info.uordblks + info.hblkhd) / 1024);
}

// The mapping of /proc/self/maps that holds address p: "perms path", or "" when none does.
std::string MappingOf(const void* p)
{
    std::ifstream maps("/proc/self/maps");
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    std::string line;
    while (std::getline(maps, line))
    {
        unsigned long long from = 0, to = 0;
        char perms[8] = {};
        int pathAt = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %*s %*s %*s %n", &from, &to, perms, &pathAt) < 3)
            continue;
        if (address >= from && address < to)
        {
            const std::string path = pathAt > 0 ? line.substr(static_cast<std::size_t>(pathAt)) : "";
            return std::string(perms) + " " + path;
        }
    }
    return "";
}

// The launcher's road: one manager, the atlas, then every image, all synchronous.
void LoadThroughManager()
{
    ResourceManager manager;
    if (!manager.sprites.LoadAtlas(kAtlasJson))
        std::fprintf(stderr, "failed to load texture atlas\n");
    for (const char* path : kImages)
        benchmark::DoNotOptimize(
            manager.Get<ImageResource>(path, LoadMode::Sync, {}, CallbackMode::OwnerThread));
    manager.Clear();
    bgfx::frame();
}

std::vector<char> ReadDisk(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void DecodeFromDisk(const std::string& relative)
{
    const std::vector<char> bytes = ReadDisk(g_diskCopy / relative);
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
}

// The floor: the same files from disk, decoded by stb_image into RGBA, the JSON parsed.
void LoadFromDisk()
{
    const std::vector<char> json = ReadDisk(g_diskCopy / kAtlasJson);
    benchmark::DoNotOptimize(nlohmann::json::parse(json.begin(), json.end()));
    DecodeFromDisk(kAtlasImage);
    for (const char* path : kImages)
        DecodeFromDisk(path + 1);
}

void BM_ResourceManager(benchmark::State& state)
{
    for (auto _ : state)
        LoadThroughManager();
}

void BM_DiskStbFloor(benchmark::State& state)
{
    for (auto _ : state)
        LoadFromDisk();
}

// Heap a road adds, measured alike on both: with every image decoded and not yet handed to a
// renderer, then once the pixels are gone (the no-op renderer keeps none).
struct Held
{
    long decoded = 0;
    long afterwards = 0;
};

Held HeapWhileLoaded(bool manager)
{
    const long before = HeapKib();
    Held held;
    if (manager)
    {
        ResourceManager owner;
        owner.sprites.LoadAtlas(kAtlasJson);
        for (const char* path : kImages)
            owner.Get<ImageResource>(path, LoadMode::Sync, {}, CallbackMode::OwnerThread);
        held.decoded = HeapKib() - before; // the decoded images wait, by reference, for the next frame
        bgfx::frame();                     // the renderer takes the pixels and frees the decoded images
        held.afterwards = HeapKib() - before;
        owner.Clear();
        bgfx::frame();
    }
    else
    {
        std::vector<stbi_uc*> images;
        auto decode = [&images](const std::string& relative)
        {
            const std::vector<char> bytes = ReadDisk(g_diskCopy / relative);
            int w = 0, h = 0, channels = 0;
            images.push_back(stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                   static_cast<int>(bytes.size()), &w, &h, &channels, 4));
        };
        decode(kAtlasImage);
        for (const char* path : kImages)
            decode(path + 1);
        held.decoded = HeapKib() - before;
        for (stbi_uc* image : images)
            stbi_image_free(image);
        held.afterwards = HeapKib() - before;
    }
    return held;
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred)
                wall_[run.run_name.function_name] = run.GetAdjustedRealTime(); // in the run's unit, ms
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto floor = wall_.find("BM_DiskStbFloor");
        const auto ours = wall_.find("BM_ResourceManager");
        if (floor != wall_.end() && ours != wall_.end())
            std::printf("\nAtlas + %zu style-sheet images, wall time per start-up: manager %.2f ms, disk+stb "
                        "%.2f ms, "
                        "ratio %.2fx (target at most 1.2x)\n",
                        std::size(kImages), ours->second, floor->second, ours->second / floor->second);
    }

private:
    std::map<std::string, double> wall_;
};

// The files of the tree written to a temporary directory, for the disk road.
void CopyTreeToDisk()
{
    g_diskCopy = std::filesystem::temp_directory_path() / "runeva-resources-bench";
    std::vector<std::string> files{kAtlasJson, kAtlasImage};
    for (const char* path : kImages)
        files.emplace_back(path + 1);
    for (const std::string& file : files)
    {
        std::vector<uint8_t> bytes;
        ReadEmbeddedFile(file, bytes);
        std::filesystem::create_directories((g_diskCopy / file).parent_path());
        std::ofstream out(g_diskCopy / file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

} // namespace

BENCHMARK(BM_DiskStbFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ResourceManager)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv)
{
    // The tree is built before main and points into program data; nothing to time there beyond a lookup.
    const auto lookupStart = std::chrono::steady_clock::now();
    const EmbeddedEntry* atlas = GetEmbeddedFilesystem().Find(kAtlasImage);
    const bool found = atlas != nullptr;
    const auto lookupNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - lookupStart)
            .count();

    CopyTreeToDisk();
    bgfx::Init init;
    init.type = bgfx::RendererType::Noop;
    if (!bgfx::init(init))
        return 1;

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const Held ours = HeapWhileLoaded(true);
    const Held floor = HeapWhileLoaded(false);
    std::printf("Heap held with every image decoded, before a renderer takes them: manager %ld KiB, "
                "disk+stb %ld KiB, ratio %.2fx\n",
                ours.decoded, floor.decoded,
                floor.decoded > 0 ? double(ours.decoded) / double(floor.decoded) : 0.0);
    std::printf("Heap held once the pixels are gone: manager %ld KiB (its records, the atlas description "
                "and sprites), disk+stb %ld KiB\n",
                ours.afterwards, floor.afterwards);
    std::printf("Embedded tree lookup of %s: %s in %lld ns\n", kAtlasImage, found ? "found" : "missing",
                static_cast<long long>(lookupNs));
    if (found && atlas->file() != nullptr)
        std::printf("Its %zu bytes lie in program data, not copied at start-up: mapping \"%s\"\n",
                    atlas->file()->size(), MappingOf(atlas->file()->begin).c_str());

    bgfx::shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(g_diskCopy, ignored);
    return 0;
}
