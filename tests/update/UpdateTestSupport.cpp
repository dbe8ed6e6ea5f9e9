/*
 * Implements the shared test helpers. TempWorkDir moves the process into a fresh directory under
 * /tmp and restores and deletes everything at its end. BoxRecorder and StopRecorder install
 * platform handlers that record calls under a mutex, and restore a replacement handler when they
 * end. The file helpers build patch-list lines and entries whose sizes and XXH64 digests (seed 0)
 * agree. The ScopedRequestSettings family swaps the hook's settings for a scope, changing one
 * field of whatever settings are in force at that moment.
 */
#include "UpdateTestSupport.h"

#include "TempDir.h"
#include "platform/Platform.h"
#include "update/ServerRequest.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <xxhash.h>

namespace fs = std::filesystem;

TempWorkDir::TempWorkDir()
{
    // The previous directory is saved before anything changes, so the destructor can return to it.
    // The `work` directory is made inside `root`, which makes `root` its parent as `Root()`
    // promises.
    previous = fs::current_path();
    root = testsupport::MakeTempDir("runeva-update-", "/tmp");
    work = root / "work";
    fs::create_directory(work);
    fs::current_path(work);
}

TempWorkDir::~TempWorkDir()
{
    // The test returns to the previous directory first, so the tests that follow never run inside
    // a directory that is about to be removed.
    fs::current_path(previous);
    std::error_code error;
    // Give back any rights a test took away so that everything can go.
    for (auto it =
             fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (!it->is_symlink(error))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(root, error);
}

BoxRecorder::BoxRecorder()
{
    // Each box is recorded as an error box or not, and answered as OK. The mutex guards the list
    // because the handler may run on whichever thread shows the box.
    platform::SetMessageBoxHandler(
        [this](platform::MessageBoxIcon icon, const std::string& text, const std::string& caption)
        {
            std::lock_guard lock(mutex);
            boxes.push_back({icon == platform::MessageBoxIcon::Error, text, caption});
            return platform::kIdOk;
        });
}

BoxRecorder::~BoxRecorder()
{
    // Replaces the lambda that captures `this` before the recorder's memory goes away.
    platform::SetMessageBoxHandler({});
}

std::vector<RecordedBox> BoxRecorder::Boxes() const
{
    std::lock_guard lock(mutex);
    // Returns a copy taken under the lock, so callers can read it while boxes keep arriving.
    return boxes;
}

namespace
{
int StopNothing(const std::string&)
{
    return 0;
}

// Set before any test runs, and again after every recorder.
[[maybe_unused]] const bool g_stopsNothing = (platform::SetProcessStopHandler(&StopNothing), true);
} // namespace

StopRecorder::StopRecorder(std::function<void()> onStopRequest) : onStop(std::move(onStopRequest))
{
    platform::SetProcessStopHandler(
        [this](const std::string& name)
        {
            // `onStop` runs before the lock is taken, so it can block or call `Names()` without
            // deadlocking on `mutex`. Every request answers 0.
            if (onStop)
                onStop();
            std::lock_guard lock(mutex);
            names.push_back(name);
            return 0;
        });
}

StopRecorder::~StopRecorder()
{
    // Puts back StopNothing rather than an empty handler, so later requests still stop nothing.
    platform::SetProcessStopHandler(&StopNothing);
}

std::vector<std::string> StopRecorder::Names() const
{
    std::lock_guard lock(mutex);
    return names;
}

void WriteFile(const fs::path& path, const std::string& content)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // A failure either to open or to write leaves the stream failed, and this check turns it into
    // an exception that names the path.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // If the file cannot be opened, the iterators meet at once and the result is empty.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();)
    {
        // `find` gives npos when there is no more '\n', and `min` clamps it to the end of the
        // text. For example, "a\nb\n" yields {"a", "b"} with no empty last line, while "a\n\nb"
        // keeps the empty middle line.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

uint64_t Xxh64(const std::string& bytes)
{
    // Seed 0, the digest that the tests compare against HashFile and the patch entries.
    return XXH64(bytes.data(), bytes.size(), 0);
}

std::string RandomBytes(std::size_t size, uint32_t seed)
{
    // splitmix64, eight bytes per step: cheap enough for files of many MiB in debug builds.
    uint64_t state = 0x9E3779B97F4A7C15ull * (uint64_t{seed} + 1);
    std::string out(size, '\0');
    // Each step fills eight bytes, and the last step copies only what remains: a size of 13 takes
    // two steps, and the second copies 5 bytes. memcpy uses host byte order, so the same seed
    // always gives the same bytes on a machine with the same byte order.
    for (std::size_t at = 0; at < size; at += 8)
    {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        std::memcpy(out.data() + at, &z, std::min<std::size_t>(8, size - at));
    }
    return out;
}

std::string ListLine(const std::string& name, const std::string& content)
{
    // The line is name, size and decimal digest, separated by ';' and ended by a newline.
    return name + ";" + std::to_string(content.size()) + ";" + std::to_string(Xxh64(content)) + "\n";
}

PatchEntry Entry(const std::string& name, const std::string& content)
{
    return {name, static_cast<uint32_t>(content.size()), Xxh64(content), false};
}

// The one definition of the hook's setter: the launcher links none.
void RequestSettingsHook::Set(RequestSettings next)
{
    std::lock_guard lock(mutex);
    // The settings are replaced under the hook's mutex.
    settings = std::move(next);
}

struct RequestSettingsAccess
{
    // Every scoped setter reaches the hook's Set through this one struct.
    static void Set(RequestSettings settings) { RequestSettingsHook::Set(std::move(settings)); }
};

namespace
{
template <typename Field, typename Value>
RequestSettings CurrentWith(Field RequestSettings::*field, Value value)
{
    // Starts from the settings in force now, so an inner scope changes one field and keeps the
    // rest. For example, ShortStallLimit(2) inside a TrustedAuthority keeps caFile and sets only
    // stallSeconds to 2.
    RequestSettings settings = RequestSettingsHook::Current();
    settings.*field = std::move(value);
    return settings;
}
} // namespace

ScopedRequestSettings::ScopedRequestSettings(RequestSettings settings)
    : previous(RequestSettingsHook::Current())
{
    RequestSettingsAccess::Set(std::move(settings));
}

ScopedRequestSettings::~ScopedRequestSettings()
{
    RequestSettingsAccess::Set(previous);
}

ShortStallLimit::ShortStallLimit(long seconds)
    : ScopedRequestSettings(CurrentWith(&RequestSettings::stallSeconds, seconds))
{
}

ShortConnectLimit::ShortConnectLimit(long seconds)
    : ScopedRequestSettings(CurrentWith(&RequestSettings::connectSeconds, seconds))
{
}

TrustedAuthority::TrustedAuthority(const fs::path& caFile)
    : ScopedRequestSettings(CurrentWith(&RequestSettings::caFile, caFile.string()))
{
}
