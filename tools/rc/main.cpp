// quillon_rc: compiles a resource script into a C++ source that links the
// resources into the program.
//
//   quillon_rc [-I dir]... [-D name[=value]]... -o out.cpp [-d out.d] script.rc
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "RcCodeWriter.h"
#include "RcPreprocessor.h"
#include "RcScript.h"

namespace {

// Returns 2 for a bad command line, which a build can tell from the 1 given when compiling or
// writing fails.
int usage() {
    std::cerr << "usage: quillon_rc [-I dir]... [-D name[=value]]... -o out.cpp [-d depfile] script.rc\n";
    return 2;
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing before the test brings out errors still hidden in the buffer, such as a full disk.
    // A failed open also ends here, since the stream is already in a failed state.
    return static_cast<bool>(out.flush());
}

std::string escapeDep(const std::string& p) {
    std::string s;
    for (char c : p) {
        if (c == ' ' || c == '#' || c == '$') s += '\\';
        s += c;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> includeDirs;
    std::vector<std::pair<std::string, std::string>> defines;
    std::string output, depfile, script;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Accepts both -Idir and -I dir. In the second form it advances the loop's own i, so the
        // value is not read again as an argument.
        auto value = [&](const char* opt) -> std::string {
            if (a.size() > std::strlen(opt)) return a.substr(std::strlen(opt));
            if (i + 1 >= argc) throw std::runtime_error(std::string(opt) + " needs a value");
            return argv[++i];
        };
        try {
            if (a.rfind("-I", 0) == 0) includeDirs.push_back(value("-I"));
            else if (a.rfind("-D", 0) == 0) {
                std::string d = value("-D");
                size_t eq = d.find('=');
                // Splits at the first = only: A=B=C defines A as B=C, A= defines it as empty, and
                // a plain A becomes 1.
                defines.emplace_back(d.substr(0, eq), eq == std::string::npos ? "1" : d.substr(eq + 1));
            } else if (a.rfind("-o", 0) == 0) output = value("-o");
            else if (a.rfind("-d", 0) == 0) depfile = value("-d");
            else if (!a.empty() && a[0] == '-') return usage();
            else if (script.empty()) script = a;
            else return usage();
        } catch (const std::exception& e) {
            std::cerr << "quillon_rc: " << e.what() << "\n";
            return usage();
        }
    }
    if (script.empty() || output.empty()) return usage();

    try {
        rc::Preprocessor pp(includeDirs);
        // Definitions must be in place before run, which reads the script.
        for (auto& [n, v] : defines) pp.define(n, v);
        std::vector<rc::Token> tokens = pp.run(script);
        std::vector<std::string> dataFiles;
        rc::FileReader reader = [&](const std::string& name, const rc::SourcePos& from) {
            std::string path = pp.findDataFile(name, from);
            std::ifstream in(path, std::ios::binary);
            if (!in) throw rc::RcError(from, "cannot read file \"" + name + "\"");
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Exactly 16777216 bytes still pass; the error points at the statement that named the
            // file.
            if (bytes.size() > 16u * 1024 * 1024) throw rc::RcError(from, "file \"" + name + "\" is larger than 16 MB");
            // Records the path that was found, not the name as written, for the dependency list
            // below.
            dataFiles.push_back(path);
            return bytes;
        };
        std::vector<rc::CompiledResource> resources = rc::compileScript(tokens, reader);
        // Drops the directories, so res/app.rc is passed on as app.rc; without a slash the whole
        // path is kept.
        std::string name = script.substr(script.rfind('/') == std::string::npos ? 0 : script.rfind('/') + 1);
        if (!writeFile(output, rc::writeCppSource(resources, name))) {
            std::cerr << "quillon_rc: cannot write " << output << "\n";
            return 1;
        }
        // This has to follow compileScript, because dataFiles is filled by the reader during that
        // call. The output is the target, and scripts, headers and data files are its
        // prerequisites.
        if (!depfile.empty()) {
            std::string dep = escapeDep(output) + ":";
            for (const std::string& f : pp.filesRead()) dep += " \\\n  " + escapeDep(f);
            for (const std::string& f : dataFiles) dep += " \\\n  " + escapeDep(f);
            dep += "\n";
            if (!writeFile(depfile, dep)) {
                std::cerr << "quillon_rc: cannot write " << depfile << "\n";
                return 1;
            }
        }
    } catch (const rc::RcError& e) {
        // RcError is caught ahead of its base class because its text already starts with the file
        // and line, so the program name is left off.
        std::cerr << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "quillon_rc: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
