// What the launcher's start-up costs in resources: the sprite atlas (JSON and its 1024 x 2048
// image) and the 19 images the style sheets name, loaded synchronously through the resource
// manager into textures on the no-op renderer. The floor does the same work without the manager:
// each file's embedded bytes copied out as the loader copies them, decoded by the same decoder
// into RGBA, made into a texture the same way, the JSON parsed. A second peer decodes the same
// bytes with stb_image, beside the decoder alone. Every figure comes from the same run; the
// ratios are printed at the end, with the heap each road holds.

#include "platform/Platform.h"
#include "resources/ResourceManager.h"
#include "resources/embedded/EmbeddedFilesystem.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <bgfx/bgfx.h>
#include <bimg/decode.h>
#include <bx/allocator.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <renderer/TgaRows.h>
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

// The embedded file's bytes in a malloc'd buffer, as the resource loader reads them (and its
// pages dropped from the resident set afterwards, as the loader does).
struct Bytes
{
    void* data = nullptr;
    std::size_t size = 0;
    ~Bytes() { std::free(data); }
};

Bytes CopyOut(const char* path)
{
    Bytes out;
    const EmbeddedEntry* entry = GetEmbeddedFilesystem().Find(path);
    if (entry == nullptr || entry->file() == nullptr)
        return out;
    const EmbeddedFile* file = entry->file();
    out.size = file->size();
    out.data = std::malloc(out.size);
    std::memcpy(out.data, file->begin, out.size);
    platform::ReleaseReadOnlyPages(file->begin, out.size);
    return out;
}

bx::AllocatorI* Allocator()
{
    static bx::DefaultAllocator allocator;
    return &allocator;
}

void FreeImage(void*, void* image)
{
    bimg::imageFree(static_cast<bimg::ImageContainer*>(image));
}

// A TGA image as ImageResource makes it: a texture without contents, filled with bands of about
// 64 KiB decoded into one reused buffer.
bgfx::TextureHandle LoadTgaInBands(renderer::TgaRowReader& rows)
{
    constexpr auto format = bgfx::TextureFormat::RGBA8;
    if (!bgfx::isTextureValid(0, false, 1, format, 0))
        return BGFX_INVALID_HANDLE;
    const uint16_t width = rows.width(), height = rows.height();
    const bgfx::TextureHandle texture = bgfx::createTexture2D(width, height, false, 1, format, 0, nullptr);
    const uint32_t rowBytes = uint32_t{width} * 4;
    const auto bandRows = static_cast<uint16_t>(std::clamp<uint32_t>(64 * 1024 / rowBytes, 1, height));
    std::vector<uint8_t> band(std::size_t{bandRows} * rowBytes);
    renderer::TgaRowReader::Band placed{};
    while (rows.next(band.data(), bandRows, placed))
        bgfx::updateTexture2D(texture, 0, 0, 0, placed.firstRow, width, placed.rows,
                              bgfx::copy(band.data(), placed.rows * rowBytes));
    bgfx::TextureInfo info;
    bgfx::calcTextureSize(info, width, height, 1, false, false, 1, format);
    benchmark::DoNotOptimize(info);
    return texture;
}

// One image as ImageResource makes it: a TGA in bands, anything else decoded into RGBA8 and
// handed to the renderer by reference.
bgfx::TextureHandle LoadImageDirectly(const char* path)
{
    const Bytes bytes = CopyOut(path);
    renderer::TgaRowReader rows;
    if (rows.open(bytes.data, static_cast<uint32_t>(bytes.size)))
        return LoadTgaInBands(rows);
    bimg::ImageContainer* image = bimg::imageParse(Allocator(), bytes.data, static_cast<uint32_t>(bytes.size),
                                                   bimg::TextureFormat::RGBA8, nullptr);
    if (image == nullptr)
        return BGFX_INVALID_HANDLE;
    const auto format = static_cast<bgfx::TextureFormat::Enum>(image->m_format);
    if (!bgfx::isTextureValid(0, false, image->m_numLayers, format, 0))
    {
        bimg::imageFree(image);
        return BGFX_INVALID_HANDLE;
    }
    const auto width = static_cast<uint16_t>(image->m_width), height = static_cast<uint16_t>(image->m_height);
    const uint16_t layers = image->m_numLayers;
    const bgfx::TextureHandle texture =
        bgfx::createTexture2D(width, height, false, layers, format, 0,
                              bgfx::makeRef(image->m_data, image->m_size, FreeImage, image));
    bgfx::TextureInfo info;
    bgfx::calcTextureSize(info, width, height, 1, false, false, layers, format);
    benchmark::DoNotOptimize(info);
    return texture;
}

// The floor: the manager's work without the manager.
std::vector<bgfx::TextureHandle> LoadDirectly()
{
    std::vector<bgfx::TextureHandle> textures;
    {
        const Bytes json = CopyOut(kAtlasJson);
        const char* text = static_cast<const char*>(json.data);
        benchmark::DoNotOptimize(nlohmann::json::parse(text, text + json.size, nullptr, true, false));
    }
    textures.push_back(LoadImageDirectly(kAtlasImage));
    for (const char* path : kImages)
        textures.push_back(LoadImageDirectly(path));
    return textures;
}

void DestroyAll(const std::vector<bgfx::TextureHandle>& textures)
{
    for (bgfx::TextureHandle texture : textures)
        if (bgfx::isValid(texture))
            bgfx::destroy(texture);
    bgfx::frame();
}

// Decoding alone, the same bytes in memory: the library's decoder, and stb_image.
void DecodeAll(bool stb)
{
    std::vector<const char*> paths{kAtlasImage};
    paths.insert(paths.end(), std::begin(kImages), std::end(kImages));
    for (const char* path : paths)
    {
        const EmbeddedFile* file = GetEmbeddedFilesystem().Find(path)->file();
        const auto size = static_cast<int>(file->size());
        if (stb)
        {
            int w = 0, h = 0, channels = 0;
            stbi_uc* pixels = stbi_load_from_memory(file->begin, size, &w, &h, &channels, 4);
            benchmark::DoNotOptimize(pixels);
            stbi_image_free(pixels);
        }
        else
        {
            bimg::ImageContainer* image = bimg::imageParse(
                Allocator(), file->begin, static_cast<uint32_t>(size), bimg::TextureFormat::RGBA8, nullptr);
            benchmark::DoNotOptimize(image);
            bimg::imageFree(image);
        }
    }
}

void BM_ResourceManager(benchmark::State& state)
{
    for (auto _ : state)
        LoadThroughManager();
}

void BM_DirectFloor(benchmark::State& state)
{
    for (auto _ : state)
        DestroyAll(LoadDirectly());
}

void BM_DecodeLibrary(benchmark::State& state)
{
    for (auto _ : state)
        DecodeAll(false);
}

void BM_DecodeStb(benchmark::State& state)
{
    for (auto _ : state)
        DecodeAll(true);
}

// Heap a road adds, measured alike on both: with every image loaded (textures made, the no-op
// renderer keeps no pixels), then once the textures are destroyed.
struct Held
{
    long loaded = 0;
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
        held.loaded = HeapKib() - before;
        owner.Clear();
        bgfx::frame();
    }
    else
    {
        const std::vector<bgfx::TextureHandle> textures = LoadDirectly();
        held.loaded = HeapKib() - before;
        DestroyAll(textures);
    }
    held.afterwards = HeapKib() - before;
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
            {
                wall_[run.run_name.function_name] = run.GetAdjustedRealTime(); // in the run's unit, ms
                cpu_[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto figure = [this](const char* name) { return wall_.count(name) ? wall_[name] : 0.0; };
        const double ours = figure("BM_ResourceManager"), floor = figure("BM_DirectFloor");
        const double library = figure("BM_DecodeLibrary"), stb = figure("BM_DecodeStb");
        if (ours > 0 && floor > 0)
        {
            std::printf("\nAtlas + %zu style-sheet images, wall time per start-up: manager %.2f ms, the same "
                        "work without it %.2f ms, ratio %.2fx (target at most 1.2x)\n",
                        std::size(kImages), ours, floor, ours / floor);
            // The manager starts and joins its loader thread: on a busy machine the wall time
            // waits for the scheduler there, which the main thread's CPU time leaves out.
            std::printf("  main thread's CPU time: manager %.2f ms, without it %.2f ms, ratio %.2fx\n",
                        cpu_["BM_ResourceManager"], cpu_["BM_DirectFloor"],
                        cpu_["BM_ResourceManager"] / cpu_["BM_DirectFloor"]);
        }
        if (library > 0 && stb > 0)
            std::printf("Decoding alone, the same bytes in memory: library %.2f ms, stb_image %.2f ms, ratio "
                        "%.2fx\n",
                        library, stb, library / stb);
    }

private:
    std::map<std::string, double> wall_, cpu_;
};

} // namespace

// The two roads take turns, so that other load on the machine falls on both alike.
BENCHMARK(BM_DirectFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ResourceManager)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DecodeLibrary)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_DecodeStb)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

int main(int argc, char** argv)
{
    // The tree is built before main and points into program data; nothing to time there beyond a lookup.
    const auto lookupStart = std::chrono::steady_clock::now();
    const EmbeddedEntry* atlas = GetEmbeddedFilesystem().Find(kAtlasImage);
    const bool found = atlas != nullptr;
    const auto lookupNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - lookupStart)
            .count();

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
    std::printf("Heap held with every image loaded: manager %ld KiB, the same work without it %ld KiB "
                "(textures made; no decoded pixels left on either road)\n",
                ours.loaded, floor.loaded);
    std::printf("Heap held once the textures are gone: manager %ld KiB (its records, the atlas description "
                "and sprites), without it %ld KiB\n",
                ours.afterwards, floor.afterwards);
    std::printf("Embedded tree lookup of %s: %s in %lld ns\n", kAtlasImage, found ? "found" : "missing",
                static_cast<long long>(lookupNs));
    if (found && atlas->file() != nullptr)
        std::printf("Its %zu bytes lie in program data, not copied at start-up: mapping \"%s\"\n",
                    atlas->file()->size(), MappingOf(atlas->file()->begin).c_str());

    bgfx::shutdown();
    return 0;
}
