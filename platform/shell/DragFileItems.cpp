// Drag items that name files: the container (directory with its trailing
// backslash) and the source name (the file's name in it), in drive form.
#include <string>
#include <vector>

#include "dos/DosInternal.h"
#include "dos/DosProcInternal.h"
#include "os2.h"
#include "shell/DragInternal.h"

namespace pm::drag {

namespace {

constexpr const char* kFileRenderingFormat = "<DRM_OS2FILE,DRF_UNKNOWN>";

void deleteHandles(std::vector<HSTR>& handles)
{
    for (HSTR h : handles)
        if (h)
            DrgDeleteStrHandle(h);
    handles.clear();
}

}  // namespace

std::string driveFormName(const std::string& file)
{
    if (pm::dosfile::isHostForm(file))
        return pm::proc::hostToOs2Path(file);
    // A bare name is in no folder a target could look in.
    if (file.find_first_of("\\/") == std::string::npos)
        return {};
    pm::dosfile::Os2Path parsed;
    if (pm::dosfile::parseOs2Path(file.c_str(), parsed) != NO_ERROR)
        return {};
    return parsed.text();
}

bool splitDriveForm(const std::string& hostPath, std::string& container, std::string& source)
{
    std::string full = pm::proc::hostToOs2Path(hostPath);
    size_t slash = full.rfind('\\');
    if (full.empty() || slash == std::string::npos)
        return false;
    container = full.substr(0, slash + 1);
    source = full.substr(slash + 1);
    if (source.empty()) {
        // A drive root has no name in a folder: "C:" and "\" still join to
        // the full path, and neither name is empty for a reader to refuse.
        container = full.substr(0, slash);
        source.assign(1, '\\');
    }
    return true;
}

PDRAGINFO allocFileDraginfo(HWND source, const std::vector<std::string>& containers,
                            const std::vector<std::string>& sources, USHORT supportedOps)
{
    if (containers.empty() || containers.size() != sources.size())
        return nullptr;
    PDRAGINFO info = DrgAllocDraginfo(ULONG(containers.size()));
    if (!info)
        return nullptr;
    info->hwndSource = source;
    for (size_t i = 0; i < containers.size(); ++i) {
        std::vector<HSTR> made;
        for (const std::string* text :
             {&sources[i], &containers[i], &sources[i]})
            made.push_back(DrgAddStrHandle(text->c_str()));
        made.push_back(DrgAddStrHandle(DRT_UNKNOWN));
        made.push_back(DrgAddStrHandle(kFileRenderingFormat));
        for (HSTR h : made) {
            if (!h) {
                deleteHandles(made);
                DrgDeleteDraginfoStrHandles(info);
                DrgFreeDraginfo(info);
                return nullptr;
            }
        }
        DRAGITEM item{};
        item.hwndItem = source;
        item.ulItemID = ULONG(i);
        item.hstrSourceName = made[0];
        item.hstrContainerName = made[1];
        item.hstrTargetName = made[2];
        item.hstrType = made[3];
        item.hstrRMF = made[4];
        item.fsSupportedOps = supportedOps;
        DrgSetDragitem(info, &item, sizeof item, ULONG(i));
    }
    return info;
}

}  // namespace pm::drag
