// The file check's set of listed names: views and kept copies, found exactly (no prefix, no
// neighbour in the table), through growth past what was reserved.

#include "update/NameSet.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

TEST(NameSet, FindsExactlyWhatWasInserted)
{
    const std::vector<std::string> viewed = {"a.pak", "data/b.idx", "data/maps/c.pak", "d"};
    NameSet set;
    set.Reserve(2); // fewer than what follows: the table grows
    for (const std::string& name : viewed)
        set.InsertView(name);
    set.Insert("data/odd.idx");
    set.Insert("data/odd.idx"); // again: no harm
    struct Case
    {
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {.name = "a.pak", .found = true},
        {.name = "data/b.idx", .found = true},
        {.name = "data/maps/c.pak", .found = true},
        {.name = "d", .found = true},
        {.name = "data/odd.idx", .found = true},
        {.name = "data", .found = false},
        {.name = "a.pa", .found = false},
        {.name = "a.pakx", .found = false},
        {.name = "", .found = false},
        {.name = "./a.pak", .found = false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(set.Contains(c.name), c.found) << c.name;
}

TEST(NameSet, KeepsEveryNameThroughManyGrowths)
{
    std::vector<std::string> names;
    for (int i = 0; i < 50000; ++i)
        names.push_back("d" + std::to_string(i % 97) + "/f" + std::to_string(i) + ".pak");
    NameSet set;
    for (const std::string& name : names)
        set.InsertView(name);
    for (const std::string& name : names)
        ASSERT_TRUE(set.Contains(name)) << name;
    EXPECT_FALSE(set.Contains("d0/f50000.pak"));
    set.Clear();
    EXPECT_FALSE(set.Contains(names.front()));
}

} // namespace
