// quillon_rc as the build runs it: the generated source, the dependency
// file, and the exit status and message for a bad script.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Runs the resource compiler as a shell command on small scripts and checks the files it writes.
// Each test works in its own temporary directory, which is removed afterwards. The exit status is
// returned, or -1 if the command did not exit normally, and error output goes to a file that the
// next run overwrites, so it must be read before then.
class RcTool : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quillon-rctool-XXXXXX";
        // mkdtemp fills in the X's in place, so the name has to be a writable array.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name) << text; }
    std::string read(const std::string& name) {
        std::ifstream in(dir_ + "/" + name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    int run(const std::string& args) {
        int status = std::system((std::string(QUILLON_RC) + " " + args + " 2>" + dir_ + "/err").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string dir_;
};

TEST_F(RcTool, WritesSourceAndDependencies) {
    write("ids.h", "#define ID_PTR 7\n");
    write("art.ptr", "PT-bytes");
    write("app.rc", "#include \"ids.h\"\nPOINTER ID_PTR art.ptr\n");
    ASSERT_EQ(run("-o " + dir_ + "/out.cpp -d " + dir_ + "/out.d " + dir_ + "/app.rc"), 0) << read("err");
    std::string src = read("out.cpp");
    // 7 is ID_PTR taken from the included header, and 8 is the length of "PT-bytes".
    EXPECT_NE(src.find("{1, 7, kData0, 8}"), std::string::npos) << src;
    std::string dep = read("out.d");
    for (const char* f : {"/app.rc", "/ids.h", "/art.ptr"}) EXPECT_NE(dep.find(dir_ + f), std::string::npos) << dep;
}

TEST_F(RcTool, BadScriptFailsWithPlaceAndMessage) {
    write("bad.rc", "STRINGTABLE\nBEGIN\n  1 2\nEND\n");
    EXPECT_EQ(run("-o " + dir_ + "/out.cpp " + dir_ + "/bad.rc"), 1);
    EXPECT_NE(read("err").find(dir_ + "/bad.rc:3: error: string expected"), std::string::npos) << read("err");
    EXPECT_EQ(run("-o " + dir_ + "/out.cpp " + dir_ + "/missing.rc"), 1);
    EXPECT_NE(read("err").find("cannot open the script"), std::string::npos);
    // Status 2 sets a wrong command line apart from a script that fails, which gives 1.
    EXPECT_EQ(run(dir_ + "/bad.rc"), 2);  // no output named
}

}  // namespace
