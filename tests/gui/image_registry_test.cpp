// GuiImage and the image registry: sharing by reference count, loading
// from resources and files, the by-handle operations, and many threads.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "gui/images/GuiImage.h"
#include "win/resources.h"

namespace {

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector and no
// error here.
std::vector<uint8_t> fixture(const char* name) {
    std::ifstream in(std::string(QUILLON_SOURCE_DIR) + "/tests/win/fixtures/" + name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Handle values no platform object has; kind 0 records never destroy them.
constexpr LHANDLE kFake = 0x7E570001, kFake2 = 0x7E570002, kFake3 = 0x7E570003;

class ImageRegistry : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static because the entries below hold only pointers into these bytes, which must stay
        // valid while the resources are in use by the tests.
        static const std::vector<uint8_t> pointer = fixture("quadrants.ptr");
        static const std::vector<uint8_t> bitmap = fixture("quadrants.bmp");
        static const pm::res::ResourceEntry entries[] = {
            {pm::res::RT_POINTER, 1003, pointer.data(), pointer.size()},
            {pm::res::RT_BITMAP, 2000, bitmap.data(), bitmap.size()},
        };
        // The count must match the number of entries in the array.
        pm::res::registerResources(entries, 2);
        ASSERT_TRUE(GuiImage::initRegistry());
    }

    void SetUp() override {
        // A writable array, since mkdtemp replaces the six X characters in place with the name it
        // has chosen.
        char tmpl[] = "/tmp/quillon-img-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The file's OS/2 name on drive C:, which is the root file system.
    std::string write(const char* name, const std::vector<uint8_t>& bytes) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its name is handed to a loader.
        std::ofstream(dir_ + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
        // For example, directory /tmp/quillon-img-ab12cd and name short.bmp become
        // C:\tmp\quillon-img-ab12cd\short.bmp.
        std::string os2 = "C:" + dir_ + "/" + name;
        for (char& c : os2)
            if (c == '/') c = '\\';
        return os2;
    }

    std::string dir_;
};

TEST_F(ImageRegistry, EmptyHandles) {
    GuiImage none;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.handle(), 0u);
    EXPECT_EQ(none.kind(), 0u);
    // The cast selects the overload for C strings; a bare nullptr would not say which one is
    // meant.
    EXPECT_TRUE(GuiImage::fromFile(static_cast<const char*>(nullptr)).isEmpty());
    EXPECT_TRUE(GuiImage::fromFile(GuiString()).isEmpty());
    GuiImage copy = none;
    copy = none;
    EXPECT_TRUE(copy.isEmpty());
}

TEST_F(ImageRegistry, SameKindAndHandleShareOneRecord) {
    {
        // The first call creates the record with a reference for the registry and one for a; the
        // second finds the record and adds one for b. Leaving the block drops the last two.
        GuiImage a = GuiImage::fromHandle(GuiImage::KindNone, kFake);
        GuiImage b = GuiImage::fromHandle(GuiImage::KindNone, kFake);
        EXPECT_EQ(a.handle(), kFake);
        EXPECT_EQ(b.handle(), kFake);
    }
    // The registry's own reference is all that is left: one release ends
    // the one record, after which the handle is unknown.
    EXPECT_TRUE(GuiImage::releaseByHandle(kFake));
    // This would succeed if the second fromHandle had made a record of its own or had added
    // another reference for the registry.
    EXPECT_FALSE(GuiImage::addRefByHandle(kFake));
    EXPECT_FALSE(GuiImage::releaseByHandle(kFake));
}

TEST_F(ImageRegistry, CopiesAndSelfAssignmentCountReferences) {
    GuiImage a = GuiImage::fromHandle(GuiImage::KindNone, kFake2);
    a = a;  // must not drop the record
    EXPECT_EQ(a.handle(), kFake2);
    {
        // The count goes from 2 (registry and a) to 3 with b and 4 with c, then back to 2 after
        // the block. The explicit reference makes it 3, its release 2, emptying a 1, and the last
        // release 0, so one more release must fail.
        GuiImage b(a);
        GuiImage c;
        c = b;
        EXPECT_EQ(c.handle(), kFake2);
    }
    EXPECT_TRUE(GuiImage::addRefByHandle(kFake2));
    // References: registry 1 + a + the one just added.
    EXPECT_TRUE(GuiImage::releaseByHandle(kFake2));
    a = GuiImage();
    EXPECT_TRUE(GuiImage::releaseByHandle(kFake2));  // the registry's: record gone
    EXPECT_FALSE(GuiImage::releaseByHandle(kFake2));
}

TEST_F(ImageRegistry, ByHandleOperationsUseTheNewestRecord) {
    GuiImage older = GuiImage::fromHandle(GuiImage::KindNone, kFake3);
    // Records are found by kind and handle together, so the same handle under another kind is not
    // shared. The by-handle calls get no kind and have to choose between the two records.
    GuiImage newer = GuiImage::fromHandle(7, kFake3);  // another kind: a record of its own
    EXPECT_EQ(newer.kind(), 7u);
    // Emptying both leaves each record with the registry's reference alone, so each release below
    // ends one record.
    older = GuiImage();
    newer = GuiImage();
    EXPECT_TRUE(GuiImage::releaseByHandle(kFake3));  // ends the newer record
    EXPECT_TRUE(GuiImage::releaseByHandle(kFake3));  // then the older one
    EXPECT_FALSE(GuiImage::releaseByHandle(kFake3));
}

TEST_F(ImageRegistry, ResourcesLoadIntoNewRecordsEachTime) {
    GuiImage a = GuiImage::fromResource(GuiImage::KindPointer, 1003);
    GuiImage b = GuiImage::fromResource(GuiImage::KindPointer, 1003);
    EXPECT_NE(a.handle(), 0u);
    EXPECT_NE(b.handle(), 0u);
    // Unlike fromHandle, loading the same resource twice gives two images, each with its own
    // platform handle.
    EXPECT_NE(a.handle(), b.handle());
    EXPECT_EQ(a.kind(), GuiImage::KindPointer);
    GuiImage bitmap = GuiImage::fromResource(GuiImage::KindBitmap, 2000);
    EXPECT_NE(bitmap.handle(), 0u);
    // A failed load is no error: a handle with no platform image.
    GuiImage missing = GuiImage::fromResource(GuiImage::KindIcon, 4321);
    // The record exists and knows its kind although nothing was loaded. Code that wants to detect
    // a failed load must look at handle(), not at isEmpty().
    EXPECT_FALSE(missing.isEmpty());
    EXPECT_EQ(missing.handle(), 0u);
    EXPECT_EQ(missing.kind(), GuiImage::KindIcon);
    // The resource exists, but with 99 as the third argument it is not found, so the handle is 0
    // again.
    GuiImage other = GuiImage::fromResource(GuiImage::KindPointer, 1003, 99);
    EXPECT_EQ(other.handle(), 0u);
    // Loaded images stay registered after their handles are gone.
    LHANDLE h = a.handle();
    // The handle value was saved first, because an empty image answers 0.
    a = GuiImage();
    EXPECT_TRUE(GuiImage::addRefByHandle(h));
    // Undoes the reference just added; the registry's own remains and the image stays loaded.
    EXPECT_TRUE(GuiImage::releaseByHandle(h));
}

TEST_F(ImageRegistry, FilesByTheirTypeBytes) {
    struct Case {
        const char* file;
        ULONG kind;
    };
    const Case cases[] = {{"quadrants.bmp", GuiImage::KindBitmap},
                          {"quadrants.ptr", GuiImage::KindPointer},
                          {"quadrants.ico", GuiImage::KindIcon}};
    for (const Case& c : cases) {
        // The temporary string lives until the end of this statement, long enough for the loader
        // to read the name.
        GuiImage img = GuiImage::fromFile(write(c.file, fixture(c.file)).c_str());
        EXPECT_EQ(img.kind(), c.kind) << c.file;
        EXPECT_NE(img.handle(), 0u) << c.file;
        // Files are not shared: a second load is a second image.
        GuiImage again = GuiImage::fromFile(GuiString(write(c.file, fixture(c.file)).c_str()));
        // The first image is still held here, so its handle value cannot have been reused for the
        // second one.
        EXPECT_NE(again.handle(), img.handle()) << c.file;
    }
}

TEST_F(ImageRegistry, UnreadableFilesGiveNoPlatformImage) {
    std::vector<uint8_t> bmp = fixture("quadrants.bmp");
    std::vector<uint8_t> unknown = bmp;
    // The name still ends in .bmp, so the failure shows that the contents decide, not the
    // extension.
    unknown[0] = 'Z';
    // Four ways to fail: only the first 25 bytes present, an unknown type byte, the last byte
    // missing, and no file at all.
    const std::string files[] = {
        write("short.bmp", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 25)),
        write("unknown.bmp", unknown),
        write("cut.bmp", std::vector<uint8_t>(bmp.begin(), bmp.end() - 1)),
        "C:" + dir_ + "\\missing.bmp",
    };
    for (const std::string& f : files) {
        GuiImage img = GuiImage::fromFile(f.c_str());
        EXPECT_FALSE(img.isEmpty()) << f;
        EXPECT_EQ(img.handle(), 0u) << f;
    }
}

TEST_F(ImageRegistry, ThreadsShareHandlesSafely) {
    constexpr LHANDLE kShared = 0x7E570010;
    GuiImage shared = GuiImage::fromHandle(GuiImage::KindNone, kShared);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each round adds three references (copy, other and the explicit one) and drops three, so
        // 4 threads with 2000 rounds must leave the count as it was. The capture by reference is
        // valid because the threads are joined before shared changes.
        threads.emplace_back([&shared] {
            for (int i = 0; i < 2000; ++i) {
                GuiImage copy(shared);
                GuiImage other = GuiImage::fromHandle(GuiImage::KindNone, kShared);
                GuiImage::addRefByHandle(kShared);
                GuiImage::releaseByHandle(kShared);
            }
        });
    }
    for (auto& t : threads) t.join();
    shared = GuiImage();
    // Just the registry's reference should be left. A lost decrement would let the second release
    // succeed; a lost increment could end the record early and make this one fail.
    EXPECT_TRUE(GuiImage::releaseByHandle(kShared));
    EXPECT_FALSE(GuiImage::releaseByHandle(kShared));
}

}  // namespace
