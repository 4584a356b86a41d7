// DosGetMessage, DosTrueGetMessage and DosInsertMessage: numbered texts
// from a message file, with the inserts %1..%9.
#include "dos/DosProcInternal.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

namespace {

// One digit after the percent sign picks an insert in insertMessageArgs, so a text can refer to
// nine at most.
constexpr ULONG kMaxInserts = 9;
constexpr off_t kMaxMessageFileSize = 64L * 1024 * 1024;

// Cuts after the last slash of either kind: "\MSG\QLN.MSG" gives "QLN.MSG". A name that ends in a
// slash gives an empty string, which ends the search in locateMessageFile.
std::string baseName(const std::string& name)
{
    size_t cut = name.find_last_of("\\/");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// A file in dir whose name matches without regard to case.
std::string findInDirectory(const std::string& dir, const std::string& name)
{
    std::string exact = dir + "/" + name;
    struct stat st;
    // An exact match wins over names that differ in case and saves reading the directory.
    if (stat(exact.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return exact;
    std::string found;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) {
            if (strcasecmp(entry->d_name, name.c_str()) == 0) {
                std::string candidate = dir + "/" + entry->d_name;
                // A matching name may belong to a directory or a dangling link, so the scan goes
                // on until a regular file turns up.
                if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                    found = candidate;
                    break;
                }
            }
        }
        closedir(d);
    }
    return found;
}

std::string hostForm(const std::string& path)
{
    if (pm::proc::looksLikeOs2Path(path))
        return pm::proc::os2ToHostPath(path);
    std::string host = path;
    for (char& c : host)
        if (c == '\\')
            c = '/';
    return host;
}

// As given, then beside the executable, then on DPATH.
std::string locateMessageFile(const std::string& name)
{
    struct stat st;
    std::string given = hostForm(name);
    if (!given.empty() && stat(given.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return given;
    std::string base = baseName(name);
    if (base.empty())
        return {};
    std::string exe = pm::proc::executableHostPath();
    if (size_t cut = exe.rfind('/'); cut != std::string::npos) {
        // With the executable directly under the root, cut is 0 and the substring would be empty,
        // so the root is named outright.
        std::string found = findInDirectory(cut == 0 ? "/" : exe.substr(0, cut), base);
        if (!found.empty())
            return found;
    }
    if (const char* dpath = getenv("DPATH")) {
        std::string dirs = dpath;
        size_t start = 0;
        // The last element sets start to size + 1, which ends the loop. For "A;B", start runs 0,
        // 2, 4 against a size of 3.
        while (start <= dirs.size()) {
            size_t end = dirs.find(';', start);
            if (end == std::string::npos)
                end = dirs.size();
            std::string dir = dirs.substr(start, end - start);
            // Must move on before the checks below, since their continue would otherwise look at
            // the same element forever.
            start = end + 1;
            while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/'))
                dir.pop_back();
            if (dir.empty())
                continue;
            std::string host = hostForm(dir);
            if (host.empty())
                continue;
            std::string found = findInDirectory(host, base);
            if (!found.empty())
                return found;
        }
    }
    return {};
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& data)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    struct stat st;
    // Checks the open file rather than the path, so the type and size belong to the file that is
    // read. The size limit applies before any memory is set aside for the contents.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxMessageFileSize) {
        fclose(f);
        return false;
    }
    data.resize(static_cast<size_t>(st.st_size));
    size_t got = data.empty() ? 0 : fread(data.data(), 1, data.size(), f);
    fclose(f);
    // After a short read the vector shrinks to the bytes that arrived, so findMessage checks its
    // offsets against real data.
    data.resize(got);
    return true;
}

// Copies as much as fits and adds no terminating NUL; the caller must go by *pcbMsg. A 10-byte
// text in a 4-byte buffer copies 4 bytes, sets *pcbMsg to 4 and returns ERROR_MR_MSG_TOO_LONG. An
// error passed in as rc is kept even when the text is cut.
APIRET deliver(const std::string& text, PCHAR pBuf, ULONG cbBuf, PULONG pcbMsg, APIRET rc)
{
    size_t n = text.size() < cbBuf ? text.size() : cbBuf;
    if (n)
        memcpy(pBuf, text.data(), n);
    *pcbMsg = static_cast<ULONG>(n);
    if (rc == NO_ERROR && n < text.size())
        return ERROR_MR_MSG_TOO_LONG;
    return rc;
}

// The system's own note in place of a message it could not get.
std::string systemNote(APIRET rc, ULONG number, const std::string& file)
{
    // snprintf cuts a note that would overflow the buffer, which can happen because getMessage
    // lets file names run to 1024 bytes.
    char buf[600];
    switch (rc) {
    case ERROR_MR_MID_NOT_FOUND:
        snprintf(buf, sizeof buf, "SYS0317: Message %04lu is not in the message file %s.\r\n",
                 static_cast<unsigned long>(number), file.c_str());
        break;
    case ERROR_MR_INV_MSGF_FORMAT:
        snprintf(buf, sizeof buf, "SYS0319: The message file %s is damaged.\r\n", file.c_str());
        break;
    default:
        snprintf(buf, sizeof buf, "SYS0318: The message file %s cannot be found or read.\r\n", file.c_str());
        break;
    }
    return buf;
}

// Failures to find, read or parse the file still fill the caller's buffer, with a system note, and
// return the error code as well. Parameter errors return before any text is written.
APIRET getMessage(PCHAR* pTable, ULONG cTable, PCHAR pBuf, ULONG cbBuf, ULONG msgnumber, PCSZ pszFile,
                  PULONG pcbMsg)
{
    if (!pBuf || !pcbMsg || !pszFile)
        return ERROR_INVALID_PARAMETER;
    *pcbMsg = 0;
    if (cTable > kMaxInserts)
        return ERROR_MR_INV_IVCOUNT;
    if (cTable && !pTable)
        return ERROR_INVALID_PARAMETER;
    // Looks at no more than 1024 bytes for the terminator; a longer name is cut there.
    std::string name(pszFile, strnlen(pszFile, 1024));
    std::string path = locateMessageFile(name);
    std::vector<uint8_t> data;
    if (path.empty() || !readWholeFile(path, data))
        return deliver(systemNote(ERROR_MR_UN_ACC_MSGF, msgnumber, name), pBuf, cbBuf, pcbMsg, ERROR_MR_UN_ACC_MSGF);
    // After findMessage, msg.text points into data, so data must stay alive and unchanged until
    // the inserts have been filled in.
    pm::proc::MessageText msg;
    APIRET rc = pm::proc::findMessage(data.data(), data.size(), msgnumber, msg);
    if (rc != NO_ERROR)
        return deliver(systemNote(rc, msgnumber, name), pBuf, cbBuf, pcbMsg, rc);
    std::string text;
    // Errors and warnings are prefixed with their id, the number padded to four digits: component
    // QLN and number 12 give "QLN0012: ". Other classes are delivered as bare text.
    if (msg.msgClass == 'E' || msg.msgClass == 'W') {
        char id[32];
        snprintf(id, sizeof id, "%s%04lu: ", msg.component.c_str(), static_cast<unsigned long>(msgnumber));
        text = id;
    }
    text += pm::proc::insertMessageArgs(msg.text, pTable, cTable);
    return deliver(text, pBuf, cbBuf, pcbMsg, NO_ERROR);
}

} // namespace

extern "C" APIRET APIENTRY DosGetMessage(PCHAR* pTable, ULONG cTable, PCHAR pBuf, ULONG cbBuf, ULONG msgnumber,
                                         PCSZ pszFile, PULONG pcbMsg)
{
    return getMessage(pTable, cTable, pBuf, cbBuf, msgnumber, pszFile, pcbMsg);
}

extern "C" APIRET APIENTRY DosTrueGetMessage(PVOID msgSeg, PCHAR* pTable, ULONG cTable, PCHAR pBuf, ULONG cbBuf,
                                             ULONG msgnumber, PCSZ pszFile, PULONG pcbMsg)
{
    return getMessage(pTable, cTable, pBuf, cbBuf, msgnumber, pszFile, pcbMsg);
}

extern "C" APIRET APIENTRY DosInsertMessage(PCHAR* pTable, ULONG cTable, PCSZ pszMsg, ULONG cbMsg, PCHAR pBuf,
                                            ULONG cbBuf, PULONG pcbMsg)
{
    if (!pszMsg || !pBuf || !pcbMsg)
        return ERROR_INVALID_PARAMETER;
    *pcbMsg = 0;
    if (cTable > kMaxInserts)
        return ERROR_MR_INV_IVCOUNT;
    if (cTable && !pTable)
        return ERROR_INVALID_PARAMETER;
    // The length comes from cbMsg, not from a terminator, so all cbMsg bytes must be readable and
    // a NUL among them counts as text.
    std::string text = pm::proc::insertMessageArgs(std::string_view(pszMsg, cbMsg), pTable, cTable);
    return deliver(text, pBuf, cbBuf, pcbMsg, NO_ERROR);
}
