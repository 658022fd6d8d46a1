/*
 * Turns SVG templates into cairo surfaces. Included files are pasted in as bare root elements,
 * recursively, and placeholders are filled from a map by a separate pass that callers run
 * themselves. renderSvgText expands includes once more, refuses text that still holds an opening
 * placeholder, then parses it with librsvg and draws it. The art folder is the one piece of shared
 * state and must be set before text with includes is expanded.
 */
#include "render.hpp"

#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Stays empty until setArtRoot is called; an include met before then throws instead of resolving
// against the working directory.
std::filesystem::path gArtRoot;

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read '" + path.string() + "'");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Skips the XML declaration, doctype, comments and whitespace in front of the root element, so that the
// rest of the file can be pasted inside another document.
std::string rootElement(const std::string& text, const std::string& name) {
    size_t pos = 0;
    while (pos < text.size()) {
        pos = text.find_first_not_of(" \t\r\n", pos);
        if (pos == std::string::npos) break;
        size_t end = std::string::npos;
        if (text.compare(pos, 2, "<?") == 0) {
            end = text.find("?>", pos);
            if (end != std::string::npos) end += 2;
        } else if (text.compare(pos, 4, "<!--") == 0) {
            end = text.find("-->", pos);
            if (end != std::string::npos) end += 3;
        } else if (text.compare(pos, 9, "<!DOCTYPE") == 0) {
            size_t bracket = text.find('[', pos);
            size_t close = text.find('>', pos);
            // An internal subset in brackets can hold '>' characters of its own, so the doctype
            // then ends at "]>" and not at the first '>'.
            if (bracket != std::string::npos && bracket < close) close = text.find("]>", bracket);
            end = close == std::string::npos ? close : text.find('>', close) + 1;
        } else {
            break;
        }
        if (end == std::string::npos)
            throw std::runtime_error("unterminated prolog in included '" + name + "'");
        pos = end;
    }
    if (pos == std::string::npos || text.compare(pos, 4, "<svg") != 0)
        throw std::runtime_error("included '" + name + "' has no <svg> root element");
    return text.substr(pos);
}

std::string expandIncludesAt(const std::string& text, int depth) {
    static const std::string kOpen = "{{include:";
    // Text without includes returns before the depth check, so the limit only stops a chain that
    // still has includes at depth 17. A file that includes itself ends there instead of recursing
    // without end.
    if (text.find(kOpen) == std::string::npos) return text;
    if (depth > 16) throw std::runtime_error("includes nest more than 16 deep (a file includes itself?)");
    std::string result;
    size_t pos = 0;
    while (true) {
        size_t start = text.find(kOpen, pos);
        if (start == std::string::npos) break;
        size_t end = text.find("}}", start);
        if (end == std::string::npos) throw std::runtime_error("unterminated {{include:...}}");
        result.append(text, pos, start - pos);
        std::string name = text.substr(start + kOpen.size(), end - start - kOpen.size());
        if (gArtRoot.empty()) throw std::runtime_error("include of '" + name + "' without an art folder");
        std::filesystem::path path = gArtRoot / name;
        if (!std::filesystem::is_regular_file(path))
            throw std::runtime_error("included file '" + name + "' does not exist");
        // The prolog has to go because an XML declaration is only legal at the start of a
        // document. Nested paths also start from the art folder, not from the folder of the
        // including file.
        result += expandIncludesAt(rootElement(readWholeFile(path), name), depth + 1);
        pos = end + 2;
    }
    result.append(text, pos);
    return result;
}

}  // namespace

void setArtRoot(const std::filesystem::path& root) {
    gArtRoot = root;
}

const std::filesystem::path& artRoot() {
    return gArtRoot;
}

std::string expandIncludes(const std::string& svgText) {
    return expandIncludesAt(svgText, 0);
}

std::string substitute(std::string text, const std::map<std::string, std::string>& vars) {
    std::string result;
    result.reserve(text.size());
    size_t pos = 0;
    while (true) {
        size_t start = text.find("{{", pos);
        if (start == std::string::npos) break;
        size_t end = text.find("}}", start + 2);
        if (end == std::string::npos) break;
        result.append(text, pos, start - pos);
        std::string inner = text.substr(start + 2, end - start - 2);
        size_t bar = inner.find('|');
        // Without a bar, substr runs to the end and the whole inner text is the key. For
        // {{color|red}} the key is "color" and the fallback "red".
        std::string key = inner.substr(0, bar);
        auto found = vars.find(key);
        if (found != vars.end())
            result += found->second;
        else if (bar != std::string::npos)
            result += inner.substr(bar + 1);
        else
            result.append(text, start, end + 2 - start);
        // Scanning resumes in the source text, so placeholders inside an inserted value are not
        // expanded in this pass.
        pos = end + 2;
    }
    result.append(text, pos);
    return result;
}

std::string escapeXml(const std::string& text) {
    std::string out;
    // Each source character is handled once, so the '&' of an entity just written is not escaped
    // again.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

cairo_surface_t* renderSvgText(const std::string& svgText, int width, int height,
                               const std::string& baseDir) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
        throw std::runtime_error("bad canvas size " + std::to_string(width) + "x" + std::to_string(height));
    std::string text = expandIncludes(svgText);
    // Checked after the includes are expanded, so placeholders brought in by an included file are
    // caught too. Without closing braces the message quotes up to 20 characters.
    size_t left = text.find("{{");
    if (left != std::string::npos) {
        size_t end = text.find("}}", left);
        throw std::runtime_error("unresolved placeholder " +
                                 text.substr(left, end == std::string::npos ? 20 : end + 2 - left));
    }

    // The base file only anchors relative references; it need not exist.
    GFile* base = g_file_new_for_path((std::filesystem::path(baseDir) / "source.svg").c_str());
    // The stream owns this copy and releases it with g_free, independently of the local string.
    GInputStream* stream = g_memory_input_stream_new_from_data(g_memdup2(text.data(), text.size()),
                                                               static_cast<gssize>(text.size()), g_free);
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_stream_sync(stream, base, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
    // The synchronous call has finished reading, so both references can go before the result is
    // checked, which covers success and failure alike.
    g_object_unref(stream);
    g_object_unref(base);
    if (!handle) {
        std::string reason = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        throw std::runtime_error("SVG does not parse: " + reason);
    }

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    gboolean ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
    // The context and the handle are released on both outcomes. The surface is destroyed only on
    // failure, because on success it passes to the caller.
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!ok) {
        std::string reason = error ? error->message : "unknown error";
        if (error) g_error_free(error);
        cairo_surface_destroy(surface);
        throw std::runtime_error("SVG does not render: " + reason);
    }
    // Completes pending drawing so that the caller can read the pixels directly.
    cairo_surface_flush(surface);
    return surface;
}
