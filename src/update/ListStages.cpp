// The first three stages: version check, patch list and delete list.

#include "core/Program.h"
#include "core/Running.h"
#include "core/StringCipher.h"
#include "update/ServerLists.h"
#include "update/ServerRequest.h"
#include "update/UpdateManager.h"

UpdateManager::EResult UpdateManager::CheckVersionTask()
{
    std::string body, url;
    {
        const auto path = OBFUSCATED(RUNEVA_VERSION_PATH_TEXT);
        url = g_baseUrl.Decrypt() + path.Decrypt();
        if (!PerformListRequest(url, body, RequestSettingsHook::Current().versionAnswerLimit))
            return EResult::NetworkError;
    }
    const std::optional<int32_t> version = ReadVersionText(body);
    if (!version)
    {
        ReportFailedRequest(url, "the answer is no version number");
        return EResult::NetworkError;
    }
    return *version == kOwnVersion ? EResult::Success : EResult::Failure;
}

UpdateManager::EResult UpdateManager::DownloadPatchlistTask()
{
    std::string body;
    {
        const auto path = OBFUSCATED(RUNEVA_PATCHLIST_PATH_TEXT);
        if (!PerformListRequest(g_baseUrl.Decrypt() + path.Decrypt(), body,
                                RequestSettingsHook::Current().listAnswerLimit))
            return EResult::NetworkError;
    }
    ParsePatchList(body, patchList);
    // An answer without a single entry is no patch list (an empty file, an error or portal page,
    // garbage): going on with it would download nothing and take every archive for a stray.
    return patchList.empty() ? EResult::NetworkError : EResult::Success;
}

UpdateManager::EResult UpdateManager::DownloadDeleteListTask()
{
    std::string body;
    {
        const auto path = OBFUSCATED(RUNEVA_DELETELIST_PATH_TEXT);
        if (!PerformListRequest(g_baseUrl.Decrypt() + path.Decrypt(), body,
                                RequestSettingsHook::Current().listAnswerLimit))
        {
            // A request ended by closing the launcher failed no one: no box holds the exit.
            if (isRunning.load() != 0)
                ShowErrorBox("Failed to download whitelist!", "Error");
            return EResult::NetworkError;
        }
    }
    ParseDeleteList(body, deleteList);
    return EResult::Success;
}
