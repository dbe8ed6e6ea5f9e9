#include "update/FileConnection.h"

#include "update/ServerRequest.h"

FileConnection::~FileConnection()
{
    if (handle != nullptr)
        curl_easy_cleanup(handle);
}

CURL* FileConnection::Prepare()
{
    // The options that hold for every request are set once, when the handle is made.
    if (handle != nullptr)
        return handle;
    EnsureCurlInitialised();
    handle = curl_easy_init();
    if (handle != nullptr)
        ApplyTransferLimits(handle); // also ends a transfer that receives nothing once the launcher stops
    return handle;
}
