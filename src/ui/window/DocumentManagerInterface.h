#pragma once

#include <string>

namespace Rml
{
class Context;
class ElementDocument;
} // namespace Rml

// The hooks a document's manager gets around loading and closing that document. Every default
// does nothing.
class DocumentManagerInterface
{
public:
    virtual ~DocumentManagerInterface() = default;

    // Before the document is loaded: the place to create its data model.
    virtual void OnCreateDataModel(const std::string& path, Rml::Context* context);
    // Once it is loaded; the manager decides whether and how it is shown.
    virtual void OnDocumentLoaded(const std::string& path, Rml::ElementDocument* document);
    // Before it is closed.
    virtual void OnDocumentUnloading(const std::string& url, Rml::ElementDocument* document);
    // After it is closed, with the context it was in.
    virtual void OnDestroyDataModel(const std::string& url, Rml::Context* context);
    virtual void OnDocumentReloaded(const std::string& unused, Rml::ElementDocument* document);
};

inline void DocumentManagerInterface::OnCreateDataModel(const std::string&, Rml::Context*) {}
inline void DocumentManagerInterface::OnDocumentLoaded(const std::string&, Rml::ElementDocument*) {}
inline void DocumentManagerInterface::OnDocumentUnloading(const std::string&, Rml::ElementDocument*) {}
inline void DocumentManagerInterface::OnDestroyDataModel(const std::string&, Rml::Context*) {}
inline void DocumentManagerInterface::OnDocumentReloaded(const std::string&, Rml::ElementDocument*) {}
