/*
 * Checks that Registry::instance is null before, points at the live object during, and is null
 * again after its lifetime.
 */
#include "core/Singleton.h"

#include <gtest/gtest.h>

namespace
{

struct Registry : tavlib::singleton<Registry>
{
    int value = 7;
};

TEST(Singleton, InstanceLivesAsLongAsTheObject)
{
    EXPECT_EQ(Registry::instance, nullptr);
    {
        Registry r;
        EXPECT_EQ(Registry::instance, &r);
        EXPECT_EQ(Registry::instance->value, 7);
    }
    EXPECT_EQ(Registry::instance, nullptr);
}

} // namespace
