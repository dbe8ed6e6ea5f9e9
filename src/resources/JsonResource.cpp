#include "resources/JsonResource.h"

#include <cstring>
#include <exception>
#include <mutex>

JsonResource::JsonResource(const std::string& pathText)
    : ResourceBase(pathText, ResourceKind::Json, ProcessAffinity::AnyThread)
{
}

JsonResource::~JsonResource()
{
    document.reset();
}

bool JsonResource::Process(const void* data, uint64_t size, bool& dropRaw, ProcessStage)
{
    dropRaw = true;
    if (data == nullptr || size == 0)
        return false;
    const auto* begin = static_cast<const uint8_t*>(data);
    // NOTE: nlohmann's lexer takes a zero byte for the end of input, so "{}\0junk" would parse.
    // No zero byte is valid anywhere in a JSON text, so refuse it up front.
    if (std::memchr(begin, 0, static_cast<std::size_t>(size)) != nullptr)
        return false;
    try
    {
        nlohmann::json parsed = nlohmann::json::parse(begin, begin + size, nullptr,
                                                      /*allow_exceptions=*/false, /*ignore_comments=*/false);
        if (parsed.is_discarded())
            return false;
        document = std::make_shared<nlohmann::json>(std::move(parsed));
        return true;
    }
    catch (const std::exception&)
    {
        // Out of memory while building the document: a failed processing like any other.
        return false;
    }
}

void JsonResource::Unload()
{
    document.reset();
}

std::shared_ptr<nlohmann::json> JsonResource::GetJson() const
{
    std::shared_lock shared(lock);
    return document;
}

nlohmann::json JsonResource::CopyJson() const
{
    std::shared_lock shared(lock);
    return document ? *document : nlohmann::json(nullptr);
}
