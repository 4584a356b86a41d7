/*
 * Gives the application access to the platform's profiles: lists of strings, fixed-size arrays,
 * lists of names, the choice of user profile, and grouped writes. String lists are stored as one
 * block of NUL-terminated strings, which the write and read functions must agree on. The functions
 * returning int give 0 for success and -1 for failure; those returning a GuiString give an empty
 * one on failure.
 */
#include "services/profile/GuiProfile.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "prf.h"

namespace {

// The platform ignores the anchor block of the profile calls; the
// services library sits below the window manager and has none to give.
constexpr HAB kProfileAnchor = NULLHANDLE;

// Tests the pointer, not the length. The check matters because a null application or key has its
// own meaning to the platform: listing names when reading, deleting when writing.
bool HasText(const GuiString& s) { return s.text() != nullptr; }

// Copies the first string of a NUL-separated name list, the NUL between
// two names turned into a tab.
GuiString JoinNameList(HINI profile, PCSZ application)
{
    ULONG size = 0;
    // A null key asks for the application's key names, and a null application for the names of all
    // applications.
    if (!PrfQueryProfileSize(profile, application, nullptr, &size) || size == 0)
        return GuiString();
    // The extra zeroed byte keeps the buffer terminated even if the platform fills all of size.
    char* buffer = static_cast<char*>(std::calloc(size + 1, 1));
    if (!buffer)
        return GuiString();
    ULONG placed = PrfQueryProfileString(profile, application, nullptr, nullptr, buffer, size);
    GuiString result;
    if (placed > 0) {
        // Stopping one short of size keeps the look at buffer[i + 1] inside the list. For
        // "Red\0Blue\0\0", size 10, the NUL at 3 becomes a tab and the NUL at 8, followed by
        // another, ends the loop, leaving "Red\tBlue".
        for (ULONG i = 0; i + 1 < size; ++i) {
            if (buffer[i] == '\0' && buffer[i + 1] != '\0')
                buffer[i] = '\t';
            if (buffer[i] == '\0')
                break;
        }
        if (buffer[0] != '\0')
            result = GuiString(buffer);
    }
    std::free(buffer);
    return result;
}

// Both profile names, or false.
bool QueryProfileNames(std::string& user, std::string& system)
{
    PRFPROFILE names = {};
    // With no buffers supplied, this first call only serves to learn the two lengths; the second
    // call fetches the names.
    PrfQueryProfile(kProfileAnchor, &names);
    if (names.cchUserName == 0 || names.cchSysName == 0)
        return false;
    std::string userBuffer(names.cchUserName, '\0');
    std::string systemBuffer(names.cchSysName, '\0');
    names.pszUserName = userBuffer.data();
    names.pszSysName = systemBuffer.data();
    if (!PrfQueryProfile(kProfileAnchor, &names))
        return false;
    // Assigning from c_str() drops the terminating NUL and any unused tail of the buffer.
    user = userBuffer.c_str();
    system = systemBuffer.c_str();
    return true;
}

}  // namespace

int GuiPrfWriteStrings(HINI profile, const GuiString& application, const GuiString& key, const GuiString* strings,
                       uint16_t count)
{
    if (!HasText(application) || !HasText(key) || !strings || count == 0)
        return -1;
    // One byte more per string for its NUL: "ab" and "c" take 3 + 2 = 5 bytes.
    size_t total = 0;
    for (uint16_t i = 0; i < count; ++i)
        total += static_cast<size_t>(strings[i].length()) + 1;
    char* buffer = static_cast<char*>(std::malloc(total + 1));
    if (!buffer)
        return -1;
    char* at = buffer;
    for (uint16_t i = 0; i < count; ++i) {
        size_t length = static_cast<size_t>(strings[i].length());
        // An empty string may have a null text, which must not reach memcpy; it still gets its NUL
        // below.
        if (length)
            std::memcpy(at, strings[i].text(), length);
        at[length] = '\0';
        at += length + 1;
    }
    BOOL written = PrfWriteProfileData(profile, application.text(), key.text(), buffer, static_cast<ULONG>(total));
    std::free(buffer);
    return written ? 0 : -1;
}

int GuiPrfReadStrings(HINI profile, const GuiString& application, const GuiString& key, GuiString* strings,
                      uint16_t count)
{
    if (!HasText(application) || !HasText(key) || !strings || count == 0)
        return -1;
    ULONG size = 0;
    if (!PrfQueryProfileSize(profile, application.text(), key.text(), &size))
        return -1;
    char* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
    if (!buffer)
        return -1;
    // Goes in as the room available and comes back as the number of bytes copied.
    ULONG read = size;
    int result = -1;
    if (PrfQueryProfileData(profile, application.text(), key.text(), buffer, &read)) {
        // The spare byte allocated above makes room for this NUL, so strlen stays inside the
        // buffer even when the stored data does not end in one.
        buffer[read] = '\0';
        result = 0;
        const char* at = buffer;
        const char* end = buffer + read;
        // Stops at count strings, at the end of the data or at an empty string. Elements not
        // reached keep their old contents, and the result is still 0.
        for (uint16_t taken = 0; taken < count && at < end && *at != '\0'; ++taken) {
            strings[taken] = GuiString(at);
            at += std::strlen(at) + 1;
        }
    }
    std::free(buffer);
    return result;
}

int GuiPrfWriteData(HINI profile, const GuiString& application, const GuiString& key, const void* data,
                    uint16_t elementSize, uint16_t count)
{
    if (!HasText(application) || !HasText(key) || !data || elementSize == 0 || count == 0)
        return -1;
    // Widened before multiplying, because two uint16_t operands would be multiplied as int. The
    // largest product, 65535 * 65535, still fits in 32 unsigned bits.
    ULONG length = static_cast<ULONG>(elementSize) * count;
    return PrfWriteProfileData(profile, application.text(), key.text(), const_cast<void*>(data), length) ? 0 : -1;
}

int GuiPrfReadData(HINI profile, const GuiString& application, const GuiString& key, void* buffer,
                   uint16_t elementSize, uint16_t count)
{
    if (!HasText(application) || !HasText(key) || !buffer || elementSize == 0 || count == 0)
        return -1;
    ULONG expected = static_cast<ULONG>(elementSize) * count;
    ULONG size = 0;
    // The size must match exactly, so data stored with another element size or count is refused
    // rather than read in part.
    if (!PrfQueryProfileSize(profile, application.text(), key.text(), &size) || size != expected)
        return -1;
    // Read into a scratch copy so that a failing read leaves the caller's
    // buffer as it was.
    void* scratch = std::malloc(expected);
    if (!scratch)
        return -1;
    ULONG read = expected;
    int result = -1;
    // The length is checked again because the size query and the read are separate calls.
    if (PrfQueryProfileData(profile, application.text(), key.text(), scratch, &read) && read == expected) {
        std::memcpy(buffer, scratch, expected);
        result = 0;
    }
    std::free(scratch);
    return result;
}

ULONG GuiPrfQuerySize(HINI profile, const GuiString& application, const GuiString& key)
{
    if (!HasText(application) || !HasText(key))
        return 0;
    ULONG size = 0;
    // A value of length zero and a failed query both give 0, so callers cannot tell them apart.
    if (!PrfQueryProfileSize(profile, application.text(), key.text(), &size))
        return 0;
    return size;
}

int GuiPrfDeleteKey(HINI profile, const GuiString& application, const GuiString& key)
{
    if (!HasText(application) || !HasText(key))
        return -1;
    // Null data with a key given deletes that key alone; GuiPrfDeleteApp passes a null key as well
    // and removes the whole application.
    return PrfWriteProfileData(profile, application.text(), key.text(), nullptr, 0) ? 0 : -1;
}

int GuiPrfDeleteApp(HINI profile, const GuiString& application)
{
    if (!HasText(application))
        return -1;
    return PrfWriteProfileData(profile, application.text(), nullptr, nullptr, 0) ? 0 : -1;
}

GuiString GuiPrfQueryKeys(HINI profile, const GuiString& application)
{
    if (!HasText(application))
        return GuiString();
    return JoinNameList(profile, application.text());
}

GuiString GuiPrfQueryApps(HINI profile) { return JoinNameList(profile, nullptr); }

int GuiPrfResetUser(const GuiString& userProfileName)
{
    if (!HasText(userProfileName) || userProfileName.length() == 0)
        return -1;
    std::string user, system;
    // PrfReset takes both profile names, so the current system profile is looked up and handed
    // back unchanged while only the user profile is replaced.
    if (!QueryProfileNames(user, system))
        return -1;
    std::string newUser = userProfileName.text();
    PRFPROFILE names = {};
    // The lengths passed to the platform count the terminating NUL.
    names.cchUserName = static_cast<ULONG>(newUser.size() + 1);
    names.pszUserName = newUser.data();
    names.cchSysName = static_cast<ULONG>(system.size() + 1);
    names.pszSysName = system.data();
    return PrfReset(kProfileAnchor, &names) ? 0 : -1;
}

GuiString GuiPrfQueryUserName()
{
    std::string user, system;
    if (!QueryProfileNames(user, system))
        return GuiString();
    return GuiString(user.c_str());
}

GuiString GuiPrfQuerySystemName()
{
    std::string user, system;
    if (!QueryProfileNames(user, system))
        return GuiString();
    return GuiString(system.c_str());
}

HINI GuiPrfOpen(const GuiString& fileName)
{
    if (!HasText(fileName) || fileName.length() == 0)
        return NULLHANDLE;
    return PrfOpenProfile(kProfileAnchor, fileName.text());
}

// Returns TRUE for success, unlike the functions here that return 0.
USHORT GuiPrfClose(HINI profile) { return PrfCloseProfile(profile) ? TRUE : FALSE; }

int GuiPrfBeginGroup(HINI profile)
{
    return pm_prf_begin_batch(profile) ? 0 : -1;
}

GuiPrfGroupResult GuiPrfEndGroup(HINI profile, ULONG timeoutMs)
{
    char keptIn[4096];
    ULONG end = pm_prf_end_batch(profile, timeoutMs, keptIn, sizeof keptIn);
    GuiPrfGroupResult result;
    // An end code other than committed or kept counts as Failed.
    result.outcome = end == PRF_BATCH_COMMITTED ? GuiPrfGroupResult::Stored
                     : end == PRF_BATCH_KEPT    ? GuiPrfGroupResult::Kept
                                                : GuiPrfGroupResult::Failed;
    // A kept group carries a reason too, not just a failed one; only a committed group reports 0.
    result.reason = end == PRF_BATCH_COMMITTED ? 0 : pm_prf_last_error();
    // The local buffer starts uninitialised, so it is copied only for the outcome that goes with
    // it.
    if (result.outcome == GuiPrfGroupResult::Kept)
        result.keptIn = GuiString(keptIn);
    return result;
}

int GuiPrfFlush(HINI profile)
{
    return pm_prf_flush(profile) ? 0 : -1;
}
