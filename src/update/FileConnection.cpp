#include "update/FileConnection.h"

#include "update/ServerRequest.h"

FileConnection::~FileConnection()
{
    if (handle != nullptr)
        curl_easy_cleanup(handle);
}

CURL* FileConnection::Prepare()
{
    if (handle != nullptr)
    {
        // Options go back to their defaults; live connections, TLS sessions and the DNS cache stay.
        curl_easy_reset(handle);
        return handle;
    }
    EnsureCurlInitialised();
    handle = curl_easy_init();
    return handle;
}
