#include "update/FileConnection.h"

#include "update/ServerRequest.h"

FileConnection::~FileConnection()
{
    if (handle != nullptr)
        curl->easy_cleanup(handle);
}

CURL* FileConnection::Prepare()
{
    // The options that hold for every request are set once, when the handle is made.
    if (handle != nullptr)
        return handle;
    curl = SharedCurlLibrary();
    if (curl == nullptr)
        return nullptr;
    handle = curl->easy_init();
    // The limits also end a transfer that receives nothing once the launcher stops.
    if (handle != nullptr)
        ApplyTransferLimits(*curl, handle);
    return handle;
}
