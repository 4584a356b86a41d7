// Date and time stamps, with the private EA store for the stamps a file
// system does not keep.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "files_fixture.h"
#include "services/files/GuiFileInfo.h"

namespace {

const TempDrive& Drive() { return TempDrive::Instance(); }

// The fields start at -1, which tells an output that was never written from one that was set to 0.
struct Triple {
    int16_t a = -1, b = -1, c = -1;
    bool operator==(const Triple& o) const { return a == o.a && b == o.b && c == o.c; }
};

// Lets a failed comparison print the three numbers, such as 2001,2,3.
std::ostream& operator<<(std::ostream& out, const Triple& t) { return out << t.a << "," << t.b << "," << t.c; }

Triple Query(const GuiString& path, GuiStampKind kind)
{
    Triple t;
    // A failed query is reported but does not stop the test; the caller then compares whatever is
    // in t.
    EXPECT_EQ(GuiQueryFileStamp(path, kind, t.a, t.b, t.c), GFR_OK) << kind;
    return t;
}

class FileStamps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test works on a file named after itself, so stamps left by one cannot reach
        // another.
        name = std::string("stamps/") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Drive().writeFile(name, "x");
        path = Drive().os2(name);
    }
    std::string name;
    GuiString path;
};

TEST_F(FileStamps, LastWriteRoundTrips)
{
    ASSERT_EQ(GuiSetWriteDate(path, 2001, 2, 3), GFR_OK);
    ASSERT_EQ(GuiSetWriteTime(path, 4, 5, 7), GFR_OK);
    // The date is read only after the time was set too, which shows that setting one half keeps
    // the other.
    EXPECT_EQ(Query(path, GST_WRITE_DATE), (Triple{2001, 2, 3}));
    // Seconds are kept in two-second steps.
    EXPECT_EQ(Query(path, GST_WRITE_TIME), (Triple{4, 5, 6}));
    GuiString names;
    // Write stamps live in the file system alone and leave no EA behind.
    EXPECT_EQ(GuiListEaNames(path, names), GFR_EA_NOT_FOUND);
}

TEST_F(FileStamps, AccessStampsTheFileSystemKeepsNeedNoPrivateStore)
{
    ASSERT_EQ(GuiSetAccessDate(path, 2005, 6, 7), GFR_OK);
    ASSERT_EQ(GuiSetAccessTime(path, 8, 9, 10), GFR_OK);
    EXPECT_EQ(Query(path, GST_ACCESS_DATE), (Triple{2005, 6, 7}));
    EXPECT_EQ(Query(path, GST_ACCESS_TIME), (Triple{8, 9, 10}));
    // An empty answer means that no private text was stored for the stamp.
    EXPECT_EQ(GuiReadEaString(path, GuiString(".rez%AccessDate")), GuiString());
    EXPECT_EQ(GuiReadEaString(path, GuiString(".rez%AccessTime")), GuiString());
}

TEST_F(FileStamps, DatesIn1980ReadAs1980)
{
    ASSERT_EQ(GuiSetWriteDate(path, 1980, 5, 1), GFR_OK);
    Triple t;
    ASSERT_EQ(GuiQueryWriteDate(path, t.a, t.b, t.c), GFR_OK);
    EXPECT_EQ(t, (Triple{1980, 5, 1}));

    // Stamps before 1980 (reproducible builds write 1970-01-01) take the
    // first day the packed form holds.
    for (time_t seconds : {0, 1}) {
        // Sets access and write time directly on the host file, since the stamp calls refuse write
        // dates this early.
        struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Drive().host(name).c_str(), times, 0), 0);
        EXPECT_EQ(Query(path, GST_WRITE_DATE), (Triple{1980, 1, 1})) << seconds;
        EXPECT_EQ(Query(path, GST_WRITE_TIME), (Triple{0, 0, 0})) << seconds;
    }
}

TEST_F(FileStamps, CreationStampsFallBackToThePrivateStore)
{
    ASSERT_EQ(GuiSetCreateDate(path, 1995, 4, 10), GFR_OK);
    // The private store keeps a stamp as plain text, its three numbers parted by commas.
    EXPECT_EQ(GuiReadEaString(path, GuiString(".rez%CreateDate")), GuiString("1995,4,10"));
    EXPECT_EQ(Query(path, GST_CREATE_DATE), (Triple{1995, 4, 10}));

    ASSERT_EQ(GuiSetCreateTime(path, 13, 5, 9), GFR_OK);
    // The odd second survives, because the text is not packed into two-second steps as a write
    // time is.
    EXPECT_EQ(Query(path, GST_CREATE_TIME), (Triple{13, 5, 9}));

    // Private stamps are not listed as the file's EAs.
    GuiString names;
    EXPECT_EQ(GuiListEaNames(path, names), GFR_EA_NOT_FOUND);
}

TEST_F(FileStamps, DatesOutsideThePackedRange)
{
    // An access date before 1980 cannot be packed: only the private store
    // holds it.
    ASSERT_EQ(GuiSetAccessDate(path, 1975, 6, 30), GFR_OK);
    EXPECT_EQ(Query(path, GST_ACCESS_DATE), (Triple{1975, 6, 30}));

    // A last-write date has no private store and is refused unchanged.
    ASSERT_EQ(GuiSetWriteDate(path, 2003, 3, 3), GFR_OK);
    // Each call breaks one bound: a year before 1980, a year past 2107, month 13 and hour 24. The
    // date set before them must still be there at the end.
    EXPECT_EQ(GuiSetWriteDate(path, 1975, 6, 30), GFR_FAILED);
    EXPECT_EQ(GuiSetWriteDate(path, 2108, 1, 1), GFR_FAILED);
    EXPECT_EQ(GuiSetWriteDate(path, 2003, 13, 1), GFR_FAILED);
    EXPECT_EQ(GuiSetWriteTime(path, 24, 0, 0), GFR_FAILED);
    EXPECT_EQ(Query(path, GST_WRITE_DATE), (Triple{2003, 3, 3}));
}

TEST_F(FileStamps, AStampSetLaterIsNotHiddenByAnOlderPrivateOne)
{
    ASSERT_EQ(GuiSetAccessDate(path, 1975, 6, 30), GFR_OK);
    // The first date exists only in the private store, while this one fits the file system. If the
    // old text still counted, the query would go on answering 1975.
    ASSERT_EQ(GuiSetAccessDate(path, 2010, 7, 8), GFR_OK);
    EXPECT_EQ(Query(path, GST_ACCESS_DATE), (Triple{2010, 7, 8}));
}

TEST_F(FileStamps, PrivateTextsThatAreShortOrOdd)
{
    // Blanks and a plus sign are accepted, missing or unreadable parts become 0, and a fourth
    // number is ignored. 99999999 is held at 32767, the largest 16-bit value. The numbers are not
    // checked as a time, so 1995 passes as the first part.
    struct Case {
        const char* stored;
        Triple expected;
    } cases[] = {
        {"1995,4,10", {1995, 4, 10}},
        {" 1995, +4,  10", {1995, 4, 10}},
        {"7", {7, 0, 0}},
        {"7,8", {7, 8, 0}},
        {"-3,x,9", {-3, 0, 9}},
        {"1,2,3,4", {1, 2, 3}},
        {"99999999,0,0", {32767, 0, 0}},
    };
    for (const Case& c : cases) {
        // Each write replaces the text of the case before. The stored text is what the query
        // returns, ahead of the file's own access time.
        ASSERT_EQ(GuiWriteEaString(path, GuiString(".rez%AccessTime"), GuiString(c.stored)), GFR_OK);
        EXPECT_EQ(Query(path, GST_ACCESS_TIME), c.expected) << c.stored;
    }
}

TEST_F(FileStamps, MissingFilesAndUnknownKinds)
{
    Triple t;
    EXPECT_EQ(GuiQueryFileStamp(Drive().os2("stamps/none"), GST_WRITE_DATE, t.a, t.b, t.c), GFR_FILE_NOT_FOUND);
    EXPECT_EQ(GuiSetFileStamp(Drive().os2("stamps/none"), GST_ACCESS_DATE, 2000, 1, 1), GFR_FILE_NOT_FOUND);
    // The failed query leaves all three outputs at -1.
    EXPECT_EQ(t, Triple{});
    // An unknown kind is no error when reading, though the outputs stay untouched; setting one
    // fails.
    EXPECT_EQ(GuiQueryFileStamp(path, 9, t.a, t.b, t.c), GFR_OK);
    EXPECT_EQ(t, Triple{});
    EXPECT_EQ(GuiSetFileStamp(path, 9, 1, 1, 1), GFR_FAILED);
}

}  // namespace
