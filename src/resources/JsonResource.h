#pragma once

#include "resources/ResourceBase.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

// A JSON file parsed strictly into a shared document.
class JsonResource : public ResourceBase
{
public:
    explicit JsonResource(const std::string& path);
    ~JsonResource() override;

    // Parses the bytes as exactly one JSON text (no comments, only white space after it). A text
    // that does not parse leaves the document as it was and fails; no error leaves this call.
    bool Process(const void* data, uint64_t size, bool& dropRaw, ProcessStage stages) override;
    void Unload() override;

    // The shared document, empty when there is none.
    std::shared_ptr<nlohmann::json> GetJson() const;
    // A deep copy of the document, or a JSON null when there is none.
    nlohmann::json CopyJson() const;

private:
    std::shared_ptr<nlohmann::json> document;
};
