/*
 * Path helpers for references made inside documents. Join resolves a reference against the
 * document's own path, and SourceForm rewrites a path for reporting. Both finish with Normalise,
 * which drops a query and collapses "name/.." pairs.
 */
#include "URL.h"

#include <algorithm>

namespace Rml::URL {

String Normalise(const String& input) {
    String path = input.substr(0, input.find('?'));
    // Split on "/", keeping a leading empty component for absolute paths.
    Vector<String> parts;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == String::npos ? String::npos : slash - start));
        if (slash == String::npos) break;
        start = slash + 1;
    }
    Vector<String> out;
    for (const String& part : parts) {
        // A ".." removes the previous part only when that part is a real name; a root or empty
        // part, another "..", or a "." stops it, so "a/b/../c" becomes "a/c" but "/../x" stays.
        if (part == ".." && !out.empty() && !out.back().empty() && out.back() != ".." && out.back() != ".") {
            out.pop_back();
            continue;
        }
        out.push_back(part);
    }
    String result;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i) result += '/';
        result += out[i];
    }
    return result;
}

String Join(const String& document_path, const String& input) {
    String path = input;
    if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return Normalise(path.substr(1));
    const size_t first_slash = path.find_first_of("/\\");
    const size_t colon = path.find(':');
    if (colon != String::npos && (first_slash == String::npos || colon < first_slash)) return path;

    std::replace(path.begin(), path.end(), '\\', '/');
    String base = document_path;
    std::replace(base.begin(), base.end(), '\\', '/');
    const size_t cut = base.rfind('/');
    // The base keeps its trailing slash: "ui/doc.rml" with "../img.png" gives "ui/../img.png",
    // which normalises to "img.png"; a base with no slash contributes nothing.
    base = cut == String::npos ? String() : base.substr(0, cut + 1);
    return Normalise(base + path);
}

String SourceForm(const String& path) {
    String result = path;
    std::replace(result.begin(), result.end(), ':', '|');
    return Normalise(result);
}

}  // namespace Rml::URL
