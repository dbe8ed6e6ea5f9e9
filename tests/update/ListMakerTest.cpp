// The server-side list maker: what it writes reads back as the launcher reads it.

#include <filesystem>

#include <gtest/gtest.h>

#include "PatchlistMaker.h"
#include "UpdateTestSupport.h"
#include "update/ServerLists.h"

namespace fs = std::filesystem;

TEST(ListMaker, WritesListsTheLauncherReadsBack)
{
    TempWorkDir dir;
    const std::string a = RandomBytes(100000, 1), b = RandomBytes(3, 2);
    WriteFile("srv/files/data/b.idx", b);
    WriteFile("srv/files/a.pak", a);
    WriteFile("srv/files/empty", "");
    const ServerLayout layout{"launcher/version.txt", "patchlist.txt", "deletelist.txt", "files"};
    WriteServerLists("srv", layout, 3, {"./old.dll", "./cache"});

    EXPECT_EQ(ReadVersionText(ReadFile("srv/launcher/version.txt")), 3);
    std::vector<PatchEntry> entries;
    ParsePatchList(ReadFile("srv/patchlist.txt"), entries);
    ASSERT_EQ(entries.size(), 3u);
    const std::tuple<std::string, std::string> expected[] = {{"a.pak", a}, {"data/b.idx", b}, {"empty", ""}};
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(entries[i].name, std::get<0>(expected[i]));
        EXPECT_EQ(entries[i].size, std::get<1>(expected[i]).size());
        EXPECT_EQ(entries[i].hash, HashFile(fs::path("srv/files") / entries[i].name));
    }
    std::vector<std::string> deleteLines;
    ParseDeleteList(ReadFile("srv/deletelist.txt"), deleteLines);
    EXPECT_EQ(deleteLines, (std::vector<std::string>{"./old.dll", "./cache"}));
}

TEST(ListMaker, RefusesWhatTheListsCannotCarry)
{
    TempWorkDir dir;
    const ServerLayout layout{"version.txt", "patchlist.txt", "deletelist.txt", "files"};
    EXPECT_THROW(WriteServerLists("srv", layout, 1, {}), std::runtime_error) << "no game files directory";
    WriteFile("srv/files/ok.pak", "x");
    for (const char* line : {"old.dll", "/etc", "./", "./a\r"})
        EXPECT_THROW(WriteServerLists("srv", layout, 1, {line}), std::runtime_error) << line;
    WriteFile("srv/files/semi;colon.pak", "x");
    EXPECT_THROW(WriteServerLists("srv", layout, 1, {}), std::runtime_error);
    EXPECT_FALSE(fs::exists("srv/patchlist.txt")) << "nothing half-written";
}
