/*
 * Provides the end-to-end harness's helpers: an nginx instance serving a directory, spawned child
 * processes and helper commands, queries on the test's X display, and pixel checks on screenshots
 * through imagemagick. StaticServer writes its own nginx.conf under a sibling "-nginx" prefix,
 * spawns nginx and polls the port until it answers; its destructor stops and reaps it. Process and
 * Run both use posix_spawn, with Argv building the null-terminated pointer array. The image checks
 * run convert through Run, parse its text listing with ReadPixel, and MeanColour, CountPixels and
 * StartButtonCheck build on that. The X helpers rely on the error handler set in Display's
 * constructor, so errors about vanished windows only make calls return failure.
 */
#include "LauncherHarness.h"

#include "resources/embedded/EmbeddedFilesystem.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace e2e
{

namespace
{
// The pointers point into the strings of `argv`, so the result is usable only while that vector
// lives unchanged; the trailing nullptr is the terminator posix_spawn needs.
std::vector<char*> Argv(const std::vector<std::string>& argv)
{
    std::vector<char*> out;
    for (const std::string& a : argv)
        out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

::Display* X(struct _XDisplay* d)
{
    // Display keeps the opaque struct _XDisplay pointer so the header needs no Xlib include; this
    // gives it back as Xlib's ::Display for the calls.
    return reinterpret_cast<::Display*>(d);
}
} // namespace

// ---- nginx ---------------------------------------------------------------------------------

bool IsListening(uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

StaticServer::StaticServer(const std::filesystem::path& root, uint16_t port, int rateLimitKiB)
{
    // The prefix sits beside the served root, e.g. root /tmp/t/www gives /tmp/t/www-nginx, so
    // nginx's config, pid, logs and temp files never appear among the served files.
    prefix = root.parent_path() / (root.filename().string() + "-nginx");
    // Both directories must exist before nginx starts, since error_log and every *_temp_path in
    // the config point into them.
    std::filesystem::create_directories(prefix / "logs");
    std::filesystem::create_directories(prefix / "tmp");
    const std::filesystem::path config = prefix / "nginx.conf";
    {
        // The inner block closes the stream, so the config is flushed to disk before nginx reads
        // it.
        std::ofstream out(config);
        // "daemon off" and "master_process off" keep nginx as the single spawned process, so `pid`
        // is the one to signal and reap. limit_rate is written only for rateLimitKiB > 0, e.g. 64
        // gives "limit_rate 64k;".
        out << "daemon off;\n"
            << "master_process off;\n"
            << "worker_processes 1;\n"
            << "pid " << (prefix / "nginx.pid").string() << ";\n"
            << "error_log " << (prefix / "logs/error.log").string() << " warn;\n"
            << "events { worker_connections 64; }\n"
            << "http {\n"
            << "  access_log off;\n"
            << "  client_body_temp_path " << (prefix / "tmp").string() << ";\n"
            << "  proxy_temp_path " << (prefix / "tmp").string() << ";\n"
            << "  fastcgi_temp_path " << (prefix / "tmp").string() << ";\n"
            << "  uwsgi_temp_path " << (prefix / "tmp").string() << ";\n"
            << "  scgi_temp_path " << (prefix / "tmp").string() << ";\n"
            << "  default_type application/octet-stream;\n"
            << (rateLimitKiB > 0 ? "  limit_rate " + std::to_string(rateLimitKiB) + "k;\n" : std::string())
            << "  server {\n"
            << "    listen 127.0.0.1:" << port << ";\n"
            << "    root " << std::filesystem::absolute(root).string() << ";\n"
            << "  }\n"
            << "}\n";
    }
    // -p sets the prefix for relative paths and -e sends startup errors to the prefix's log
    // instead of nginx's default location.
    const std::vector<std::string> args = {"/usr/sbin/nginx",
                                           "-p",
                                           prefix.string(),
                                           "-c",
                                           config.string(),
                                           "-e",
                                           (prefix / "logs/error.log").string()};
    auto argv = Argv(args);
    // posix_spawn does no PATH search, so nginx must be at exactly this path; the environment is
    // inherited.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("nginx could not be started");
    if (!WaitFor([&] { return IsListening(port); }, std::chrono::seconds(10)))
        throw std::runtime_error("nginx did not start listening on 127.0.0.1:" + std::to_string(port));
}

StaticServer::~StaticServer()
{
    // pid stays -1 unless the spawn succeeded.
    if (pid > 0)
    {
        // SIGTERM first, polling waitpid for up to 5 s; only if nginx is not reaped by then is it
        // killed with SIGKILL and waited for without a limit.
        kill(pid, SIGTERM);
        int status = 0;
        if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(5)))
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
}

// ---- processes -----------------------------------------------------------------------------

Process::Process(const std::vector<std::string>& argv, const std::filesystem::path& workingDirectory,
                 const std::optional<std::vector<std::string>>& environment,
                 const std::filesystem::path& errorFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The chdir happens in the child before exec, so relative paths in argv resolve against
    // workingDirectory.
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    // Without an error file the child inherits this process's stderr; with one, the file is
    // created or truncated (mode 0644).
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    auto args = Argv(argv);
    // env borrows from *environment, which the caller holds for the whole call.
    auto env = environment ? Argv(*environment) : std::vector<char*>{};
    // posix_spawn returns an error number instead of setting errno, hence strerror(rc) below.
    const int rc =
        posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environment ? env.data() : environ);
    // Destroyed before the check, so the actions are not leaked when the constructor throws.
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("could not start " + argv[0] + ": " + std::strerror(rc));
}

Process::~Process()
{
    // Running() also reaps a child that has already ended, so a reaped pid, which the system may
    // reuse, is never signalled.
    if (Running())
    {
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

bool Process::Running()
{
    // Once the child is reaped, waitpid can no longer report it, so the cached exitCode is the
    // only record.
    if (exitCode)
        return false;
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid)
    {
        // A process ended by a signal maps to 128 + signal, e.g. SIGKILL (9) gives 137.
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    // r == 0 means still running; -1 (waitpid failed) reports not running and leaves exitCode
    // empty.
    return r == 0;
}

std::optional<int> Process::WaitExit(std::chrono::milliseconds timeout)
{
    // WaitFor's result is ignored: exitCode stays empty when the child still runs at the deadline.
    WaitFor([&] { return !Running(); }, timeout);
    return exitCode;
}

std::string Run(const std::vector<std::string>& argv, int* status)
{
    int fds[2];
    // On pipe failure the output is empty and *status is left unchanged.
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, and its copy of the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    auto args = Argv(argv);
    pid_t child = -1;
    // posix_spawnp searches PATH, so helpers are named bare ("convert", "xdotool").
    const int rc = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end before reading; otherwise read would never see end of
    // file and the loop below would block forever.
    close(fds[1]);
    std::string out;
    if (rc == 0)
    {
        char buffer[4096];
        ssize_t n;
        // Reads until end of file or error, then reaps the child; a signal-ended child reports -1.
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<size_t>(n));
        int st = 0;
        waitpid(child, &st, 0);
        if (status)
            *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    else if (status)
        *status = -1;
    close(fds[0]);
    return out;
}

// ---- X11 -------------------------------------------------------------------------------------

namespace
{
// Returning 0 lets Xlib carry on; the failing call then reports through its return value, e.g.
// XGetWindowAttributes gives 0.
int IgnoreErrors(::Display*, XErrorEvent*)
{
    return 0; // windows may vanish while a test looks at them
}
} // namespace

Display::Display()
{
    // A null name means $DISPLAY; the result is null on failure, which Open() reports, and the
    // other methods assume it opened.
    display = reinterpret_cast<struct _XDisplay*>(XOpenDisplay(nullptr));
    // The handler is process-wide, not tied to this connection.
    XSetErrorHandler(IgnoreErrors);
}

Display::~Display()
{
    if (display)
        XCloseDisplay(X(display));
}

Rect Display::Screen() const
{
    const int s = DefaultScreen(X(display));
    return {0, 0, DisplayWidth(X(display), s), DisplayHeight(X(display), s)};
}

// Each poll re-queries the root's direct children. XQueryTree lists them bottom-most first, so
// "first" means lowest in the stacking order; unmapped windows are skipped.
std::optional<unsigned long> Display::FindWindow(const std::string& name, std::chrono::milliseconds timeout)
{
    std::optional<unsigned long> found;
    WaitFor(
        [&]
        {
            ::Window root = DefaultRootWindow(X(display)), parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(X(display), root, &root, &parent, &children, &count))
                return false;
            for (unsigned int k = 0; k < count && !found; ++k)
            {
                XWindowAttributes attributes;
                if (!XGetWindowAttributes(X(display), children[k], &attributes) ||
                    attributes.map_state != IsViewable)
                    continue;
                char* title = nullptr;
                if (XFetchName(X(display), children[k], &title) && title != nullptr)
                {
                    // Exact comparison with the name XFetchName returns; the string is freed
                    // whether or not it matched.
                    if (name == title)
                        found = children[k];
                    XFree(title);
                }
            }
            // Freed on every poll, since each poll gets a new list.
            if (children)
                XFree(children);
            return found.has_value();
        },
        timeout);
    return found;
}

bool Display::WindowExists(unsigned long window)
{
    XWindowAttributes attributes;
    // With errors ignored, a destroyed window makes this return 0 instead of ending the process.
    return XGetWindowAttributes(X(display), window, &attributes) != 0;
}

std::optional<Rect> Display::Geometry(unsigned long window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(X(display), window, &attributes))
        return std::nullopt;
    int x = 0, y = 0;
    ::Window child = 0;
    // Translating the window's own origin (0,0) to the root gives its position on screen whatever
    // its parent; the size comes from its attributes.
    XTranslateCoordinates(X(display), window, DefaultRootWindow(X(display)), 0, 0, &x, &y, &child);
    return Rect{x, y, attributes.width, attributes.height};
}

unsigned long Display::CreateCoveringWindow(Rect area)
{
    const int s = DefaultScreen(X(display));
    XSetWindowAttributes attributes{};
    // override_redirect keeps a window manager from moving or decorating it, so it covers exactly
    // `area`; the white background is painted on mapping.
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(X(display), s);
    const Window window = XCreateWindow(X(display), RootWindow(X(display), s), area.x, area.y,
                                        static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                                        0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(X(display), window);
    // XSync waits until the server has handled the create and map, so the window is up when this
    // returns.
    XSync(X(display), False);
    return window;
}

void Display::DestroyWindow(unsigned long window)
{
    XDestroyWindow(X(display), window);
    // Synced so the window is gone before the caller's next check.
    XSync(X(display), False);
}

// Built like a window manager's close: a 32-bit ClientMessage of type WM_PROTOCOLS carrying
// WM_DELETE_WINDOW. With NoEventMask it goes to the client that created the window; XFlush sends
// it without waiting for a reply.
void Display::RequestClose(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(X(display), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(X(display), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(X(display), window, False, NoEventMask, &event);
    XFlush(X(display));
}

// 0 also when the server lacks XFixes or gives no image; a changed serial means the shown cursor
// changed.
unsigned long Display::CursorSerial()
{
    int eventBase = 0, errorBase = 0;
    if (!XFixesQueryExtension(X(display), &eventBase, &errorBase))
        return 0;
    XFixesCursorImage* image = XFixesGetCursorImage(X(display));
    if (image == nullptr)
        return 0;
    const unsigned long serial = image->cursor_serial;
    XFree(image);
    return serial;
}

// ---- images ----------------------------------------------------------------------------------

namespace
{
// The pixels of `crop` (the whole image when empty) as imagemagick's text listing, one
// "x,y: (r,g,b)  #RRGGBB  srgb(...)" line each after a header; nothing when convert fails.
std::optional<std::string> PixelListing(const std::filesystem::path& image, std::optional<Rect> crop,
                                        std::initializer_list<const char*> extra)
{
    // The crop geometry is WxH+X+Y, e.g. kStartButton gives "339x125+683+432"; +repage drops the
    // page offset so the listing counts from 0,0. "-alpha off" keeps three channels and "txt:-"
    // writes the listing to stdout.
    std::vector<std::string> args = {"convert", image.string()};
    if (crop)
    {
        args.push_back("-crop");
        args.push_back(std::to_string(crop->width) + "x" + std::to_string(crop->height) + "+" +
                       std::to_string(crop->x) + "+" + std::to_string(crop->y));
        args.push_back("+repage");
    }
    args.insert(args.end(), {"-alpha", "off"});
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-depth", "8", "txt:-"});
    int status = 0;
    std::string out = Run(args, &status);
    // Any nonzero exit, including -1 for a failed spawn, means no listing.
    if (status != 0)
        return std::nullopt;
    return out;
}

// Reads the "r,g,b" after the ": (" at or after `from`; the position past it, or npos.
std::size_t ReadPixel(const std::string& listing, std::size_t from, std::array<double, 3>& rgb)
{
    // The returned position is just past this pixel's ": (", so the next search finds the
    // following pixel.
    const std::size_t open = listing.find(": (", from);
    if (open == std::string::npos ||
        std::sscanf(listing.c_str() + open + 3, "%lf,%lf,%lf", &rgb[0], &rgb[1], &rgb[2]) != 3)
        return std::string::npos;
    return open + 3;
}
} // namespace

std::optional<std::array<double, 3>> MeanColour(const std::filesystem::path& image, std::optional<Rect> crop)
{
    // "-scale 1x1!" averages the whole crop into one pixel, forcing that exact size, so the
    // listing's single pixel is the mean.
    const auto listing = PixelListing(image, crop, {"-scale", "1x1!"});
    std::array<double, 3> rgb{};
    if (!listing || ReadPixel(*listing, 0, rgb) == std::string::npos)
        return std::nullopt;
    return rgb;
}

std::optional<std::size_t> CountPixels(const std::filesystem::path& image, Rect crop,
                                       const std::function<bool(const std::array<double, 3>&)>& match)
{
    const auto listing = PixelListing(image, crop, {});
    if (!listing)
        return std::nullopt;
    // The pixels read must number width × height, e.g. 581 × 8 = 4648 for kProgressBar; a crop
    // reaching past the image yields fewer, and the result is then none rather than a partial
    // count.
    std::size_t count = 0, seen = 0;
    std::array<double, 3> rgb{};
    for (std::size_t at = ReadPixel(*listing, 0, rgb); at != std::string::npos;
         at = ReadPixel(*listing, at, rgb))
    {
        ++seen;
        if (match(rgb))
            ++count;
    }
    if (seen != static_cast<std::size_t>(crop.width) * static_cast<std::size_t>(crop.height))
        return std::nullopt;
    return count;
}

bool Screenshot(unsigned long window, const std::filesystem::path& file)
{
    int status = 0;
    // The window is named by its numeric id; the file must also exist afterwards.
    Run({"import", "-window", std::to_string(window), file.string()}, &status);
    return status == 0 && std::filesystem::exists(file);
}

std::vector<LoopCounts> ReadLoopLog(const std::filesystem::path& path)
{
    std::vector<LoopCounts> out;
    std::string text = ReadFile(path);
    // Everything after the last newline is dropped, e.g. "1 2 3\n4 5" keeps "1 2 3\n"; text
    // without a newline becomes empty.
    text.erase(text.find_last_of('\n') == std::string::npos
                   ? 0
                   : text.find_last_of('\n') + 1); // a line still being written
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        LoopCounts counts;
        std::istringstream fields(line);
        // Lines that don't parse as three numbers are skipped.
        if (fields >> counts.steadyNs >> counts.passes >> counts.frames)
            out.push_back(counts);
    }
    return out;
}

std::optional<LoopCounts> LastLoopCounts(const std::filesystem::path& path)
{
    std::vector<LoopCounts> all = ReadLoopLog(path);
    if (all.empty())
        return std::nullopt;
    return all.back();
}

std::string ReadFile(const std::filesystem::path& path)
{
    // A missing or unreadable file gives an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream flushes and closes at the end of this statement; write errors go
    // unreported.
    std::ofstream(path, std::ios::binary) << bytes;
}

bool StartButtonCheck::LooksEnabled(const std::filesystem::path& screenshot)
{
    const auto seen = MeanColour(screenshot, kStartButton);
    // The reference colours are cached in the members, worked out once per StartButtonCheck and
    // tried again on a later call if they failed.
    if (!enabled)
        enabled = EmbeddedImageColour("assets/img/big_button.tga");
    if (!disabled)
        disabled = EmbeddedImageColour("assets/img/big_button_disabled.tga");
    if (!seen || !enabled || !disabled)
        return false;
    // Euclidean distance in RGB; a tie counts as disabled.
    auto distance = [](const std::array<double, 3>& a, const std::array<double, 3>& b)
    { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); };
    return distance(*seen, *enabled) < distance(*seen, *disabled);
}

std::optional<std::array<double, 3>> StartButtonCheck::EmbeddedImageColour(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadEmbeddedFile(path, bytes))
        return std::nullopt;
    // Written under `work` by file name, e.g. work/big_button.tga, so convert can read it.
    const std::filesystem::path file = work / std::filesystem::path(path).filename();
    WriteFile(file, std::string(bytes.begin(), bytes.end()));
    return MeanColour(file, std::nullopt);
}

// ---- dialogs -------------------------------------------------------------------------------

std::string WindowCommandLine(unsigned long window)
{
    // xdotool prints the pid followed by a newline; atoi stops at the newline.
    const std::string pid = Run({"xdotool", "getwindowpid", std::to_string(window)});
    std::string cmdline = ReadFile("/proc/" + std::to_string(std::atoi(pid.c_str())) + "/cmdline");
    // /proc's cmdline separates the arguments with NUL bytes.
    for (char& c : cmdline)
        if (c == '\0')
            c = '\n';
    return cmdline;
}

void DismissDialog(unsigned long window)
{
    // --sync waits until the focus has moved, so the Return key press reaches the dialog.
    Run({"xdotool", "windowfocus", "--sync", std::to_string(window)});
    Run({"xdotool", "key", "Return"});
}

} // namespace e2e
