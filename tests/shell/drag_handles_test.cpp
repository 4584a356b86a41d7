// String handles and drag information blocks: what targets read, what
// they may free, and what bad handles get.
#include "drag_fixture.h"

#include <cstring>

using namespace dragtest;

namespace {

// Checks string handles and drag information blocks by direct calls, with no drag under way. A
// string handle is made, queried and deleted once; a block is allocated with a fixed number of
// items, filled by index and released by reference count. The two meet in a block's items, which
// carry handles that can be deleted through the block. Invalid handles, blocks, indexes and sizes
// are expected to yield FALSE, zero or null, and DrgDragFiles to leave an error code as well.
class DragHandles : public DragTest {};

TEST_F(DragHandles, StringHandlesKeepTheirTextUntilDeleted)
{
    // Lengths are in bytes and leave out the NUL: the last name has six bytes outside ASCII and
    // four for .txt, so 10. The empty text is valid and gets a handle too.
    const char* texts[] = {"D:\\SUB\\", "a name with blanks.txt", "", "\xE6\x97\xA5\xE6\x9C\xAC.txt"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        HSTR h = DrgAddStrHandle(text);
        ASSERT_NE(h, HSTR(0));
        char buf[64];
        EXPECT_EQ(DrgQueryStrName(h, sizeof buf, buf), std::strlen(text));
        EXPECT_STREQ(buf, text);
        EXPECT_EQ(DrgQueryStrNameLen(h), std::strlen(text));
        EXPECT_TRUE(DrgDeleteStrHandle(h));
        EXPECT_FALSE(DrgDeleteStrHandle(h));
        // Filled first, so the check below shows that a query of a deleted handle empties the
        // buffer.
        std::strcpy(buf, "stale");
        EXPECT_EQ(DrgQueryStrName(h, sizeof buf, buf), 0u);
        EXPECT_STREQ(buf, "");
    }
}

TEST_F(DragHandles, ShortBuffersGetACutTextWithItsNul)
{
    HSTR h = DrgAddStrHandle("CONTAINER");
    char buf[5] = {'x', 'x', 'x', 'x', 'x'};
    // Five bytes hold four characters and the NUL, and the result counts only the characters. A
    // size of 1 leaves room for the NUL alone, hence 0.
    EXPECT_EQ(DrgQueryStrName(h, sizeof buf, buf), 4u);
    EXPECT_STREQ(buf, "CONT");
    EXPECT_EQ(DrgQueryStrName(h, 0, buf), 0u);
    EXPECT_EQ(DrgQueryStrName(h, 1, buf), 0u);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(DrgQueryStrName(h, 10, nullptr), 0u);
    DrgDeleteStrHandle(h);
}

TEST_F(DragHandles, BadStringHandlesAreRefused)
{
    EXPECT_EQ(DrgAddStrHandle(nullptr), HSTR(0));
    EXPECT_FALSE(DrgDeleteStrHandle(0));
    EXPECT_FALSE(DrgDeleteStrHandle(HSTR(0xDEADBEEF)));
    EXPECT_EQ(DrgQueryStrNameLen(HSTR(0xDEADBEEF)), 0u);
}

TEST_F(DragHandles, BlocksHoldTheirItemsBehindTheHeader)
{
    PDRAGINFO info = DrgAllocDraginfo(3);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->cbDraginfo, sizeof(DRAGINFO) + 3 * sizeof(DRAGITEM));
    EXPECT_EQ(info->cbDragitem, sizeof(DRAGITEM));
    EXPECT_EQ(DrgQueryDragitemCount(info), 3u);
    EXPECT_EQ(DrgQueryDragitemPtr(info, 0), reinterpret_cast<PDRAGITEM>(info + 1));
    EXPECT_EQ(DrgQueryDragitemPtr(info, 2), reinterpret_cast<PDRAGITEM>(info + 1) + 2);
    EXPECT_EQ(DrgQueryDragitemPtr(info, 3), nullptr);

    DRAGITEM item{};
    item.hstrContainerName = DrgAddStrHandle("D:\\SUB\\");
    item.hstrSourceName = DrgAddStrHandle("A.TXT");
    item.fsSupportedOps = DO_COPYABLE;
    EXPECT_TRUE(DrgSetDragitem(info, &item, sizeof item, 1));
    // With three items the valid indexes are 0 to 2, so 3 is the first one refused.
    EXPECT_FALSE(DrgSetDragitem(info, &item, sizeof item, 3));
    EXPECT_FALSE(DrgSetDragitem(info, &item, sizeof item - 1, 0));
    DRAGITEM back{};
    EXPECT_TRUE(DrgQueryDragitem(info, sizeof back, &back, 1));
    EXPECT_EQ(nameOf(back.hstrContainerName), "D:\\SUB\\");
    EXPECT_EQ(back.fsSupportedOps, DO_COPYABLE);

    // The item's names go with the block's string handles.
    EXPECT_TRUE(DrgDeleteDraginfoStrHandles(info));
    // The local item still has the old handle value, while the block's own copy is cleared to 0
    // below.
    EXPECT_EQ(DrgQueryStrNameLen(item.hstrSourceName), 0u);
    EXPECT_EQ(DrgQueryDragitemPtr(info, 1)->hstrSourceName, HSTR(0));
    EXPECT_TRUE(DrgFreeDraginfo(info));
}

TEST_F(DragHandles, ABlockLivesUntilEveryAccessIsFreed)
{
    PDRAGINFO info = DrgAllocDraginfo(1);
    ASSERT_NE(info, nullptr);
    // The allocation counts as one access, so two more need three frees in all; a fourth is
    // refused.
    EXPECT_TRUE(DrgAccessDraginfo(info));  // a target, twice
    EXPECT_TRUE(DrgAccessDraginfo(info));
    EXPECT_TRUE(DrgFreeDraginfo(info));
    EXPECT_TRUE(DrgFreeDraginfo(info));
    EXPECT_EQ(DrgQueryDragitemCount(info), 1u);  // the source still has it
    EXPECT_TRUE(DrgFreeDraginfo(info));
    // Gone now: every call refuses it rather than touching freed memory.
    EXPECT_FALSE(DrgAccessDraginfo(info));
    EXPECT_FALSE(DrgFreeDraginfo(info));
    EXPECT_EQ(DrgQueryDragitemCount(info), 0u);
    EXPECT_EQ(DrgQueryDragitemPtr(info, 0), nullptr);
}

TEST_F(DragHandles, BadBlocksAreRefused)
{
    EXPECT_EQ(DrgAllocDraginfo(0), nullptr);
    // One more than 16 bits can count.
    EXPECT_EQ(DrgAllocDraginfo(0x10000), nullptr);
    // A zeroed block of the right type that DrgAllocDraginfo did not hand out.
    DRAGINFO notOurs{};
    for (PDRAGINFO bad : {static_cast<PDRAGINFO>(nullptr), &notOurs}) {
        EXPECT_FALSE(DrgAccessDraginfo(bad));
        EXPECT_FALSE(DrgFreeDraginfo(bad));
        EXPECT_FALSE(DrgDeleteDraginfoStrHandles(bad));
        EXPECT_EQ(DrgQueryDragitemPtr(bad, 0), nullptr);
    }
    HWND w = topWindow(0, 0, 10, 10, 1);
    EXPECT_EQ(DrgDrag(w, &notOurs, nullptr, 0, VK_ENDDRAG, nullptr), NULLHANDLE);
}

TEST_F(DragHandles, DrgDragFilesRefusesBadArguments)
{
    HWND w = topWindow(0, 0, 10, 10, 1);
    char file[] = "D:\\SUB\\A.TXT";
    char relative[] = "A.TXT";
    PSZ one[] = {file};
    PSZ none[] = {nullptr};
    PSZ noDir[] = {relative};
    struct Case {
        const char* name;
        HWND hwnd;
        PSZ* files;
        ULONG count;
    } cases[] = {
        {"no window", HWND(0x12345), one, 1},
        {"no list", w, nullptr, 1},
        {"no files", w, one, 0},
        {"null name", w, none, 1},
        {"no directory", w, noDir, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DrgDragFiles(c.hwnd, c.files, nullptr, nullptr, c.count, NULLHANDLE, VK_ENDDRAG, FALSE, 0));
        // The low 16 bits hold the error code; the severity above them is masked off.
        EXPECT_NE(WinGetLastError(hab) & 0xFFFF, 0u);
    }
}

}  // namespace
