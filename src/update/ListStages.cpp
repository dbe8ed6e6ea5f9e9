// The first three stages: version check, patch list and delete list.

#include "core/Program.h"
#include "core/Running.h"
#include "core/StderrLine.h"
#include "core/StringCipher.h"
#include "update/ServerLists.h"
#include "update/ServerRequest.h"
#include "update/UpdateManager.h"

#include <string>

namespace
{

// Skipped lines past this many are counted, not written one by one: a long answer of short lines
// would otherwise write many times its own size.
constexpr std::size_t kSkippedLinesWritten = 100;

const char* SkipText(SkippedLineReason reason)
{
    switch (reason)
    {
    case SkippedLineReason::FieldCount:
        return "not three fields";
    case SkippedLineReason::NoFile:
        return "the name names no file";
    case SkippedLineReason::UnsafeName:
        return "the name leads out of the installation directory";
    case SkippedLineReason::SizeUnread:
        return "the size does not read as a number up to 4294967295";
    case SkippedLineReason::HashUnread:
        return "the hash does not read as a number up to 18446744073709551615";
    }
    return "unknown reason";
}

} // namespace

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
    std::string body, url;
    {
        const auto path = OBFUSCATED(RUNEVA_PATCHLIST_PATH_TEXT);
        url = g_baseUrl.Decrypt() + path.Decrypt();
        if (!PerformListRequest(url, body, RequestSettingsHook::Current().listAnswerLimit))
            return EResult::NetworkError;
    }
    std::size_t skippedLines = 0;
    ParsePatchList(body, patchList,
                   [&](const SkippedLine& line)
                   {
                       // The name of a line whose numbers do not read is still the game's: the
                       // stray-archive rule must not take that file for a stray.
                       if (line.reason == SkippedLineReason::SizeUnread ||
                           line.reason == SkippedLineReason::HashUnread)
                           unreadNames.emplace_back(line.name);
                       if (++skippedLines <= kSkippedLinesWritten)
                           WriteLineToStderr("patch list: line " + std::to_string(line.number) +
                                             " skipped: " + SkipText(line.reason));
                   });
    if (skippedLines > kSkippedLinesWritten)
        WriteLineToStderr("patch list: " + std::to_string(skippedLines - kSkippedLinesWritten) +
                          " more lines skipped");
    // An answer without a single entry is no patch list (an empty file, an error or portal page,
    // garbage): going on with it would download nothing and take every archive for a stray.
    if (patchList.empty())
    {
        ReportFailedRequest(url, "the answer lists no file");
        return EResult::NetworkError;
    }
    return EResult::Success;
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
