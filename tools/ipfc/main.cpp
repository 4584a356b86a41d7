// quillon_ipfc source.ipf output.hlp
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "IpfCompiler.h"

// Returns 2 for a wrong argument count and 1 for a failed read, compile or write.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillon_ipfc source.ipf output.hlp\n");
        return 2;
    }
    std::string sourceName = argv[1], outputName = argv[2];
    std::ifstream in(sourceName, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: error: cannot open the file\n", sourceName.c_str());
        return 1;
    }
    std::stringstream text;
    // An empty file adds nothing, and compile() then reports the missing :userdoc. tag.
    text << in.rdbuf();
    pm::help::HelpDocument doc;
    ipfc::Diagnostic error;
    if (!ipfc::compile(text.str(), doc, error)) {
        std::fprintf(stderr, "%s:%d: error: %s\n", sourceName.c_str(), error.line, error.message.c_str());
        return 1;
    }
    // Encoded fully in memory before any file is opened.
    std::vector<uint8_t> bytes = pm::help::encodeHelpFile(doc);
    // Written beside the target and renamed, so a failed run leaves the old file whole.
    std::string temp = outputName + ".tmp";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Also catches a failed open or write, since the stream keeps its error state.
        if (!out.flush()) {
            std::fprintf(stderr, "%s: error: cannot write the file\n", outputName.c_str());
            std::remove(temp.c_str());
            return 1;
        }
    }
    // A failed rename removes the temporary file, so none is left beside the target.
    if (std::rename(temp.c_str(), outputName.c_str()) != 0) {
        std::fprintf(stderr, "%s: error: cannot write the file\n", outputName.c_str());
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
