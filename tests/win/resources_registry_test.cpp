// The resource registry and string loading, on tables registered here.
#include <gtest/gtest.h>

#include <cstring>

#include "os2.h"
#include "win/resources.h"

namespace {

using pm::res::ResourceEntry;

const uint8_t kOld[] = {'o', 'l', 'd'};
const uint8_t kNew[] = {'n', 'e', 'w'};
// Unlike the character lists, this literal ends in a null byte. Its entry in kFirst registers
// sizeof minus 1, which leaves 17 bytes of text without a terminator.
const uint8_t kLong[] = "Grüße aus Köln";  // multi-byte UTF-8
const uint8_t kMessage[] = {'m', 's', 'g'};

// Id 9001 appears under two types on purpose, to show that the type is part of the lookup key.
const ResourceEntry kFirst[] = {
    {pm::res::RT_STRING, 9001, kOld, sizeof kOld},
    {pm::res::RT_STRING, 9002, kLong, sizeof kLong - 1},
    {pm::res::RT_MESSAGE, 9001, kMessage, sizeof kMessage},
};
const ResourceEntry kSecond[] = {
    {pm::res::RT_STRING, 9001, kNew, sizeof kNew},
};

class ResourcesRegistry : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The order matters: kSecond repeats string 9001 and must be registered after kFirst for
        // "new" to win. The counts have to match the lengths of the tables.
        pm::res::registerResources(kFirst, 3);
        pm::res::registerResources(kSecond, 1);
        pm::res::registerResources(nullptr, 5);  // ignored
    }
};

TEST_F(ResourcesRegistry, LaterTablesWinAndTypesStayApart) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(pm::res::findResource(pm::res::RT_STRING, 9001, data, size));
    // The data has no terminator, so the string is built from pointer and size.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "new");
    ASSERT_TRUE(pm::res::findResource(pm::res::RT_MESSAGE, 9001, data, size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "msg");
    EXPECT_FALSE(pm::res::findResource(pm::res::RT_POINTER, 9001, data, size));
    EXPECT_FALSE(pm::res::findResource(pm::res::RT_STRING, 9003, data, size));
}

TEST_F(ResourcesRegistry, LoadStringCutsToTheBufferOnCharacterBoundaries) {
    char buf[64];
    // The limit counts bytes and includes the terminator. With 5, four bytes remain, just enough
    // for G, r and the two bytes of ü.
    struct Case {
        LONG cchMax;
        const char* want;
    };
    // "Grüße aus Köln": ü and ß take two bytes each.
    const Case cases[] = {
        {64, "Grüße aus Köln"},
        {4, "Gr"},      // 3 bytes would end inside ü
        {5, "Grü"},
        {1, ""},
    };
    for (const Case& c : cases) {
        // Filling the buffer with x means the terminator that the comparison finds must have been
        // written by the call.
        std::memset(buf, 'x', sizeof buf);
        LONG n = WinLoadString(0, 0, 9002, c.cchMax, buf);
        EXPECT_STREQ(buf, c.want) << c.cchMax;
        EXPECT_EQ(n, static_cast<LONG>(std::strlen(c.want))) << c.cchMax;
    }
    // No room at all: nothing is written.
    buf[0] = 'x';
    EXPECT_EQ(WinLoadString(0, 0, 9002, 0, buf), 0);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(WinLoadString(0, 0, 9002, 10, nullptr), 0);
}

TEST_F(ResourcesRegistry, MissingStringsAndOtherModulesGiveEmptyText) {
    char buf[16] = "junk";
    EXPECT_EQ(WinLoadString(0, 0, 12345, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "");
    std::strcpy(buf, "junk");
    // String 9001 exists in module 0, so it is module 42 that makes this come back empty.
    EXPECT_EQ(WinLoadString(0, 42, 9001, sizeof buf, buf), 0);
    EXPECT_STREQ(buf, "");
    // Messages are looked up under their own type: the result is "msg", not the string "new" with
    // the same id.
    EXPECT_EQ(WinLoadMessage(0, 0, 9001, sizeof buf, buf), 3);
    EXPECT_STREQ(buf, "msg");
}

}  // namespace
