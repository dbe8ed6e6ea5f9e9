// runeva-patchlist: writes the download server's version text, patch list and delete list for
// the game files below <server-root>/<files path>.

#include "PatchlistMaker.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace
{

// The usage text on `out`; `status` is the exit code that goes with it.
int Usage(std::ostream& out, int status)
{
    // The RUNEVA_*_TEXT names are joined to the text as adjacent string literals, so each must
    // expand to a literal.
    out << "usage: runeva-patchlist SERVER-ROOT [--version N] [--delete ./PATH]... [--delete-from FILE]\n"
           "  Lists every file below SERVER-ROOT/" RUNEVA_FILES_PATH_TEXT "/ and writes\n"
           "  SERVER-ROOT/" RUNEVA_VERSION_PATH_TEXT ", SERVER-ROOT/" RUNEVA_PATCHLIST_PATH_TEXT
           " and SERVER-ROOT/" RUNEVA_DELETELIST_PATH_TEXT ".\n"
           "  --version N       the version the launcher must have (default 1; another makes it "
           "self-update)\n"
           "  --delete ./PATH   a file or directory the launcher removes from the installation\n"
           "  --delete-from F   delete-list lines read from file F, one per line\n"
           "  --help            this text\n"
           "On success it prints one line: the files listed, the files left out and the bytes listed.\n";
    return status;
}

int Usage()
{
    // Status 64 is used for a bad command line, apart from 1 for a failure during the run.
    return Usage(std::cerr, 64);
}

} // namespace

int main(int argc, char** argv)
{
    std::string root;
    int32_t version = 1;
    std::vector<std::string> deleteLines;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help")
            return Usage(std::cout, 0);
        // An option whose value is missing falls through and, since it starts with "-", ends in
        // the usage text.
        if ((arg == "--version" || arg == "--delete" || arg == "--delete-from") && i + 1 < argc)
        {
            const std::string value = argv[++i];
            if (arg == "--version")
            {
                char* end = nullptr;
                // A value with no digits or with trailing text ("12x") is refused, as is one
                // outside int32_t; "-3" is taken.
                const long parsed = std::strtol(value.c_str(), &end, 10);
                if (end == value.c_str() || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
                    return Usage();
                version = static_cast<int32_t>(parsed);
            }
            else if (arg == "--delete")
                deleteLines.push_back(value);
            else
            {
                // Blank lines are skipped; every other line is kept as read, and WriteServerLists
                // checks its form.
                std::ifstream in(value);
                if (!in)
                {
                    std::cerr << "runeva-patchlist: cannot read " << value << "\n";
                    return 1;
                }
                for (std::string line; std::getline(in, line);)
                    if (!line.empty())
                        deleteLines.push_back(line);
            }
        }
        else if (root.empty() && !arg.starts_with("-"))
            root = arg;
        else
            return Usage();
    }
    if (root.empty())
        return Usage();
    try
    {
        const ServerLayout layout{RUNEVA_VERSION_PATH_TEXT, RUNEVA_PATCHLIST_PATH_TEXT,
                                  RUNEVA_DELETELIST_PATH_TEXT, RUNEVA_FILES_PATH_TEXT};
        const WrittenLists written = WriteServerLists(root, layout, version, deleteLines);
        // Warnings go to stderr, so on success stdout carries only the single summary line.
        for (const LeftOutFile& file : written.leftOut)
            std::cerr << "runeva-patchlist: warning: left out '" << Printable(file.name)
                      << "': " << file.reason << "\n";
        std::cout << "runeva-patchlist: files listed: " << written.listedFiles
                  << ", left out: " << written.leftOut.size() << ", bytes listed: " << written.listedBytes
                  << "\n";
    }
    catch (const std::exception& error)
    {
        // Any error, filesystem errors included, ends with status 1; answers replaced before the
        // error stay replaced.
        std::cerr << "runeva-patchlist: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
